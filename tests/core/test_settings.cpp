// The settings getters over a row, Null columns, no row and a failed read.
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "fixtures/program_folder.h"
#include "platform/text/textfile.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;
using core::LocalConnection;

namespace {

// Both parts of the failure check use this text: the dialog shows it, and the error report repeats
// it behind number 3704.
const QString kClosed = "Операция не допускается, если объект закрыт.";

// Settings tests work on the shipped database through the program's own local connection. Members
// are destroyed in reverse order, so the dialogs go before the folder.
class Settings : public ::testing::Test {
protected:
    // The database file has to be in place before the connection opens it.
    void SetUp() override {
        folder.installShippedWorkingDb();
        folder.openLocal();
    }
    QString lastReport() const { return folder.lastErrorRecord(); }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

struct GetterCase {
    const char* name;    // the getter, also its error-report place
    const char* column;
    // Wrapping the result in QVariant lets getters of int, bool and QString share one table.
    std::function<QVariant()> call;
    const char* stored;  // SQL literal of a stored value
    // Expected results for the four states, in the order the test produces them. They are listed
    // apart because they can differ: a folder getter gives the bare separator for Null and for no
    // row, but an empty string on failure.
    QVariant value, null, noRow, failure;
};

// Stands before kGetters because the table uses it while being built, and globals of one source
// file are initialized in order of definition.
const QString sep = QDir::separator();

const GetterCase kGetters[] = {
    {"GetPoint2Number", "point2_number", [] { return QVariant(core::GetPoint2Number()); }, "17", 17, 0, 0, 0},
    {"GetArticlNumber", "articl_number", [] { return QVariant(core::GetArticlNumber()); }, "3", 3, 0, 0, 0},
    {"PathToOutput", "path_to_output", [] { return QVariant(core::PathToOutput()); }, "'/srv/grr'", "/srv/grr" + sep,
     sep, sep, ""},
    {"PathToFiscal", "path_to_fiscal_printer", [] { return QVariant(core::PathToFiscal()); }, "'/srv/fp/'",
     "/srv/fp/", sep, sep, ""},
    {"name_my_firm", "name_my_firm", [] { return QVariant(core::name_my_firm()); }, "'Кафе «Уют»'", "Кафе «Уют»", "",
     "", ""},
    {"my_address", "my_address", [] { return QVariant(core::my_address()); }, "'ул. Лесная, 3'", "ул. Лесная, 3",
     "", "", ""},
    {"print_slips", "print_slips", [] { return QVariant(core::print_slips()); }, "1", true, false, false, false},
    {"conf_delete", "conf_delete", [] { return QVariant(core::conf_delete()); }, "1", true, false, false, false},
    {"fp_en_or_dis", "fp_enable", [] { return QVariant(core::fp_en_or_dis()); }, "1", true, false, false, false},
    {"allow_delete", "allow_delete", [] { return QVariant(core::allow_delete()); }, "-1", true, false, false, false},
    {"allow_minus", "allow_minus", [] { return QVariant(core::allow_minus()); }, "1", true, false, false, false},
    // Null reads as 0 (no selection in the settings window), no row and failure as 1.
    {"FP_com_port", "fp_com", [] { return QVariant(core::FP_com_port()); }, "7", 7, 0, 1, 1},
    {"FP_model", "fp_type", [] { return QVariant(core::FP_model()); }, "2", 2, 0, 1, 1},
    {"GetNextDocNumber", "next_doc_number", [] { return QVariant(core::GetNextDocNumber()); }, "41", 41, 0, 0, 0},
    {"SlipWidth", "slip_width", [] { return QVariant(core::SlipWidth()); }, "2", 2, 0, 0, 0},
    {"LeftMargin", "margin_left", [] { return QVariant(core::LeftMargin()); }, "300", 300, 0, 0, 0},
};

// The states run from mild to destructive: updates need the row, the no-row pass needs the table,
// and the failure pass needs the table gone. Changing that order would leave later states nothing
// to work on.
TEST_F(Settings, EachGetterReadsItsColumnWithItsDefaults) {
    // Comparing as text puts numbers, flags and strings on one footing, a flag as "true" or
    // "false", and lets a mismatch print with the getter's name and state.
    auto check = [](const GetterCase& c, const QVariant& want, const char* state) {
        EXPECT_EQ(c.call().toString().toStdString(), want.toString().toStdString()) << c.name << ", " << state;
    };
    for (const GetterCase& c : kGetters) {
        LocalConnection().execute(QString("update settings set %1=%2").arg(c.column, c.stored));
        check(c, c.value, "value");
        LocalConnection().execute(QString("update settings set %1=NULL").arg(c.column));
        check(c, c.null, "Null");
    }
    LocalConnection().execute("delete from settings");
    for (const GetterCase& c : kGetters) check(c, c.noRow, "no row");
    // Null columns and a missing row are ordinary input and raise no message. This has to be
    // checked before the drop, since the failures after it do show dialogs.
    EXPECT_TRUE(dialogs.shown.isEmpty());

    LocalConnection().execute("drop table settings");
    for (const GetterCase& c : kGetters) {
        // One message is queued per call, so a getter that fails must report once by itself, and
        // the last record in the report must carry that getter's name.
        dialogs.expect(Message{kClosed, "", Buttons::OK, Icon::None}, Answer::OK);
        check(c, c.failure, "failure");
        EXPECT_EQ(lastReport().toStdString(),
                  QString("Where:\tBrovenalFunctions: %1\r\nWhat:\t(3704) %2\r\n").arg(c.name, kClosed).toStdString());
    }
}

// A flag counts as set for -1 as well as for 1, so a getter must not compare with 1 alone.
TEST_F(Settings, StoredFlagsAndFoldersReadAsTheyAre) {
    LocalConnection().execute("update settings set allow_minus=0, allow_delete=-1, path_to_output='/srv/grr/'");
    EXPECT_FALSE(core::allow_minus());
    EXPECT_TRUE(core::allow_delete());
    EXPECT_EQ(core::PathToOutput(), "/srv/grr/");  // already ended: no second separator
}

// The change is made by file name, not through LocalConnection(). The second call sees it, so
// outside a SettingsScope a getter may not answer from a row kept from the call before.
TEST_F(Settings, AValueSavedElsewhereCountsFromTheNextCall) {
    EXPECT_EQ(core::name_my_firm(), "Магазин «Колосок»");
    folder.exec("ShopTmp.mdb", "update settings set name_my_firm='Кафе'");
    EXPECT_EQ(core::name_my_firm(), "Кафе");
}

TEST_F(Settings, InsideAnOperationTheRowIsReadOnceAndItsOwnCounterWriteIsSeen) {
    {
        core::SettingsScope operation;
        EXPECT_EQ(core::name_my_firm(), "Магазин «Колосок»");
        folder.exec("ShopTmp.mdb", "update settings set name_my_firm='Кафе', margin_left=300");
        {
            // Leaving the nested scope must not drop the row held by the outer one: LeftMargin()
            // below still gives the old 0 although 300 is already stored.
            core::SettingsScope nested;
            EXPECT_EQ(core::name_my_firm(), "Магазин «Колосок»");
        }
        EXPECT_EQ(core::LeftMargin(), 0);
        // Writing the counter makes the held row stale. The next getter reads a fresh one, which
        // brings in 7 and also the name changed from outside, and that row is then held until the
        // scope ends.
        core::SetNextDocNumber(7);
        EXPECT_EQ(core::GetNextDocNumber(), 7);
        EXPECT_EQ(core::name_my_firm(), "Кафе");  // read again after the write
        folder.exec("ShopTmp.mdb", "update settings set name_my_firm='Бар'");
        EXPECT_EQ(core::name_my_firm(), "Кафе");
    }
    EXPECT_EQ(core::name_my_firm(), "Бар");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The caller gets its number back in three situations: stored in the row, no row to store into,
// and a failed write. The shipped counter is 0, so the first call stores 0 + 1 = 1.
TEST_F(Settings, SetNextDocNumberStoresIntoTheRowAndAlwaysReturnsTheNumber) {
    EXPECT_EQ(core::SetNextDocNumber(core::GetNextDocNumber() + 1), 1);
    EXPECT_EQ(core::SetNextDocNumber(41), 41);
    EXPECT_EQ(core::GetNextDocNumber(), 41);
    EXPECT_EQ(core::OpenStatic("select count(*) as n from settings", LocalConnection()).value("n").toInt(), 1);

    // With no row the write changes nothing: 42 comes back, no row is inserted and no message
    // appears.
    LocalConnection().execute("delete from settings");
    EXPECT_EQ(core::SetNextDocNumber(42), 42);
    EXPECT_EQ(core::OpenStatic("select count(*) as n from settings", LocalConnection()).value("n").toInt(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    LocalConnection().execute("drop table settings");
    dialogs.expect(kClosed);
    EXPECT_EQ(core::SetNextDocNumber(43), 43);
    EXPECT_TRUE(lastReport().startsWith("Where:\tBrovenalFunctions: SetNextDocNumber\r\n"));
}

TEST_F(Settings, AGetterReadsOnAfterTheLostConnectionIsRestored) {
    LocalConnection().setEngineAvailable(false);
    // The handler brings the engine back before it answers Yes, so the retry that follows the
    // answer finds a working connection and the interrupted getter still returns the stored name.
    dialogs.expectWith([](const Message& m) {
        EXPECT_EQ(m.text, "Соединение с базой данных утеряно. Попытаться восстановить соединение?");
        LocalConnection().setEngineAvailable(true);
        return Answer::Yes;
    });
    dialogs.expectModal([](QObject&) { return 1; });
    EXPECT_EQ(core::name_my_firm(), "Магазин «Колосок»");
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// An empty setting reads as the separator alone, which on this system is also the path of an
// existing directory. The check has to refuse it by itself instead of asking the file system.
TEST_F(Settings, AnEmptyFolderSettingNamesNoFolder) {
    LocalConnection().execute("update settings set path_to_output=''");
    ASSERT_EQ(core::PathToOutput(), sep);
    EXPECT_FALSE(core::FolderSettingExists(core::PathToOutput()));  // not the root of the file system

    QDir(folder.path()).mkdir("grr");
    // Opening a temporary QFile for writing is enough to create the empty file; it closes at the
    // end of the statement. The last case uses it to show that a path which exists but is no
    // folder is refused.
    QFile(folder.path("file.txt")).open(QIODevice::WriteOnly);
    struct {
        QString folder;
        bool exists;
    } cases[] = {{"", false},
                 {sep, false},
                 {folder.path("grr"), true},
                 {folder.path("grr") + sep, true},
                 {folder.path("missing") + sep, false},
                 {folder.path("file.txt"), false}};
    for (const auto& c : cases) EXPECT_EQ(core::FolderSettingExists(c.folder), c.exists) << c.folder.toStdString();
}

}  // namespace
