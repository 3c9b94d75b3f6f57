// Reading through OpenRecordset, and the recovery of a lost connection.
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace testsupport;
using core::LocalConnection;
using core::OpenRecordset;

namespace {

// Reads a two-row local table through OpenRecordset and OpenStatic and checks how a read can end.
// A bad statement quietly gives a recordset that isn't open; a lost engine leads to a question
// that repeats until the read succeeds or the program ends; a connection that can't be closed and
// a bad cursor setting are shown and written to err_report.txt. Engine state belongs to the shared
// local connection, and answers are queued before the read that needs them.
const Message kQuestion{"Соединение с базой данных утеряно. Попытаться восстановить соединение?",
                        "Соединение прервано", Buttons::YesNo, Icon::Question};

class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        folder.createDatabase("ShopTmp.mdb", "CREATE TABLE t (t_number INTEGER PRIMARY KEY, name TEXT(20));"
                                             "INSERT INTO t VALUES (1, 'один'), (2, 'два');");
        folder.openLocal();
    }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

// The notice that the connection is back, as the stand-in window.
int checkNotice(QObject& w) {
    EXPECT_EQ(w.objectName(), "frmConnection");
    return 1;
}

TEST_F(Queries, AReadReturnsAClientSideSnapshot) {
    auto rs = OpenRecordset("select * from t order by t_number", LocalConnection(), 0, 2, 1);
    ASSERT_TRUE(rs.isOpen());
    // Location 3 is the client-side cursor, which is why the row count is known without walking
    // the rows.
    EXPECT_EQ(rs.cursorLocation(), 3);
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value("name").toString(), "один");
}

// Callers must test isOpen() themselves: neither the syntax error nor the missing table leaves a
// box or a report.
TEST_F(Queries, AFailedQueryIsSilentAndGivesARecordsetNotOpen) {
    auto rs = OpenRecordset("select * fro t", LocalConnection(), 3, 3, 3);
    EXPECT_FALSE(rs.isOpen());
    auto missing = core::OpenStatic("select * from no_such_table", LocalConnection());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(folder.readBytes("err_report.txt").isEmpty());
}

TEST_F(Queries, LostThenYesWithTheEngineBackRunsTheReadAgain) {
    LocalConnection().setEngineAvailable(false);
    dialogs.expectWith([](const Message& m) {
        EXPECT_EQ(describe(m), describe(kQuestion));
        // The engine comes back while the question is still open, before Yes is returned, so the
        // first try at reopening succeeds.
        LocalConnection().setEngineAvailable(true);
        return Answer::Yes;
    });
    dialogs.expectModal(checkNotice);
    auto rs = core::OpenStatic("select * from t", LocalConnection());
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_TRUE(LocalConnection().isOpen());
}

TEST_F(Queries, YesWhileTheEngineIsStillAwayAsksAgain) {
    LocalConnection().setEngineAvailable(false);
    dialogs.expect(kQuestion, Answer::Yes).expect(kQuestion, Answer::Yes).expectWith([](const Message& m) {
        EXPECT_EQ(describe(m), describe(kQuestion));
        LocalConnection().setEngineAvailable(true);
        return Answer::Yes;
    });
    dialogs.expectModal(checkNotice);
    EXPECT_TRUE(core::OpenStatic("select * from t", LocalConnection()).isOpen());
    // Two Yes answers meet an absent engine and the third brings it back. The final notice is a
    // modal window and isn't counted here.
    EXPECT_EQ(dialogs.shown.size(), 3);
}

TEST_F(Queries, NoEndsTheProgramAtOnce) {
    LocalConnection().setEngineAvailable(false);
    dialogs.expect(kQuestion, Answer::No);
    // The end of the program arrives as an exception, so the read never returns to its caller.
    EXPECT_THROW(core::OpenStatic("select * from t", LocalConnection()), platform::ui::ProgramEnded);
}

TEST_F(Queries, AConnectionThatCannotBeClosedIsReported) {
    // Recovery starts by closing the connection. Closed already, it fails there with 3704, so the
    // critical box appears in place of the question.
    LocalConnection().close();
    dialogs.expect(Message{"Не удается восстановить соединение. Рекомендуется завершить работу приложения и открыть "
                           "его повторно.\r\nОписание ошибки: Операция не допускается, если объект закрыт.",
                           "Соединение прервано", Buttons::OK, Icon::Critical},
                   Answer::OK);
    auto rs = core::OpenStatic("select * from t", LocalConnection());
    EXPECT_FALSE(rs.isOpen());
    QString report = QString::fromUtf8(folder.readBytes("err_report.txt"));  // ASCII-only here
    EXPECT_TRUE(report.contains("Where:\tBrovenalFunctions: OpenRecordset. Trying to close the connection \r\n"));
    EXPECT_TRUE(report.contains("What:\t(3704) "));
    // The statement text closes the record, so the failed read can be identified from the report.
    EXPECT_TRUE(report.endsWith(". SqlStr=select * from t\r\n"));
}

TEST_F(Queries, ABadCursorSettingIsShownAndReported) {
    // Only the button and icon are checked, not the wording.
    dialogs.expectWith([](const Message& m) {
        EXPECT_EQ(m.buttons, Buttons::OK);
        EXPECT_EQ(m.icon, Icon::None);
        return Answer::OK;
    });
    // The 9 is the bad setting. The engine is available, so this takes the general error path and
    // no reconnect question is asked.
    EXPECT_FALSE(OpenRecordset("select * from t", LocalConnection(), 9, 3, 3).isOpen());
    QByteArray report = folder.readBytes("err_report.txt");
    EXPECT_TRUE(report.contains("Where:\tBrovenalFunctions: OpenRecordset\r\n"));
    EXPECT_TRUE(report.contains(". SqlStr=select * from t\r\n"));
}

}  // namespace
