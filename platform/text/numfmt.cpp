#include "platform/text/numfmt.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/text/decimal.h"

namespace platform::text {

namespace {

Separators systemSeparators() {
    const QLocale l = QLocale::system();
    const QString dp = l.decimalPoint();
    const QString gs = l.groupSeparator();
    QChar date = u'/';
    for (const QChar c : l.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && !c.isSpace() && c != u'\'') {
            date = c;
            break;
        }
    }
    return {dp.isEmpty() ? QChar(u'.') : dp.at(0), gs.isEmpty() ? QChar() : gs.at(0), date};
}

Separators& separators() {
    auto& s = platform::context().separators;
    if (!s) s = systemSeparators();
    return *s;
}

QString fromAscii(const std::string& s, size_t from, size_t to) {
    return QString::fromLatin1(s.data() + from, static_cast<qsizetype>(to - from));
}

QString withGroups(const QString& whole, QChar sep) {
    if (sep.isNull() || whole.size() <= 3)
        return whole;
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += sep;
        out += whole.at(i);
    }
    return out;
}

struct NumberPattern {
    QString prefix;
    QString suffix;
    int minWhole = 0;
    bool group = false;
    bool point = false;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool percent = false;
};

NumberPattern parsePattern(const QString& p) {
    NumberPattern np;
    auto isNumberChar = [](QChar c) { return c == u'#' || c == u'0' || c == u'.'; };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (isNumberChar(p.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        np.prefix = p;
    } else {
        np.prefix = p.left(first);
        np.suffix = p.mid(last + 1);
        bool inFraction = false;
        for (const QChar c : p.mid(first, last - first + 1)) {
            if (c == u'.') {
                inFraction = np.point = true;
            } else if (c == u',' && !inFraction) {
                np.group = true;
            } else if (c == u'0' || c == u'#') {
                if (!inFraction)
                    np.minWhole += c == u'0';
                else {
                    ++np.maxDecimals;
                    np.minDecimals += c == u'0';
                }
            }
        }
    }
    np.percent = p.contains(u'%');
    return np;
}

// Up to 15 significant digits, rounded on the exact value.
QString significant(double value, QChar point, bool leadingZero, bool exponent) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    const auto d = detail::shownDigits(value);
    const int e = d.point - 1 - static_cast<int>(d.digits.find_first_not_of('0'));
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    if (exponent && (e >= 15 || e <= -5)) {
        const size_t f = d.digits.find_first_not_of('0');
        const size_t end = d.digits.find_last_not_of('0') + 1;
        QString m = QChar(QLatin1Char(d.digits[f]));
        if (end > f + 1)
            m += point + fromAscii(d.digits, f + 1, end);
        return sign + m + (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               QStringLiteral("%1").arg(std::abs(e), 2, 10, QLatin1Char('0'));
    }
    const size_t pt = static_cast<size_t>(d.point);
    QString whole = fromAscii(d.digits, 0, pt);
    if (whole == QStringLiteral("0") && !leadingZero)
        whole.clear();
    if (d.digits.size() > pt)
        return sign + whole + point + fromAscii(d.digits, pt, d.digits.size());
    return sign + whole;
}

enum class Moment { Date, Time, DateTime };

QString formatMoment(const QDate& date, const QTime& time, const QString& pattern, Moment mode) {
    struct Token {
        char kind;  // d m y h n s, or 0 for literal text
        qsizetype length;
        QString text;
    };
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        const char kind = QStringLiteral("dmyhns").contains(c) ? static_cast<char>(c.toLatin1()) : 0;
        if (kind == 0) {
            tokens.push_back({0, 1, c == u'/' ? QString(dateSeparator()) : QString(pattern.at(i))});
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < pattern.size() && pattern.at(j).toLower() == c)
            ++j;
        tokens.push_back({kind, j - i, {}});
        i = j;
    }
    auto neighbour = [&tokens](size_t from, int step) -> char {
        for (auto k = static_cast<qsizetype>(from) + step; k >= 0 && k < static_cast<qsizetype>(tokens.size()); k += step)
            if (tokens[static_cast<size_t>(k)].kind)
                return tokens[static_cast<size_t>(k)].kind;
        return 0;
    };
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        char kind = t.kind;
        if (kind == 'm' && (mode == Moment::Time ||
                            (mode == Moment::DateTime && (neighbour(k, -1) == 'h' || neighbour(k, 1) == 's'))))
            kind = 'n';
        auto number = [&](int n) { return t.length >= 2 ? two(n) : QString::number(n); };
        switch (kind) {
        case 'd': out += number(date.day()); break;
        case 'm': out += number(date.month()); break;
        case 'y':
            out += t.length >= 4 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) : two(date.year() % 100);
            break;
        case 'h': out += number(time.hour()); break;
        case 'n': out += number(time.minute()); break;
        case 's': out += number(time.second()); break;
        default: out += t.text;
        }
    }
    return out;
}

}  // namespace

