#pragma once
// Read-only services of every window: names from the back office, discount
// cards, the open check's sum, the server's clock, amounts typed as text and
// the folder picker.
#include "platform/db/connection.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace core {

// A name from the back office, or an empty text when the number is unknown.
QString GetNameOfPoint(int pointNumber);
QString GetArticlName(int articlNumber);
QString GetUserName(int userNumber);
QString GetTovarName(int tovarNumber);
// The goods carrying exactly this barcode, letter case ignored; an empty or
// blank code asks nothing.
QString GetTovarNameByBarcode(const QString& barcode);

// Sum of quantity times price over the open check's lines of one trading
// point (0 or less: all points). Errors are ignored and give 0.
double GetListSum(int pointNumber);
// The same sum read straight from the connection, for what books or hands on
// the sum: a failed read throws instead of giving 0, and never reconnects
// (it may run inside a transaction).
double ListSum(platform::db::Connection& connection, int pointNumber);

// True for a 13-character code beginning "28"; otherwise tells why and gives False.
bool CheckEAN(const QString& code);
// A 13-character card code with its check digit left out of the comparison,
// letter case ignored.
int GetClientNumberByCard(const QString& cardCode);
bool CardStatus(const QString& cardCode);
// The client's card discount as a fraction; 0 when the card is not activated.
double GetDiscountPercent(int pointNumber);
// The same without the error trap: a failed read throws.
double ReadDiscountPercent(int pointNumber);

// The back office server's date and time; the PC's after a failed read.
QDateTime GetServerDateTime();
// The query GetServerDateTime runs over a back office of this connection
// string: the server's form when it begins "Provider=SQLOLEDB.1" in any letter case.
QString ServerDateTimeQuery(const QString& connectionString);
// The column `my_date` of `query`'s row on the back office, as GetServerDateTime reads it.
QDateTime ReadServerDateTime(const QString& query);

// The amount as whole digits, "." and two decimals, or an empty text when the
// text is no such amount ("," counts as the point). A text without either
// separator first gets ".00" appended in place.
QString CorrectNumAndSeparator(QString& amount);

// A folder chosen by the user through the folder picker of the workstation;
// on cancel the folder chosen last in this process.
QString BrowseForFolder(QWidget* owner, const QString& title);

}  // namespace core
