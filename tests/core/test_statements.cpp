// The statements whose text differs by dialect: the SQL Server forms by their
// exact text, the file forms run for real.
#include "core/statements.h"
#include "fixtures/program_folder.h"
#include "platform/db/recordset.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;
using platform::db::Connection;

namespace {

TEST(Statements, TheConnectionsDialectChoosesTheForm) {
    Connection server, file;
    server.setConnectionString("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=shop");
    file.setConnectionString("provider=sqloledb.1;Data Source=srv");  // the dialect's prefix counts letter case
    EXPECT_EQ(Statement(server, statements::CreateKeyboard),
              "CREATE TABLE keyboard (Keyboard_number int CONSTRAINT Keyboard_number primary key identity(1,1), "
              "Keycode int, Barcode nvarchar(13), KeyDescribe nvarchar(5))");
    EXPECT_EQ(Statement(server, statements::ServerNow), "select getdate() as my_date");
    EXPECT_EQ(Statement(server, statements::ClearNaklReport), "delete from nakl_report");
    EXPECT_EQ(Statement(server, statements::ClearNaklArh), "delete from nakl_arh");
    EXPECT_EQ(Statement(server, statements::ClearListArh), "delete from list_arh");
    EXPECT_EQ(Statement(server, statements::DocumentMoment),
              "dateadd(second, datediff(second, dateadd(day, datediff(day, 0, nakl_time), 0), nakl_time), date_utv)");
    EXPECT_EQ(Statement(file, statements::CreateKeyboard), QString::fromUtf8(statements::CreateKeyboard.file));
}

TEST(Statements, TheFileFormsRunOnTheWorkingDatabase) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ShopTmp.mdb");
    testsupport::createSqliteFile(path, "CREATE TABLE nakl_arh (nakl_number INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "date_utv DATE, nakl_time TIME);"
                                        "CREATE TABLE list_arh (list_number INTEGER PRIMARY KEY AUTOINCREMENT);"
                                        "CREATE TABLE nakl_report (point1_number INTEGER, date_utv DATETIME);"
                                        "INSERT INTO nakl_arh (date_utv, nakl_time) VALUES ('2026-12-19', '23:05:09'),"
                                        "  ('2026-12-20', '00:00:01');"
                                        "INSERT INTO list_arh DEFAULT VALUES; INSERT INTO nakl_report VALUES (1, NULL);");
    Connection c;
    c.open(testsupport::fileConnectionString(path));
    platform::db::Recordset rs;
    rs.open("select " + Statement(c, statements::DocumentMoment) + " as moment from nakl_arh order by " +
                Statement(c, statements::DocumentMoment) + " desc",
            c);
    EXPECT_EQ(rs.value("moment").toDateTime(), QDateTime(QDate(2026, 12, 20), QTime(0, 0, 1)));
    rs.moveNext();
    EXPECT_EQ(rs.value("moment").toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(23, 5, 9)));
    c.execute(Statement(c, statements::ClearNaklReport));
    c.execute(Statement(c, statements::ClearNaklArh));
    c.execute(Statement(c, statements::ClearListArh));
    for (const char* t : {"nakl_report", "nakl_arh", "list_arh"}) {
        platform::db::Recordset n;
        n.open(QStringLiteral("select count(*) as n from ") + t, c);
        EXPECT_EQ(n.value("n").toInt(), 0) << t;
    }
}

}  // namespace
