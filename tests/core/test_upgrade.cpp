// The structure upgrade over an old, an up-to-date and a wrongly cased database.
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/upgrade.h"
#include "fixtures/program_folder.h"
#include "support/fault_sweep.h"
#include "support/scripted_dialogs.h"

#include <optional>

#include <gtest/gtest.h>

using namespace testsupport;
using core::LocalConnection;

namespace {

// Each call runs the select again, so a call after an upgrade or update sees the columns and
// values of that moment.
core::Recordset settingsRow() { return core::OpenStatic("select * from settings", LocalConnection()); }

// The fixture opens nothing by itself. Each test first picks its database, through installOld or
// the shipped one, and queues the messages it expects before calling base_updater.
class Upgrade : public ::testing::Test {
protected:
    // extraSql is joined straight onto the end of the old script, so it can change the tables that
    // script creates. The file is built before the connection opens on it.
    void installOld(const QString& extraSql = {}) {
        folder.createDatabase("ShopTmp.mdb", readSqlFile(BROVENAL_FIXTURE_DIR "/old_working.sql") + extraSql);
        folder.openLocal();
    }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

TEST_F(Upgrade, AnOldDatabaseGetsTheTableColumnsAndStartingValues) {
    installOld();
    // Read before the upgrade, to prove later that adding columns leaves an existing value alone.
    QString oldPath = settingsRow().value("path_to_database").toString();
    dialogs.expectWith([](const Message& m) {  // the engine's own words for the missing table
        EXPECT_TRUE(m.text.contains("keyboard")) << m.text.toStdString();
        EXPECT_EQ(m.buttons, Buttons::OK);
        EXPECT_EQ(m.icon, Icon::None);
        return Answer::OK;
    });
    ASSERT_TRUE(core::base_updater());
    QByteArray report = folder.readBytes("err_report.txt");
    // Only the missing table is reported as an error; the missing columns are added without an
    // entry.
    EXPECT_EQ(report.count("--- Catch error ---"), 1);
    EXPECT_TRUE(report.contains("Where:\tBase_work: IsTablePresent\r\n"));

    auto s = settingsRow();
    struct {
        const char* column;
        QVariant want;
    } starts[] = {{"fp_type", 1},          {"fp_enable", false},  {"fp_com", 1},    {"allow_delete", true},
                  {"allow_minus", true},   {"conf_delete", false}, {"margin_left", 0}};
    // The column name is streamed so that a failure tells which row of the table it came from.
    for (const auto& c : starts) EXPECT_EQ(s.value(c.column), c.want) << c.column;
    EXPECT_EQ(s.value("path_to_database").toString(), oldPath);
    EXPECT_TRUE(core::IsFieldPresent("nakl_arh", "nakl_number_master", LocalConnection()));
    EXPECT_TRUE(core::IsFieldPresent("point_access", "cashier", LocalConnection()));
    // The shift's checks find a check's documents and a document's lines by index.
    auto indexes = core::OpenStatic("select name from sqlite_master where type='index' and name in "
                                    "('list_arh_nakl_number', 'nakl_arh_nakl_number_master')", LocalConnection());
    // Names in sqlite_master are unique, so a count of two means both indexes exist.
    EXPECT_EQ(indexes.recordCount(), 2);

    // The key map's key hands out numbers by itself.
    LocalConnection().execute("insert into keyboard (Keycode, Barcode, KeyDescribe) values (81, '4820000000017', 'Q')");
    EXPECT_EQ(core::OpenStatic("select * from keyboard", LocalConnection()).value("Keyboard_number").toInt(), 1);

    // The next start shows nothing and changes nothing.
    LocalConnection().execute("update settings set fp_type=0");
    // fp_type now holds 0 while its starting value is 1, so a second run that stored starting
    // values again would be caught. The count of one message below covers both runs.
    ASSERT_TRUE(core::base_updater());
    EXPECT_EQ(settingsRow().value("fp_type").toInt(), 0);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(Upgrade, AnUpToDateDatabasePassesUnchanged) {
    folder.installShippedWorkingDb();
    folder.openLocal();
    LocalConnection().execute("update settings set fp_type=0, allow_minus=0");
    // Taken after the update, so that only the upgrade's own writes could make a difference.
    // Comparing the whole file also catches a write that the two settings checked below would not
    // show.
    QByteArray before = folder.readBytes("ShopTmp.mdb");
    ASSERT_TRUE(core::base_updater());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(folder.readBytes("ShopTmp.mdb"), before);
    EXPECT_EQ(settingsRow().value("fp_type").toInt(), 0);
    EXPECT_FALSE(settingsRow().value("allow_minus").toBool());
}

// IsFieldPresent compares names exactly and so misses Fp_Type, but SQLite ignores case in column
// names and refuses to add fp_type beside it. The upgrade then reports the error and returns
// false.
TEST_F(Upgrade, AColumnUnderAnotherLetterCaseFailsTheStart) {
    installOld("ALTER TABLE settings ADD COLUMN Fp_Type INT;");
    dialogs.expectWith([](const Message&) { return Answer::OK; });  // missing keyboard
    dialogs.expectWith([](const Message& m) {
        EXPECT_TRUE(m.text.contains("duplicate column name")) << m.text.toStdString();
        return Answer::OK;
    });
    EXPECT_FALSE(core::base_updater());
    QByteArray report = folder.readBytes("err_report.txt");
    EXPECT_TRUE(report.contains("Where:\tBase_work: base_updater\r\n"));
    // Steps already done stay done.
    EXPECT_TRUE(core::IsTablePresent("keyboard", LocalConnection()));
    EXPECT_TRUE(core::IsFieldPresent("nakl_arh", "nakl_number_master", LocalConnection()));
    // fp_enable is missing because the upgrade stops at the failed fp_type and does not go on to
    // later columns.
    EXPECT_FALSE(core::IsFieldPresent("settings", "fp_enable", LocalConnection()));
}

TEST_F(Upgrade, AStartingValueNeedsTheSettingsRow) {
    installOld("DELETE FROM settings;");
    dialogs.expectWith([](const Message&) { return Answer::OK; });  // missing keyboard
    dialogs.expectWith([](const Message&) { return Answer::OK; });  // no row to store fp_type into
    // The first message does not stop the upgrade, since creating the missing table is part of its
    // work; the second one does.
    EXPECT_FALSE(core::base_updater());
}

TEST_F(Upgrade, FieldNamesAreComparedExactly) {
    folder.installShippedWorkingDb();
    folder.openLocal();
    EXPECT_TRUE(core::IsFieldPresent("settings", "fp_type", LocalConnection()));
    EXPECT_FALSE(core::IsFieldPresent("settings", "FP_TYPE", LocalConnection()));
    // A missing table counts as a missing field and shows no message, unlike the missing keyboard
    // table during the upgrade.
    EXPECT_FALSE(core::IsFieldPresent("no_such_table", "x", LocalConnection()));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The stored queries of the shipped database.
TEST_F(Upgrade, ShippedQueriesOrderTheFiscalDeskFirstAndTakeTheFirstDocumentsDate) {
    folder.installShippedWorkingDb();
    folder.openLocal();
    auto& c = LocalConnection();
    c.execute("delete from nakl_arh");
    // The first two rows share desk, fiscal flag and type, so four rows make three groups. Their
    // sum is 10.0 + 2.5 = 12.5, and their date is the 19th, from the row inserted first, although
    // the 18th is earlier.
    const char* rows[] = {
        "(1, 0, '2026-12-19', 0, 10.0, 5, 0)", "(1, 0, '2026-12-18', 0, 2.5, 5, 0)",
        "(1, 1, '2026-12-17', 0, 4.0, 5, 0)",  "(2, 0, '2026-12-16', 1, 1.0, 5, 0)",
    };
    for (const char* r : rows)
        c.execute(QString("insert into nakl_arh (point1_number, fiscal_document, date_utv, nakl_type, sum_rozn, "
                          "user_number, point2_number) values ") + r);
    auto z = core::OpenStatic("select * from zQuery", c);
    ASSERT_EQ(z.recordCount(), 3);
    EXPECT_EQ(z.value("point1_number").toInt(), 1);
    EXPECT_TRUE(z.value("fiscal_document").toBool());
    z.moveNext();
    EXPECT_FALSE(z.value("fiscal_document").toBool());
    EXPECT_EQ(z.value("First-date_utv").toDate(), QDate(2026, 12, 19));
    EXPECT_DOUBLE_EQ(z.value("Sum-sum_rozn").toDouble(), 12.5);

    c.execute("delete from list");
    c.execute("insert into list (tovar_name, kol, cena_rozn) values ('Хлеб', 0.75, 12.5)");
    auto slip = core::OpenStatic("select * from ShopSlip_Query", c);
    ASSERT_EQ(slip.recordCount(), 1);
    EXPECT_EQ(slip.value("tovar_name").toString(), "Хлеб");
    // c_rozn is the price of one unit, 12.5, not the line's total of 0.75 * 12.5 = 9.375.
    EXPECT_DOUBLE_EQ(slip.value("c_rozn").toDouble(), 12.5);
    EXPECT_TRUE(slip.hasField("nakl_number") && slip.hasField("user_number") && slip.hasField("kol"));
}

}  // namespace

namespace {

// The structure and the settings row, to compare runs.
QString structureAndSettings() {
    // Ordering by name keeps the text the same whatever order the tables and indexes were created
    // in. Null gets its own mark because toString gives an empty string for it too.
    QString out;
    auto schema = core::OpenStatic("select name, sql from sqlite_master order by name", LocalConnection());
    for (; !schema.eof(); schema.moveNext())
        out += schema.value("name").toString() + ": " + schema.value("sql").toString() + "\n";
    auto s = settingsRow();
    for (const QString& f : s.fieldNames()) out += f + "=" + s.value(f).toString() + (s.value(f).isNull() ? "<null>" : "") + ";";
    return out;
}

// An upgrade failing at any one statement, then the next start: the same
// structure and starting values as an upgrade that never failed.
TEST(UpgradeFaults, AFailedStepIsFinishedByTheNextStart) {
    ScriptedDialogs dialogs;
    dialogs.lenient = true;
    // Held in an optional so that arrange can destroy one run's folder and start the next from a
    // fresh old database.
    std::optional<ProgramFolder> folder;
    QString clean;
    FaultSweep sweep;
    sweep.arrange = [&] {
        folder.reset();
        folder.emplace();
        folder->createDatabase("ShopTmp.mdb", readSqlFile(BROVENAL_FIXTURE_DIR "/old_working.sql"));
        folder->openLocal();
    };
    // The return type is spelled out because a lambda would otherwise return by value, not a
    // reference to the connection's own seam.
    sweep.seam = [] () -> platform::FaultSeam& { return LocalConnection().faults(); };
    // The result is ignored, as a run with a failure may return false; check judges the outcome.
    sweep.act = [] { core::base_updater(); };
    sweep.check = [&](const SweepStep& step) {
        // The run without a failure supplies the text the others are compared with, so it has to
        // come before them.
        if (!step.failAt) {
            clean = structureAndSettings();
            return;
        }
        EXPECT_TRUE(step.tripped);
        EXPECT_TRUE(core::base_updater());  // the next start
        EXPECT_EQ(structureAndSettings().toStdString(), clean.toStdString());
    };
    // The lower bound keeps the test from passing when the sweep has covered next to nothing.
    EXPECT_GT(sweep.run(), 10);
}

}  // namespace
