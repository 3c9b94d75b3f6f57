// Statements kept by their text on each connection: reused, reset between
// uses, and never outliving the opening or the schema they were made for.
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/upgrade.h"
#include "fixtures/program_folder.h"
#include "platform/db/reader.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace testsupport;
using core::LocalConnection;
using core::MainConnection;
using platform::db::Connection;
using platform::db::Reader;

namespace {

// How often the statement of `sql` alive on a connection's engine has run
// (0 when there is none).
int runsOf(const Connection& c, const char* sql) {
    for (sqlite3_stmt* st = sqlite3_next_stmt(c.handle(), nullptr); st; st = sqlite3_next_stmt(c.handle(), st))
        if (qstrcmp(sqlite3_sql(st), sql) == 0) return sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0);
    return 0;
}

int firmCount(Connection& c, const QString& firm) {
    return core::OpenStatic("select count(*) as n from settings where name_my_firm = ?", c, {firm})
        .value("n")
        .toInt();
}

class StatementCache : public ::testing::Test {
protected:
    void SetUp() override {
        folder.installShippedWorkingDb();
        folder.openLocal();
        LocalConnection().execute("update settings set name_my_firm='Ромашка'");
    }
    ProgramFolder folder;
};

TEST_F(StatementCache, OneStatementServesEveryUseOfItsTextWithItsOwnParameters) {
    const char* sql = "select count(*) as n from settings where name_my_firm = ?";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(firmCount(LocalConnection(), "Ромашка"), 1);
        EXPECT_EQ(firmCount(LocalConnection(), "Лютик"), 0);  // no parameter stays from the use before
    }
    EXPECT_EQ(runsOf(LocalConnection(), sql), 10);
    // A parameter missing is refused, and the kept statement still serves.
    EXPECT_THROW(core::OpenStatic(sql, LocalConnection()).value("n"), platform::Error);
    EXPECT_EQ(firmCount(LocalConnection(), "Ромашка"), 1);
}

TEST_F(StatementCache, AReadLeftUnfinishedHoldsNoLockOnceClosed) {
    LocalConnection().execute("insert into nakl (point2_number) values (1), (2), (3)");
    Reader r;
    r.open("select * from nakl", LocalConnection());
    ASSERT_TRUE(r.next());
    r.close();
    Connection other;
    other.open(fileConnectionString(folder.path("ShopTmp.mdb")));
    EXPECT_NO_THROW(other.execute("delete from nakl"));  // would wait and fail as locked
    // The same text read twice at once: each read has a statement of its own.
    LocalConnection().execute("insert into nakl (point2_number) values (1), (2)");
    Reader a, b;
    a.open("select point2_number from nakl order by point2_number", LocalConnection());
    b.open("select point2_number from nakl order by point2_number", LocalConnection());
    ASSERT_TRUE(a.next());
    ASSERT_TRUE(b.next());
    ASSERT_TRUE(a.next());
    EXPECT_EQ(a.value(0).toInt(), 2);
    EXPECT_EQ(b.value(0).toInt(), 1);
}

TEST_F(StatementCache, AReconnectDropsTheOldStatementsAndKeepsNewOnes) {
    const char* sql = "select count(*) as n from settings where name_my_firm = ?";
    EXPECT_EQ(firmCount(LocalConnection(), "Ромашка"), 1);
    Reader open;  // a read of the old opening, still going at the close
    open.open("select * from settings", LocalConnection());
    LocalConnection().close();
    // Another process changes the file while no connection is open.
    folder.exec("ShopTmp.mdb", "update settings set name_my_firm='Лютик'");
    LocalConnection().open();
    EXPECT_EQ(runsOf(LocalConnection(), sql), 0);
    EXPECT_THROW(open.next(), platform::Error);  // that read belonged to the old opening
    open = Reader();
    EXPECT_EQ(firmCount(LocalConnection(), "Лютик"), 1);
    EXPECT_EQ(firmCount(LocalConnection(), "Лютик"), 1);
    EXPECT_EQ(runsOf(LocalConnection(), sql), 2);
}

TEST_F(StatementCache, AStatementKeptBeforeTheUpgradeSeesTheColumnsItAdds) {
    LocalConnection().close();
    QFile::remove(folder.path("ShopTmp.mdb"));
    folder.createDatabase("ShopTmp.mdb", readSqlFile(BROVENAL_FIXTURE_DIR "/old_working.sql"));
    LocalConnection().open();
    auto before = core::OpenStatic("select * from settings", LocalConnection());
    ASSERT_FALSE(before.hasField("fp_type"));
    ScriptedDialogs dialogs;
    dialogs.expectWith([](const Message&) { return Answer::OK; });  // the missing key map's table
    ASSERT_TRUE(core::base_updater());
    auto after = core::OpenStatic("select * from settings", LocalConnection());
    EXPECT_TRUE(after.hasField("fp_type"));
    EXPECT_EQ(after.value("fp_type"), 1);
}

TEST_F(StatementCache, BothConnectionsKeepTheirOwnStatementsForOneText) {
    folder.installBackOffice();
    folder.openMain();
    MainConnection().executeScript("create table settings (name_my_firm text); insert into settings values ('Лютик')");
    const char* sql = "select name_my_firm from settings";
    Reader local, main;
    local.open(sql, LocalConnection());
    main.open(sql, MainConnection());
    ASSERT_TRUE(main.next());
    ASSERT_TRUE(local.next());
    EXPECT_EQ(local.value(0).toString(), "Ромашка");
    EXPECT_EQ(main.value(0).toString(), "Лютик");
    local.close();
    main.close();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(core::OpenStatic(sql, LocalConnection()).value(0).toString(), "Ромашка");
        EXPECT_EQ(core::OpenStatic(sql, MainConnection()).value(0).toString(), "Лютик");
    }
    EXPECT_EQ(runsOf(LocalConnection(), sql), 4);
    EXPECT_EQ(runsOf(MainConnection(), sql), 4);
    // Closing one leaves the other's statements as they are.
    MainConnection().close();
    EXPECT_EQ(core::OpenStatic(sql, LocalConnection()).value(0).toString(), "Ромашка");
    EXPECT_EQ(runsOf(LocalConnection(), sql), 5);
}

}  // namespace
