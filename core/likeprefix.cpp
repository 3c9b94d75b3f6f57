#include "core/likeprefix.h"

#include <QHash>
#include <array>

namespace core {

namespace {

constexpr int kMaxVariants = 16;
// A range ends at its last character one up: below this, that is a plain
// character still (the surrogates follow).
constexpr char16_t kLastRangeChar = 0xD7FE;

using Classes = QHash<char32_t, QList<QChar>>;

// The characters that share their folding with another, by that folding.
const Classes& sharedClasses() {
    static const Classes classes = [] {
        QHash<char32_t, QList<QChar>> all;
        for (char32_t u = 0; u <= kLastRangeChar; ++u) all[QChar::toCaseFolded(u)] << QChar(char16_t(u));
        QHash<char32_t, QList<QChar>> shared;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it->size() > 1) shared.insert(it.key(), *it);
        return shared;
    }();
    return classes;
}

// Whether c folds alone; most of what is typed is ASCII, known once.
bool foldsAlone(QChar c) {
    static const std::array<bool, 128> ascii = [] {
        std::array<bool, 128> alone{};
        for (char16_t u = 0; u < 128; ++u) alone[u] = !sharedClasses().contains(QChar::toCaseFolded(char32_t(u)));
        return alone;
    }();
    if (c.unicode() < 128) return ascii[c.unicode()];
    return !sharedClasses().contains(QChar::toCaseFolded(c.unicode()));
}

// Every character that folds to the same as c, c included: "k" gives k, K
// and the Kelvin sign, as the comparisons that decide fold them.
QList<QChar> caseVariants(QChar c) {
    const Classes& classes = sharedClasses();
    const auto it = classes.constFind(QChar::toCaseFolded(c.unicode()));
    return it == classes.cend() ? QList<QChar>{c} : *it;
}

}  // namespace

QList<TextRange> CaseVariantRanges(const QString& start) {
    QStringList variants{QString()};
    variants.first().reserve(start.size());
    for (QChar c : start) {
        if (c.unicode() > kLastRangeChar) break;
        if (foldsAlone(c)) {
            // A digit or a caseless sign: every variant grows in place.
            for (QString& v : variants) v += c;
            continue;
        }
        const QList<QChar> choice = caseVariants(c);
        if (variants.size() * choice.size() > kMaxVariants) break;
        QStringList longer;
        for (const QString& v : variants)
            for (QChar x : choice) longer << v + x;
        variants = longer;
    }
    QList<TextRange> ranges;
    if (variants.first().isEmpty()) return ranges;
    for (const QString& v : variants) {
        QString to = v;
        to.back() = QChar(char16_t(to.back().unicode() + 1));
        ranges << TextRange{v, to};
    }
    return ranges;
}

std::optional<TextRange> AnyCollationRange(const QString& start) {
    for (qsizetype i = start.size() - 1; i >= 0; --i) {
        const char16_t c = start[i].unicode();
        if (c >= u'0' && c <= u'8') return TextRange{start, start.left(i) + QChar(char16_t(c + 1))};
    }
    return std::nullopt;
}

QString RangeCondition(const platform::db::Connection& c, const QString& column, const QString& start,
                       QVariantList& params) {
    QList<TextRange> ranges;
    if (c.dialect() == platform::db::Dialect::Server) {
        // Without a range the server's LIKE is left to seek on its own.
        if (const auto r = AnyCollationRange(start)) ranges << *r;
    } else {
        ranges = CaseVariantRanges(start);
    }
    if (ranges.isEmpty()) return {};
    QString condition;
    condition.reserve(8 + ranges.size() * (2 * column.size() + 20));
    condition += u'(';
    for (const TextRange& r : ranges) {
        if (condition.size() > 1) condition += QLatin1StringView(" or ");
        condition += column;
        condition += QLatin1StringView(" >= ? and ");
        condition += column;
        condition += QLatin1StringView(" < ?");
        params << r.from << r.to;
    }
    condition += QLatin1StringView(") and ");
    return condition;
}

QString LikeLiteral(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() * 2);
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'[' || c == u'\\') pattern += u'\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace core
