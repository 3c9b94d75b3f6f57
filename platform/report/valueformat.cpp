#include "platform/report/report.h"
#include "platform/text/numfmt.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace platform::report {

namespace {

// The system's short forms.
const QString kShortDate = QStringLiteral("dd/mm/yyyy");
const QString kShortTime = QStringLiteral("h:mm");

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A text that holds a number, read with "." or the regional separator.
std::optional<double> numberInText(const QString& s) {
    bool ok = false;
    double d = s.trimmed().toDouble(&ok);
    if (!ok) d = QString(s.trimmed()).replace(text::decimalSeparator(), u'.').toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

}  // namespace

QString formatValue(const QVariant& value, const QString& format) {
    if (value.isNull() || !value.isValid()) return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return text::formatDate(value.toDate(), format.isEmpty() ? kShortDate : format);
    case QMetaType::QTime:
        return text::formatTime(value.toTime(), format.isEmpty() ? kShortTime : format);
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        if (!format.isEmpty()) return text::formatDateTime(dt, format);
        // A date-time at midnight is a plain date.
        if (dt.time() == QTime(0, 0)) return text::formatDate(dt.date(), kShortDate);
        return text::formatDate(dt.date(), kShortDate) + u' ' + text::formatTime(dt.time(), kShortTime);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        break;
    }
    if (isNumber(value))
        return format.isEmpty() ? text::general(value.toDouble()) : text::format(value.toDouble(), format);
    QString s = value.toString();
    if (!format.isEmpty())
        if (auto d = numberInText(s)) return text::format(*d, format);
    return s;
}

}  // namespace platform::report
