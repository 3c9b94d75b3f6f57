// The password check, the questions about a user, the desk holder and the rights test.
#include "core/context.h"
#include "core/opensettings.h"
#include "core/program.h"
#include "core/users.h"
#include "fixtures/program_folder.h"
#include "platform/text/textfile.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The demo back office's stored forms were written by a separate generator:
// фылк/фылк is "ver2" + MD5, петрова/2024 the older form.
const char* kUsers = R"(
INSERT INTO "user" (user_number, user_name, user_passwd, cash_report_access, admin, negative_rests) VALUES
    (1, 'фылк', 'ver21edf6ed72379f8b6180945b30be4768f', 1, 1, 1),
    (2, 'петрова', 'ОРОМ', 1, 0, 1),
    (5, 'Сидоров', 'ї', 0, 0, 1),
    (6, 'Ковальчук', 'VER21EDF6ED72379F8B6180945B30BE4768F', NULL, NULL, 1),
    (7, 'пустой', '', 0, 0, 1),
    (8, 'нулевой', NULL, 0, 0, 1),
    (9, 'ИВАН', 'ПППП', 0, 0, 1),
    (10, 'иван', 'ОРОМ', 0, 0, 1);
)";

// Each test gets a new folder holding the shipped working database, opened as the local
// connection, and a back office filled from kUsers, opened as the main one. Each file has to be
// installed before its connection is opened.
class Users : public ::testing::Test {
protected:
    void SetUp() override {
        folder.installShippedWorkingDb();
        folder.openLocal();
        folder.installBackOffice(kUsers);
        folder.openMain();
    }
    QString errorReport() const { return folder.errorReport(); }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

// A user number of 0 means refusal. Where two names differ only in case, as with users 9 and 10,
// one row alone is compared: "2024" would fit user 10's stored form, yet the login is refused
// because user 9 decides.
TEST_F(Users, PasswordCheck) {
    struct Case {
        const char* login;
        const char* password;
        int user;
    } cases[] = {
        {"фылк", "фылк", 1},
        {"ФЫЛК", "фылк", 1},     // the name in any letter case, Cyrillic too
        {"фылк", "ФЫЛК", 0},     // the password's case counts
        {"Петрова", "2024", 2},
        {"петрова", "2025", 0},
        {"петрова ", "2024", 0},  // neither is trimmed
        {"петрова", "2024 ", 0},
        {"сидоров", "A", 5},
        {"сидоров", "Q", 0},      // its older form differs from that of "A" only in case
        {"ковальчук", "фылк", 6},  // "VER2" and an upper-case digest
        {"пустой", "", 7},
        {"пустой", "x", 0},
        {"нулевой", "", 8},
        {"иван", "1111", 9},      // "ИВАН" comes first in name order and alone decides
        {"иван", "2024", 0},
        {"никто", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::GetUserNumberFromLogPwd(QString::fromUtf8(c.login), QString::fromUtf8(c.password)), c.user)
            << c.login << " / " << c.password;
    // A refused login is silent at this level: the function returns 0 and shows nothing, so
    // telling the cashier is left to the caller.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The older form maps each character by its code in the one-byte Cyrillic code page, and each pair
// below adds up to 256: "A" 65 + 191, "1" 49 + 207, "Я" 223 + 33, "h" 104 + 152. By the same sum
// "2024" (50, 48, 50, 52) gives 206, 208, 206, 204, the "ОРОМ" stored for user 2.
TEST_F(Users, StoredForms) {
    EXPECT_EQ(core::OldHash(""), "");
    EXPECT_EQ(core::OldHash("A"), QString(QChar(0x0457)));   // code 191: "ї"
    EXPECT_EQ(core::OldHash("1"), QString(QChar(0x041F)));   // code 207: "П"
    EXPECT_EQ(core::OldHash("Я"), "!");                      // 223 → 33
    EXPECT_EQ(core::OldHash("h"), QString(QChar(0x0098)));   // the code page's one unassigned byte
    // The same digest follows "ver2" in user 1's row, so the newer stored form is the prefix and
    // then this result.
    EXPECT_EQ(core::MD5Hash("фылк"), "1edf6ed72379f8b6180945b30be4768f");
    EXPECT_EQ(core::MD5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// The right is granted only when all six flags of the row for that user and point are non-zero and
// the user's negative_rests is non-zero too. Each refused case spoils one condition, so a check
// dropped from the function shows up under its own name.
TEST_F(Users, RightsAtAPoint) {
    folder.exec("db_gate.mdb", "INSERT INTO \"user\" (user_number, user_name, negative_rests) VALUES (20, 'к', 1);");
    // The values go in by position: user, point, then edit and approve for 00, 07 and 04 in that
    // order. A change to the table's column order would shift the meaning of every case here.
    const QString full = "INSERT INTO user_rights VALUES (20, 1, 1, 1, 1, 1, 1, 1);";
    struct Case {
        const char* name;
        QString arrange;
        int point;
        bool granted;
    } cases[] = {
        {"all six", full, 1, true},
        {"other point", full, 2, false},
        {"00edit 0", "INSERT INTO user_rights VALUES (20, 1, 0, 1, 1, 1, 1, 1);", 1, false},
        {"00approve Null", "INSERT INTO user_rights VALUES (20, 1, 1, NULL, 1, 1, 1, 1);", 1, false},
        {"07edit 0", "INSERT INTO user_rights VALUES (20, 1, 1, 1, 0, 1, 1, 1);", 1, false},
        {"07approve 0", "INSERT INTO user_rights VALUES (20, 1, 1, 1, 1, 0, 1, 1);", 1, false},
        {"04edit Null", "INSERT INTO user_rights VALUES (20, 1, 1, 1, 1, 1, NULL, 1);", 1, false},
        {"04approve 0", "INSERT INTO user_rights VALUES (20, 1, 1, 1, 1, 1, 1, 0);", 1, false},
        {"negative_rests 0", full + "UPDATE \"user\" SET negative_rests = 0 WHERE user_number = 20;", 1, false},
        {"negative_rests Null", full + "UPDATE \"user\" SET negative_rests = NULL WHERE user_number = 20;", 1,
         false},
        {"non-zero is granted", "INSERT INTO user_rights VALUES (20, 1, -1, 2, 1, 1, 1, 1);", 1, true},
    };
    for (const Case& c : cases) {
        // Cases share one database, so each begins by emptying user_rights and setting
        // negative_rests back to 1. Without the reset, the two negative_rests cases would make the
        // last one fail as well.
        folder.exec("db_gate.mdb", "DELETE FROM user_rights; UPDATE \"user\" SET negative_rests = 1;" + c.arrange);
        EXPECT_EQ(core::GetUserRightOnPoint(20, c.point), c.granted) << c.name;
    }
    // User 21 is in neither table, and a missing user counts as one without the right.
    EXPECT_FALSE(core::GetUserRightOnPoint(21, 1));
}

// Rows 1, 5 and 6 hold 1, 0 and Null for the cash access, and 99 does not exist; only the 1 gives
// access. The status has three values: 1 for an administrator, 2 for another existing user, 0 for
// no such user.
TEST_F(Users, QuestionsAboutAUser) {
    EXPECT_TRUE(core::GetAllowKassa(1));
    EXPECT_FALSE(core::GetAllowKassa(5));
    EXPECT_FALSE(core::GetAllowKassa(6));  // Null
    EXPECT_FALSE(core::GetAllowKassa(99));
    EXPECT_EQ(core::GetUserStatus(1), 1);
    EXPECT_EQ(core::GetUserStatus(2), 2);
    EXPECT_EQ(core::GetUserStatus(6), 2);  // Null
    EXPECT_EQ(core::GetUserStatus(99), 0);
    // The count takes in each row of kUsers, including the one with a Null password and both
    // spellings of the same name.
    EXPECT_EQ(core::UsersCount(), 8);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The count is held to the range of a signed 16-bit number, whose top is 32767. One row more is an
// error that is shown, reported and answered with 0, not a wrapped or clipped value.
TEST_F(Users, TooManyUsersFailAsAnOverflow) {
    // The recursion adds i + 1 while i is below 32768, so its last row is 32768 itself and the
    // table ends up one row over the limit.
    folder.exec("db_gate.mdb", "DELETE FROM \"user\";"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32768) "
                               "INSERT INTO \"user\" (user_number, user_name) SELECT i, 'u' || i FROM n;");
    dialogs.expect("Переполнение");
    EXPECT_EQ(core::UsersCount(), 0);
    EXPECT_TRUE(errorReport().contains("BrovenalFunctions: UsersCount"));
    // Taking away a single row brings the count to exactly the limit, which still has to be
    // returned as it is.
    folder.exec("db_gate.mdb", "DELETE FROM \"user\" WHERE user_number = 32768;");
    EXPECT_EQ(core::UsersCount(), 32767);
}

// An unreadable back office refuses every login and answers every question
// with nothing, each after showing and reporting why.
TEST_F(Users, AnUnreadableBackOfficeGivesNothing) {
    // This database opens normally but has no user table, so the failure comes from the query and
    // not from the connection.
    folder.createDatabase("empty.mdb", "CREATE TABLE other (x INTEGER);");
    core::MainConnection().close();
    folder.openMain("empty.mdb");
    const QString missing = "Не найдена таблица или запрос 'user'.";
    // One expected message for each of the five calls below; they are queued first because the
    // dialogs come up inside the calls.
    for (int i = 0; i < 5; ++i) dialogs.expect(missing);
    EXPECT_EQ(core::GetUserNumberFromLogPwd("фылк", "секрет-42"), 0);
    EXPECT_FALSE(core::GetUserRightOnPoint(1, 1));
    EXPECT_FALSE(core::GetAllowKassa(1));
    EXPECT_EQ(core::GetUserStatus(1), 0);
    EXPECT_EQ(core::UsersCount(), 0);
    // The report is read once after all five calls and must still hold a record from each, so a
    // later error may not overwrite an earlier one.
    const QString report = errorReport();
    for (const char* routine : {"GetUserNumberFromLogPwd", "GetUserRightOnPoint", "GetAllowKassa", "GetUserStatus",
                                "UsersCount"})
        EXPECT_TRUE(report.contains(QString("Where:\tBrovenalFunctions: ") + routine + "\r\nWhat:\t(-2147217865) " + missing))
            << routine;
    // The login's arguments must stay out of the report, which is a plain file on the workstation.
    EXPECT_FALSE(report.contains("секрет-42"));
}

// Here the table is present and one column is gone, which gives a different message and error
// number from a missing table. The login must still end in 0 and not in an accepted user.
TEST_F(Users, AMissingPasswordColumnIsShownAndReportedAndRefusesTheLogin) {
    folder.exec("db_gate.mdb", "ALTER TABLE \"user\" DROP COLUMN user_passwd;");
    dialogs.expectWith([](const Message& m) {
        // Only the start of the message and the column's name are pinned; the text around the name
        // is left open.
        EXPECT_TRUE(m.text.startsWith("Не найдено поле '") && m.text.contains("user_passwd")) << m.text.toStdString();
        EXPECT_EQ(m.icon, Icon::None);
        return Answer::OK;
    });
    EXPECT_EQ(core::GetUserNumberFromLogPwd("фылк", "фылк"), 0);
    // Confirms that the queued message was really shown; a silent refusal would also return 0.
    EXPECT_TRUE(dialogs.done());
    const QString record = folder.lastErrorRecord();
    EXPECT_TRUE(record.startsWith("Where:\tBrovenalFunctions: GetUserNumberFromLogPwd\r\nWhat:\t(-2147217900) Не найдено поле '"))
        << record.toStdString();
    EXPECT_TRUE(record.contains("user_passwd"));
}

// Null and 0 both mean that nobody holds the point. In the first case points 1 and 2 are passed
// over, point 3 gives 7, and the 9 at point 4 is not reached.
TEST_F(Users, CurrentCashierIsTheFirstNonZeroHolder) {
    struct Case {
        const char* rows;
        int cashier;
    } cases[] = {
        {"(1, NULL), (2, 0), (3, 7), (4, 9)", 7},
        {"(1, NULL), (2, 0)", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        core::LocalConnection().execute("DELETE FROM point_access");
        // An INSERT with no rows after VALUES is not valid SQL, so the last case leaves the table
        // empty.
        if (*c.rows)
            core::LocalConnection().execute(QString("INSERT INTO point_access (point_number, cashier) VALUES ") +
                                            c.rows);
        EXPECT_EQ(core::GetCurrentCashier(), c.cashier) << c.rows;
    }
}

// The rights test, over the demo back office: points 1 "Торговый зал" and 2,
// "кассир" (3) without rights, "петрова" (2) with every right.
class RightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.installShippedWorkingDb();
        folder.openLocal();
        folder.installBackOffice(readSqlFile(BROVENAL_SCHEMA_DIR "/demo_backoffice.sql"));
        folder.openMain();
        // The hook counts openings in place of showing a window. It captures the fixture, so it
        // may be called only while the fixture is alive.
        core::workstation().settingsOpener = [this] { ++settingsOpened; };
    }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    int settingsOpened = 0;
};

const QString kGoToSettings = "\r\n\r\nПерейти к настройкам сейчас?";

// The offer does not change the outcome: the check fails after No and after Yes alike. Over both
// rounds the counter reaches 1, because only Yes calls the hook.
TEST_F(RightsTest, NoPointOffersTheSettings) {
    core::LocalConnection().execute("DELETE FROM point_access");
    const QString text = "Нет ни одной торговой точки. Пожалуйста, укажите доступные торговые точки в настройках "
                         "приложения." + kGoToSettings;
    for (Answer a : {Answer::No, Answer::Yes}) {
        dialogs.expect(Message{text, "Доступ к торговым точкам", Buttons::YesNo, Icon::Critical}, a);
        EXPECT_FALSE(core::CheckUserRights(2));
    }
    EXPECT_EQ(settingsOpened, 1);
}

// Points 90 and 91 are both unknown, but a single message naming 90 is expected, so the check ends
// at the first bad point.
TEST_F(RightsTest, APointUnknownToTheBackOfficeStopsAtTheFirst) {
    core::LocalConnection().execute("INSERT INTO point_access (point_number, cashier) VALUES (90, 0), (91, 0)");
    dialogs.expect(Message{"Торговая точка с номером 90 отсутствует в текущей базе данных. Пожалуйста, удалите эту "
                           "точку в настройках приложения." + kGoToSettings,
                           "Доступ к торговым точкам", Buttons::YesNo, Icon::Critical},
                   Answer::Yes);
    EXPECT_FALSE(core::CheckUserRights(2));
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(RightsTest, WithoutAHookTheOfferSaysTheSettingsCannotOpen) {
    core::workstation().settingsOpener = {};
    core::LocalConnection().execute("DELETE FROM point_access");
    // The offer's text is pinned by the tests above, so this step only answers Yes to bring up the
    // second message.
    dialogs.expectWith([](const Message&) { return Answer::Yes; });
    dialogs.expect(Message{"Окно настроек пока недоступно.", "", Buttons::OK, Icon::None}, Answer::OK);
    EXPECT_FALSE(core::CheckUserRights(2));
}

// User 2 passes without a dialog. User 3 gets the whole list of four rights whichever of them is
// lacking, and is not offered the settings, since those rights are set in the back office.
TEST_F(RightsTest, AUserWithoutARightIsRefusedWithAllFour) {
    EXPECT_TRUE(core::CheckUserRights(2));
    dialogs.expect(Message{"У пользователя \"кассир\" отсутствуют необходимые права доступа к торговой точке "
                           "\"Торговый зал\".\r\n"
                           "\r\n"
                           "Пользователю должны быть доступны: \r\n"
                           "1. Редактирование и утверждение расходной накладной.\r\n"
                           "2. Редактирование и утверждение приходного кассового ордера.\r\n"
                           "3. Переоценка товара.\r\n"
                           "4. Отгрузка товара \"в минус\".\r\n"
                           "\r\n"
                           "Эти и другие права доступа пользователю (кассиру) устанавливает администратор в "
                           "основной учетной системе. Продолжение работы возможно только после получения "
                           "вышеуказанных прав.",
                           "Права на операции", Buttons::OK, Icon::Critical},
                   Answer::OK);
    EXPECT_FALSE(core::CheckUserRights(3));
    EXPECT_EQ(settingsOpened, 0);
}

// User 3 is refused in the test above but passes once no other user is left, so it is the number
// of users that switches the rights test off.
TEST_F(RightsTest, ASingleBackOfficeUserSkipsTheRights) {
    folder.exec("db_gate.mdb", "DELETE FROM \"user\" WHERE user_number <> 3;");
    EXPECT_TRUE(core::CheckUserRights(3));
    // ...but the points must still be known.
    core::LocalConnection().execute("INSERT INTO point_access (point_number, cashier) VALUES (90, 0)");
    dialogs.expectWith([](const Message&) { return Answer::No; });
    EXPECT_FALSE(core::CheckUserRights(3));
}

// The error is recorded under Form1 and not under BrovenalFunctions as for the other user
// routines. The text shown speaks of a closed object, although the cause is the dropped table.
TEST_F(RightsTest, AnErrorIsReportedAsTheCashierWindows) {
    core::LocalConnection().execute("DROP TABLE point_access");
    dialogs.expect("Операция не допускается, если объект закрыт.");
    EXPECT_FALSE(core::CheckUserRights(2));
    EXPECT_TRUE(folder.errorReport().contains("Form1: CheckUserRights"));
}

}  // namespace
