#pragma once
// The connection string that the connection dialog's fields make, kept apart
// from the window so that the rule can be tested by itself.
#include <QString>

namespace core {

struct ConnectionFields {
    bool server = false;
    // A database file.
    QString filePath;
    QString filePassword;
    // A server.
    QString serverName;
    QString database;
    QString user;
    QString serverPassword;
};

// The original string with the fields' items set in place; the other items
// are kept. A change of kind (file/server) or an empty original starts from
// that kind's template.
QString BuildConnectionString(const QString& original, const ConnectionFields& f);

// The item key of a file database's password.
inline QString FilePasswordKey() { return QStringLiteral("Jet OLEDB:Database Password"); }

}  // namespace core
