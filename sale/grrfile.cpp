#include "sale/grrfile.h"

#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/values.h"
#include "platform/error.h"
#include "platform/text/numfmt.h"
#include "platform/ui/clock.h"

#include <QFile>
#include <QStringList>

namespace sale {

namespace text = platform::text;
using platform::Error;

namespace {

// Jet's day zero: a date-time on it is a bare time of day.
const QDate kZeroDate(1899, 12, 30);

// The recordset hands whole columns as int, or qlonglong beyond its range.
bool isWhole(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong ||
           t == QMetaType::Short || t == QMetaType::UShort;
}

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A number or key as it goes into the file name: its digits, nothing for Null.
QString nameNumber(const QVariant& v) {
    if (isNull(v))
        return {};
    if (isWhole(v))
        return v.toString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return text::plain(v.toDouble());
    return v.toString();
}

QString nameDate(const QVariant& v) {
    if (isNull(v))
        return {};
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return text::formatDate(d, QStringLiteral("ddmmyy"));
}

// True, false or unknown (a null QVariant) for a yes/no column.
QVariant truth(const QVariant& v) {
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return v.toDouble() != 0;
}

// Today's date and the time of day to the second, as the moment of writing.
QDateTime momentOfWriting() {
    const QDateTime now = platform::ui::clock().now();
    const QTime t = now.time();
    return QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

QString record(const QVariantList& values) {
    QStringList parts;
    parts.reserve(values.size());
    for (const QVariant& v : values)
        parts << GrrValue(v);
    return parts.join(u',');
}

[[noreturn]] void notOpen(const GrrWriter& w) {
    throw Error(platform::errnum::DEVICE_IO, QStringLiteral("Файл уже закрыт: ") + w.tmpPath());
}

}  // namespace

GrrWriter::GrrWriter() = default;
GrrWriter::~GrrWriter() { AbandonGrrFile(*this); }
GrrWriter::GrrWriter(GrrWriter&&) noexcept = default;
GrrWriter& GrrWriter::operator=(GrrWriter&&) noexcept = default;

bool GrrWriter::isOpen() const { return file_ && file_->isOpen(); }

QString GrrValue(const QVariant& v) {
    if (isNull(v))
        return QStringLiteral("#NULL#");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#");
    case QMetaType::Double:
    case QMetaType::Float: return text::plain(v.toDouble());
    case QMetaType::QDate: return u'#' + text::formatDate(v.toDate(), QStringLiteral("yyyy-mm-dd")) + u'#';
    case QMetaType::QTime: return u'#' + text::formatTime(v.toTime(), QStringLiteral("hh:nn:ss")) + u'#';
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.date() == kZeroDate)
            return u'#' + text::formatTime(dt.time(), QStringLiteral("hh:nn:ss")) + u'#';
        if (dt.time() == QTime(0, 0))
            return u'#' + text::formatDate(dt.date(), QStringLiteral("yyyy-mm-dd")) + u'#';
        return u'#' + text::formatDateTime(dt, QStringLiteral("yyyy-mm-dd hh:nn:ss")) + u'#';
    }
    default: break;
    }
    if (isWhole(v))
        return v.toString();
    // The reader takes the next double quote as the end of the text, and the
    // format has no escape for one: an apostrophe keeps the record readable.
    // A line break would end the record inside the text.
    QString s = text::oneLine(v.toString());
    s.replace(u'"', u'\'');
    return u'"' + s + u'"';
}

QVariant GrrFiscalMark(const Recordset& header, const Recordset& point) {
    const QVariant a = truth(header.value(QStringLiteral("fiscal_document")));
    const QVariant b = truth(point.value(QStringLiteral("fiscal_print")));
    if ((a.isValid() && !a.toBool()) || (b.isValid() && !b.toBool()))
        return false;
    if (!a.isValid() || !b.isValid())
        return {};
    return true;
}

Recordset OpenGrrLines(int pointNumber) {
    return core::OpenStatic(QStringLiteral("select * from list where point_number=") + QString::number(pointNumber),
                            core::LocalConnection());
}

