#pragma once
// A "Provider=SQLOLEDB.1" connection string read into what an ODBC driver
// needs, and the FreeTDS connection string made from it.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace platform::db {

struct ServerLogin {
    QString host;
    int port = 0;      // 0: the driver's default (1433), or the instance's
    QString instance;  // named instance ("host\instance")
    QString database;
    QString user;
    QString password;
    int loginTimeout = 15;  // seconds
    int queryTimeout = 0;   // seconds a statement, a commit or a rollback waits; 0: the driver's own
};

// Reads the string's items (any letter case and order, values optionally in
// quotes). Fails with E_FAIL for Windows integrated security, which cannot
// be had here, and for a string that names no server.
ServerLogin parseServerString(const QString& connectionString);

// The items of an OLE DB connection string in order, keys as written; a
// quoted value loses its quotes and may hold ";".
QList<std::pair<QString, QString>> connectionStringItems(const QString& connectionString);
// The string cut at each ";" that ends an item ("a;b;" gives "a", "b", ""):
// a ";" inside a quoted value stays in its item.
QStringList connectionStringParts(const QString& connectionString);
// An item's value as written (blanks around it dropped), without its quotes.
QString unquotedValue(const QString& written);
// A value as an item holds it: in double quotes when it would otherwise end
// the item, lose its blanks or read as quoted.
QString quotedValue(const QString& value);

// The text with the value of every password item ("...Password...=" or
// "Pwd=", any letter case, values quoted or braced) put as "***".
QString maskPasswordItems(const QString& text);
// The same, and the password itself wherever it stands whole: never a part
// of a longer word, so a short password garbles no other text.
QString maskPassword(const QString& text, const QString& password);

// The ODBC string for FreeTDS: TDS 7.4 and UTF-8 on the wire.
QString freeTdsConnectionString(const ServerLogin& login);

// A value as an ODBC connection string item holds it: in braces when it
// would otherwise end the item or lose blanks.
QString odbcValue(const QString& value);

}  // namespace platform::db
