#include "core/upgrade.h"

#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/statements.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace core {

using platform::db::Dialect;

namespace {

bool isServer(const platform::db::Connection& c) { return c.dialect() == Dialect::Server; }

struct ColumnStep {
    const char* table;
    const char* column;
    const char* statement;  // the file dialect's form
    QVariant start;         // stored into the settings row when the column is added
};

}  // namespace

bool IsTablePresent(const QString& table, platform::db::Connection& connection) {
    return Trap(QStringLiteral("Base_work: IsTablePresent"), false, [&] {
        Recordset rs;
        rs.setCursorType(platform::db::Cursor::ForwardOnly);
        rs.setCursorLocation(platform::db::Cursor::ServerSide);
        rs.setLockType(platform::db::Cursor::ReadOnly);
        rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + table + QStringLiteral("_number=0"),
                connection);
        return true;
    });
}

bool IsFieldPresent(const QString& table, const QString& column, platform::db::Connection& connection) {
    if (isServer(LocalConnection())) return true;
    // Only the column list is needed: the table may hold the whole shift.
    Recordset rs = OpenRecordset(QStringLiteral("select * from ") + table + QStringLiteral(" limit 0"), connection, 0, 2, 1);
    if (!rs.isOpen()) return false;
    return rs.fieldNames().contains(column, Qt::CaseSensitive);
}

bool ConvertFieldFromTextToMemo(const QString&, const QString&, platform::db::Connection&) {
    // A server database keeps its columns; a file database's text columns have no
    // length limit, so there is nothing to convert in either.
    return true;
}

bool base_updater() {
    platform::db::Connection& local = LocalConnection();
    const QString place = QStringLiteral("Base_work: base_updater");
    const bool server = isServer(local);

    bool ok = Trap(place, false, [&] {
        if (!IsTablePresent(QStringLiteral("keyboard"), local)) {
            local.execute(Statement(local, statements::CreateKeyboard));
        }
        return true;
    });
    if (!ok) return false;

    auto addColumn = [&](const ColumnStep& s) {
        return Trap(place, false, [&] {
            if (server || IsFieldPresent(s.table, s.column, local)) return true;
            // The column and its starting value together: a column left
            // without its value would never get it, the next start seeing
            // the column there.
            platform::db::Transaction tx(local);
            local.execute(QString::fromUtf8(s.statement));
            if (s.start.isValid()) {
                Recordset rs = OpenStatic(QStringLiteral("select * from settings"), local);
                rs.setValue(s.column, s.start);
                rs.update();
                rs.close();
            }
            tx.commit();
            return true;
        });
    };

    const ColumnStep before[] = {
        {"nakl_arh", "nakl_number_master", "ALTER TABLE nakl_arh ADD COLUMN nakl_number_master INT;", {}},
        {"settings", "fp_type", "ALTER TABLE settings ADD COLUMN fp_type INT;", 1},
        {"settings", "fp_enable", "ALTER TABLE settings ADD COLUMN fp_enable BIT;", false},
        {"settings", "fp_com", "ALTER TABLE settings ADD COLUMN fp_com INT;", 1},
        {"settings", "allow_delete", "ALTER TABLE settings ADD COLUMN allow_delete BIT;", true},
        {"settings", "allow_minus", "ALTER TABLE settings ADD COLUMN allow_minus BIT;", true},
        {"settings", "path_to_database", "ALTER TABLE settings ADD COLUMN path_to_database LONGTEXT;", {}},
    };
    for (const ColumnStep& s : before)
        if (!addColumn(s)) return false;

    if (!ConvertFieldFromTextToMemo(QStringLiteral("settings"), QStringLiteral("path_to_database"), local)) return false;

    const ColumnStep after[] = {
        {"settings", "conf_delete", "ALTER TABLE settings ADD COLUMN conf_delete BIT;", false},
        {"point_access", "cashier", "ALTER TABLE point_access ADD COLUMN cashier INT;", {}},
        {"settings", "margin_left", "ALTER TABLE settings ADD COLUMN margin_left INT;", 0},
    };
    for (const ColumnStep& s : after)
        if (!addColumn(s)) return false;

    // The shift's checks read the lines of a check through these two.
    return server || Trap(place, false, [&] {
        local.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS list_arh_nakl_number ON list_arh (nakl_number)"));
        local.execute(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS nakl_arh_nakl_number_master ON nakl_arh (nakl_number_master)"));
        return true;
    });
}

}  // namespace core