GrrWriter BeginGrrFile(const Recordset& header, const Recordset& point) {
    const QString folder = core::PathToOutput();
    const int sumPoint = core::NullToDefault(point.value(QStringLiteral("point_number")), 0).toInt();
    return BeginGrrFile(header, point, folder, core::ListSum(core::LocalConnection(), sumPoint));
}

QString GrrBaseName(const Recordset& header, const Recordset& point, const QString& folder) {
    return folder + QStringLiteral("GIN") + nameNumber(header.value(QStringLiteral("nakl_number"))) + u'_' +
           nameNumber(header.value(QStringLiteral("user_number"))) + u'_' +
           nameDate(header.value(QStringLiteral("date_utv"))) + u'_' +
           nameNumber(point.value(QStringLiteral("point_number")));
}

GrrWriter BeginGrrFile(const Recordset& header, const Recordset& point, const QString& folder, double pointSum) {
    const QVariant pointNumber = point.value(QStringLiteral("point_number"));
    const QVariant userNumber = header.value(QStringLiteral("user_number"));
    const QVariant dateUtv = header.value(QStringLiteral("date_utv"));
    // An unset folder must not put the file in the file system's root.
    if (!core::FolderSettingExists(folder))
        throw Error(platform::errnum::PATH_NOT_FOUND, QStringLiteral("Путь не найден: ") + folder);

    GrrWriter w;
    w.base_ = GrrBaseName(header, point, folder);

    // Everything is read before the file is opened, so a bad row leaves no file.
    // Records 7 and 8 are the same sum.
    const QStringList records{
        GrrValue(pointNumber),
        GrrValue(header.value(QStringLiteral("point2_number"))),
        GrrValue(dateUtv),
        GrrValue(momentOfWriting()),
        GrrValue(header.value(QStringLiteral("articl_number"))),
        GrrValue(userNumber),
        GrrValue(pointSum),
        GrrValue(pointSum),
        GrrValue(GrrFiscalMark(header, point)),
        GrrValue(QStringLiteral(" ")),
    };

    w.file_ = std::make_unique<text::TextWriter>(w.tmpPath());
    try {
        w.file_->writeLines(records);
    } catch (...) {
        // Nobody holds a writer yet to abandon: a header cut short goes now.
        w.file_.reset();
        QFile::remove(w.tmpPath());
        throw;
    }
    return w;
}

void GrrWriter::flushLines() {
    if (lines_.isEmpty()) return;
    const QStringList lines = std::move(lines_);
    lines_.clear();
    file_->writeLines(lines);
}

void WriteGrrLine(GrrWriter& writer, const Recordset& line) {
    if (!writer.isOpen())
        notOpen(writer);
    writer.lines_.append(record({
        line.value(QStringLiteral("tovar_bar_code")),
        line.value(QStringLiteral("tovar_code_number")),
        line.value(QStringLiteral("reestr_number")),
        line.value(QStringLiteral("tovar_name")),
        line.value(QStringLiteral("izmer_name")),
        line.value(QStringLiteral("kol")),
        line.value(QStringLiteral("cena_rozn")),
    }));
    if (writer.lines_.size() >= 256) writer.flushLines();
}

void CloseGrrFile(GrrWriter& writer) {
    if (!writer.isOpen())
        notOpen(writer);
    try {
        writer.flushLines();
    } catch (...) {
        writer.file_.reset();  // closed quietly; the ".tmp" stays, as abandoned
        throw;
    }
    const std::unique_ptr<text::TextWriter> file = std::move(writer.file_);
    file->close();
}

QString CommitGrrFile(GrrWriter& writer) {
    CloseGrrFile(writer);
    // One rename replaces an older ".grr": the reader never finds the name
    // missing or a half-written file under it.
    text::commitTemp(writer.tmpPath(), writer.finalPath());
    return writer.finalPath();
}

void AbandonGrrFile(GrrWriter& writer) {
    if (!writer.file_)
        return;
    try {
        writer.flushLines();  // what the caller wrote stays in the ".tmp"
    } catch (const std::exception&) {
    }
    std::unique_ptr<text::TextWriter> file = std::move(writer.file_);
    try {
        file->close();
    } catch (const std::exception&) {
        // the posting is failing already; its error is the one to show
    }
}

}  // namespace sale
