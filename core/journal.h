#pragma once
// The daily event journal per user, and the error report.
#include <QString>
#include <QStringList>

namespace core {

// The journal's time column: the current time in the system's time form,
// the 24-hour "09:05:00" of the Linux locales the program runs in. Every
// writer of the journal takes it from here, so one file holds one form.
QString JournalTime();

// Whose journal a line of the cashier's windows goes to, and its document:
// the open check's user and number; before a check is open (the login) the
// logged-in user, 0 before a login, and no document.
struct JournalOwner {
    QString user, document;
};
JournalOwner CheckJournalOwner();

// Appends one journal line: "jrn/" + yyyy-mm-dd + "_" + user + ".csv" in the
// program folder; a new file first gets the header. True when written.
bool WriteStringToFile(const QString& user, const QString& time, const QString& document, const QString& event,
                       const QString& client, const QString& barcode, const QString& goods, const QString& quantity,
                       const QString& price, const QString& balance);
// The journal file of the user for today.
QString JournalFilePath(const QString& user);
// Several lines of one user's journal in one append: each row holds the nine
// fields after the user, in WriteStringToFile's order. True when written.
bool WriteStringsToFile(const QString& user, const QList<QStringList>& rows);

// Appends one four-line record to "err_report.txt" in the program folder.
void WriteErrorReport(const QString& place, const QString& text);

// The journal's header line.
extern const char* const kJournalHeader;

// One journal field: as it is, unless it would shift the columns or add a line.
QString JournalField(const QString& text);

}  // namespace core
