/*
 * Writes the daily journal of each user and the error report, both as text files under the program
 * folder. A journal line passes from WriteStringToFile to WriteStringsToFile, which cleans each
 * field with JournalField and appends all the rows at once. Journal failures go through Trap,
 * which itself ends in WriteErrorReport, so that function handles its own errors.
 */
#include "core/journal.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QList>
#include <QFileInfo>

namespace core {

const char* const kJournalHeader =
    "Время;Номер накладной;Событие;Клиент(для кассы - торг.точка);Штрих-код товара;Товар;Количество;Цена;"
    "Остаток в кассе после операции";

QString JournalTime() { return platform::text::formatTime(platform::ui::clock().time(), QStringLiteral("hh:nn:ss")); }

JournalOwner CheckJournalOwner() {
    const CashierState& f = form1State();
    const platform::db::Recordset& h = f.Form1Data;
    // Without a current check row the journal belongs to the logged-in user. With one, a null user
    // or number becomes empty text and does not fall back to that user.
    if (!h.isOpen() || h.eof() || h.bof()) return {QString::number(f.UserNumber), {}};
    return {NullToDefault(h.value(QStringLiteral("user_number")), QString()).toString(),
            NullToDefault(h.value(QStringLiteral("nakl_number")), QString()).toString()};
}

QString JournalField(const QString& raw) {
    // Masking comes first, while the text still has its own quotes; the doubling below would
    // change them. As an example, a;b "c" becomes "a;b ""c""".
    const QString text = MaskPasswords(raw);
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString t = platform::text::oneLine(text);
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

bool WriteStringToFile(const QString& user, const QString& time, const QString& document, const QString& event,
                       const QString& client, const QString& barcode, const QString& goods, const QString& quantity,
                       const QString& price, const QString& balance) {
    // The user only selects the file; the other nine values follow the header's column order.
    return WriteStringsToFile(user, {{time, document, event, client, barcode, goods, quantity, price, balance}});
}

QString JournalFilePath(const QString& user) {
    // The day is read when the path is made, not from the row's time: a row timed before midnight
    // but written after it goes into the next day's file.
    const QString date = platform::ui::clock().today().toString(QStringLiteral("yyyy-MM-dd"));
    return programPath() + QStringLiteral("jrn") + QDir::separator() + date + u'_' + user + QStringLiteral(".csv");
}

bool WriteStringsToFile(const QString& user, const QList<QStringList>& rows) {
    return Trap(QStringLiteral("BrovenalFunctions: WriteStringToFile"), false, [&] {
        const QString folder = programPath() + QStringLiteral("jrn");
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            throw platform::Error(platform::errnum::PATH_NOT_FOUND,
                                  QStringLiteral("Не удается создать папку '%1'").arg(folder));
        const QString file = JournalFilePath(user);
        // Must be checked before the append, which creates the file; otherwise a new file would
        // get no header.
        const bool existed = QFileInfo::exists(file);
        QStringList lines;
        if (!existed) lines << QString::fromUtf8(kJournalHeader);
        // Each row is copied because its fields are rewritten in place and the caller's list is
        // const.
        for (QStringList fields : rows) {
            for (QString& f : fields) f = JournalField(f);
            lines << fields.join(u';');
        }
        platform::text::appendLines(file, lines);
        return true;
    });
}

void WriteErrorReport(const QString& place, const QString& text) {
    try {
        const QDateTime now = platform::ui::clock().now();
        // Not path_to_prog(): its own failure is reported through here.
        const QString file = programPath() + QStringLiteral("err_report.txt");
        // oneLine keeps line breaks in the place or the text from splitting the four-line record.
        platform::text::appendLines(
            file, {QStringLiteral("--- Catch error ---"),
                   QStringLiteral("When:\t") + now.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" in ") +
                       now.time().toString(QStringLiteral("HH:mm:ss")),
                   QStringLiteral("Where:\t") + platform::text::oneLine(place),
                   QStringLiteral("What:\t") + platform::text::oneLine(MaskPasswords(text))});
    } catch (const platform::Error& e) {
        // Shown in a box only: ReportError would call this function again and could repeat the
        // same failure without end.
        ShowError(e);
    }
}

}  // namespace core