QChar decimalSeparator() { return separators().decimal; }
QChar groupSeparator() { return separators().group; }
QChar dateSeparator() { return separators().date; }
void setDecimalSeparator(QChar c) { separators().decimal = c; }
void setGroupSeparator(QChar c) { separators().group = c; }
void setDateSeparator(QChar c) { separators().date = c; }
void resetSeparators() { separators() = systemSeparators(); }

QString format(double value, const QString& pattern) {
    if (!std::isfinite(value))
        return QString::number(value);
    const NumberPattern np = parsePattern(pattern);
    // Rounded from the shown digits, so that lines shown rounded add up to
    // their total shown rounded.
    auto d = detail::shownDigits(value);
    if (np.percent)
        detail::shift(d, 2);
    detail::roundAt(d, np.maxDecimals, detail::Tie::AwayFromZero);
    detail::trim(d, np.minDecimals);
    const size_t pt = static_cast<size_t>(d.point);
    QString whole = fromAscii(d.digits, 0, pt);
    if (whole == QStringLiteral("0"))
        whole.clear();
    if (whole.size() < np.minWhole)
        whole.prepend(QString(np.minWhole - whole.size(), u'0'));
    if (np.group)
        whole = withGroups(whole, groupSeparator());
    QString out = (d.negative && !d.isZero()) ? QStringLiteral("-") : QString();
    out += np.prefix + whole;
    if (np.point)
        out += decimalSeparator() + fromAscii(d.digits, pt, d.digits.size());
    return out + np.suffix;
}

QString gridFixed(double value) { return format(value, QStringLiteral("0.00")); }
QString gridStandard(double value) { return format(value, QStringLiteral("#,##0.00")); }

QString general(double value) { return significant(value, decimalSeparator(), true, true); }
QString generalCents(double amount) {
    if (!std::isfinite(amount))
        return general(amount);
    auto d = detail::shownDigits(amount);
    detail::roundAt(d, 2, detail::Tie::AwayFromZero);
    return general(detail::toDouble(d));
}
QString plain(double value) { return significant(value, u'.', false, false); }

double leadingNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d*(\\.\\d*)?"));
    return re.match(text).captured().toDouble();
}

double systemNumber(const QString& text) {
    QString t = text.trimmed();
    const QChar point = decimalSeparator();
    const QChar group = groupSeparator();
    if (!group.isNull() && group != point) {
        const qsizetype p = t.indexOf(point);
        t = t.left(p < 0 ? t.size() : p).remove(group) + (p < 0 ? QString() : t.mid(p));
    }
    const bool foreignPoint = point != u'.' && t.contains(u'.');
    if (point != u'.') t.replace(point, u'.');
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (foreignPoint || !re.match(t).hasMatch())
        throw Error(errnum::TYPE_MISMATCH, QStringLiteral("Несоответствие типа"));
    return t.toDouble();
}

QString formatDate(const QDate& date, const QString& pattern) { return formatMoment(date, {}, pattern, Moment::Date); }
QString formatTime(const QTime& time, const QString& pattern) { return formatMoment({}, time, pattern, Moment::Time); }
QString formatDateTime(const QDateTime& dt, const QString& pattern) {
    return formatMoment(dt.date(), dt.time(), pattern, Moment::DateTime);
}

}  // namespace platform::text
