/*
 * Turns the connection dialog's fields into a connection string, starting from the original string
 * or from a template and then setting the items of the chosen kind one by one.
 */
#include "core/connectionstring.h"

#include "platform/db/connection.h"

namespace core {

using platform::db::Connection;
using platform::db::Dialect;

namespace {
const QString kFileTemplate = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=;Persist Security Info=False");
const QString kServerTemplate = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=");
}  // namespace

QString BuildConnectionString(const QString& original, const ConnectionFields& f) {
    const bool wasServer = Connection::dialectOf(original) == Dialect::Server;
    QString s = original;
    // A server string with f.server false starts from kFileTemplate, so its catalog and user do
    // not end up in a file string. An empty original has no items to keep, so it takes a template
    // even when its dialect matches.
    if (f.server != wasServer || original.trimmed().isEmpty()) s = f.server ? kServerTemplate : kFileTemplate;
    const QString source = QStringLiteral("Data Source");
    if (f.server) {
        s = Connection::withConnectionStringItem(s, source, f.serverName, true);
        s = Connection::withConnectionStringItem(s, QStringLiteral("Initial Catalog"), f.database);
        s = Connection::withConnectionStringItem(s, QStringLiteral("User ID"), f.user);
        s = Connection::withConnectionStringItem(s, QStringLiteral("Password"), f.serverPassword);
    } else {
        s = Connection::withConnectionStringItem(s, source, f.filePath, true);
        s = Connection::withConnectionStringItem(s, FilePasswordKey(), f.filePassword);
    }
    return s;
}

}  // namespace core
