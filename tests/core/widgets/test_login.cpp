// The cashier login window, driven through its controls.
#include "core/widgets/frmlogin.h"
#include "core/widgets/frmconnection.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/text/textfile.h"
#include "support/scripted_dialogs.h"
#include "support/widgets/fixed_window.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using core::frmLogin;

namespace {

// Key events that carry their text: keyClicks cannot type Cyrillic.
void typeInto(QWidget* w, const QString& text) {
    // Each character goes as a press and a release with the text attached and no real key code,
    // because the edit field inserts the event's text. sendEvent delivers at once and does not
    // take ownership, so the events can live on the stack.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The same message serves for a wrong password and for a back office that cannot be read, so it
// does not tell the cashier which part was wrong.
const Message kWrong{"Неверный логин или пароль - повторите ввод.", "Аутентификация кассира", Buttons::OK,
                     Icon::None};

class Login : public ::testing::Test {
protected:
    // Only the back office is needed: the login reads users from the main connection, and these
    // tests open no local one.
    void SetUp() override {
        folder.installBackOffice(readSqlFile(BROVENAL_SCHEMA_DIR "/demo_backoffice.sql"));
        folder.openMain();
    }
    // A shown window, as the modal run would show it.
    void open() {
        // The new window is built before the old one is deleted, so a test may call this again to
        // get a fresh window in the same process state.
        w = std::make_unique<frmLogin>();
        w->show();
    }
    // Needs open() first, since w is null until then. It types into whatever the fields already
    // hold and does not clear them.
    void logIn(const QString& name, const QString& password) {
        typeInto(w->txtUserName, name);
        typeInto(w->txtPassword, password);
        QTest::mouseClick(w->cmdOK, Qt::LeftButton);
    }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmLogin> w;
};

TEST_F(Login, ControlsAndPlaces) {
    open();
    EXPECT_EQ(w->windowTitle(), "Аутентификация кассира");
    const struct {
        const char* name;
        const char* caption;
        QRect place;  // twips / 15, rounded
    } controls[] = {
        {"lblLabels(0)", "Имя пользователя:", {8, 12, 104, 18}},
        {"txtUserName", "", {116, 9, 127, 23}},
        {"lblLabels(1)", "Пароль:", {7, 40, 104, 18}},
        {"txtPassword", "", {116, 35, 127, 23}},
        {"Label1", "Помощь", {188, 64, 49, 17}},
    };
    for (const auto& c : controls) {
        // Controls are looked up by object name, including the indexed "lblLabels(0)", so renaming
        // an object breaks this test even if the window looks the same.
        auto* widget = w->findChild<QWidget*>(c.name);
        // Stops the test here, as the lines below use the pointer.
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.place) << c.name;
        // The cast gives null for the two edit fields, so their blank captions in the table are
        // not compared with anything.
        if (auto* l = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(l->text(), c.caption);
            // The whole caption shows in its place.
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << c.name;
        }
    }
    EXPECT_EQ(w->findChild<QPushButton*>("cmdOK")->text(), "OK");
    EXPECT_EQ(w->findChild<QPushButton*>("cmdCancel")->text(), "Отмена");
    EXPECT_TRUE(w->cmdOK->isDefault());
    EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
    typeInto(w->txtPassword, "фылк");
    // Four characters typed, four stars shown: the field hides the text but not its length.
    EXPECT_EQ(w->txtPassword->displayText(), "****");
    EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(w->Label1->font().underline());
    // The face the captions were fitted in, installed by scripts/install-deps.sh.
    EXPECT_EQ(QFontInfo(w->font()).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(w->Label1->cursor().shape(), Qt::WhatsThisCursor);
}

// The help link only for the test back office, spelt exactly "db_gate.mdb".
// A window manager shows both as fixed dialogs: close box only.
TEST_F(Login, TheLoginAndTheConnectionNoticeAreFixedDialogs) {
    open();
    expectFixedWindow(*w);
    core::frmConnection notice;
    expectFixedWindow(notice);
}

// The link needs a row of its own: with it the window is 10 pixels taller and the buttons sit 7
// lower. At 15 twips to a pixel, 1785 gives 119 and 1635 gives 109; 1240 gives 82.67, rounded to
// 83, and 1140 gives 76. The second case differs only in letter case and must get no link.
TEST_F(Login, HelpLinkForTheTestBackOffice) {
    const struct {
        const char* file;
        bool link;
        int height;     // 1635 or 1785 twips
        int buttonsTop; // 1140 or 1240 twips
    } cases[] = {
        {"db_gate.mdb", true, 119, 83},
        {"DB_GATE.MDB", false, 109, 76},
        {"office.mdb", false, 109, 76},
    };
    for (const auto& c : cases) {
        // SetUp has already made db_gate.mdb. The check also covers a file system that ignores
        // case, where DB_GATE.MDB is that same file.
        if (!QFile::exists(folder.path(c.file))) folder.installBackOffice({}, c.file);
        // The connection still holds the previous file, so it is closed before the next one is
        // opened; the new window then sees the new name.
        core::MainConnection().close();
        folder.openMain(c.file);
        open();
        EXPECT_EQ(w->Label1->isVisible(), c.link) << c.file;
        EXPECT_EQ(w->size(), QSize(250, c.height)) << c.file;
        EXPECT_EQ(w->cmdOK->geometry(), QRect(33, c.buttonsTop, 76, 25)) << c.file;
        EXPECT_EQ(w->cmdCancel->geometry(), QRect(140, c.buttonsTop, 76, 25)) << c.file;
    }
}

TEST_F(Login, HelpText) {
    // The folder's back office is db_gate.mdb, so the link is visible and can be clicked.
    open();
    dialogs.expect(Message{"Введите логин и пароль кассира из учетной системы.\r\n"
                           "Кассиру должны быть доступны: \r\n"
                           "1. Редактирование и утверждение расходной накладной.\r\n"
                           "2. Редактирование и утверждение приходного кассового ордера.\r\n"
                           "3. Переоценка товара.\r\n"
                           "4. Отгрузка товара \"в минус\".\r\n"
                           "\r\n"
                           "Пользователю с правом доступа к итогам по кассе разрешен доступ к кассе(ам) - внос и "
                           "вынос средств, печать X- и Z-отчетов.\r\n"
                           "\r\n"
                           "Эти и другие права доступа пользователю (кассиру) устанавливает администратор в "
                           "основной учетной системе.\r\n"
                           "\r\n"
                           "В тестовой базе данных имя пользователя - фылк, пароль - фылк (маленькими буквами, все "
                           "буквы кириллические)",
                           "Помощь", Buttons::OK, Icon::Information},
                   Answer::OK);
    QTest::mouseClick(w->Label1, Qt::LeftButton);
}

// One login sets the flag in two separate states, and both have to agree. The name is typed in
// capitals, as its case does not count, but the password is typed as stored.
TEST_F(Login, SuccessSetsBothFrontEnds) {
    open();
    logIn("ФЫЛК", "фылк");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(core::form1State().LoginSucceeded);
    EXPECT_TRUE(core::deskTopState().LoginSucceeded);
    EXPECT_EQ(core::form1State().UserNumber, 1);
}

TEST_F(Login, WrongPasswordSelectsItAndStaysOpen) {
    open();
    dialogs.expect(kWrong, Answer::OK);
    logIn("петрова", "2025");
    EXPECT_TRUE(w->isVisible());
    // A result of 0 is also what a cancelled dialog has, so it is the visibility check above that
    // proves the window stayed open.
    EXPECT_EQ(w->result(), 0);
    // focusWidget gives the child that would have the focus, so this holds even when the test's
    // window is not the active one.
    EXPECT_EQ(w->focusWidget(), w->txtPassword);
    EXPECT_EQ(w->txtPassword->selectionStart(), 0);
    // The selection covers all four characters of "2025". Were it not replaced by the retry, the
    // field would hold "20252024" and the second login would fail.
    EXPECT_EQ(w->txtPassword->selectionLength(), 4);
    EXPECT_FALSE(core::form1State().LoginSucceeded);
    // Typing over the selection replaces it: a retry.
    typeInto(w->txtPassword, "2024");
    // Return in the password field works through the default button, so it takes the same path as
    // a click on OK.
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(core::form1State().UserNumber, 2);
}

// Each opening starts afresh; Cancel and Esc undo an earlier success, the user number stays.
TEST_F(Login, CancelAfterAnEarlierSuccess) {
    // The plus signs turn the two lambdas into plain function pointers; without them they would be
    // of different types and could not share one list.
    for (auto cancel : {+[](frmLogin& f) { QTest::mouseClick(f.cmdCancel, Qt::LeftButton); },
                        +[](frmLogin& f) { QTest::keyClick(f.txtUserName, Qt::Key_Escape); }}) {
        open();
        logIn("петрова", "2024");
        // An earlier success has to be in place, or the false flags below would prove nothing.
        ASSERT_TRUE(core::deskTopState().LoginSucceeded);
        open();
        // The flags are already false once the window has been opened again, before anything is
        // cancelled.
        EXPECT_FALSE(core::form1State().LoginSucceeded);
        EXPECT_FALSE(core::deskTopState().LoginSucceeded);
        cancel(*w);
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_FALSE(core::form1State().LoginSucceeded);
        EXPECT_FALSE(core::deskTopState().LoginSucceeded);
        // The number from the earlier login is still there after a cancel, so code that reads
        // UserNumber has to look at LoginSucceeded first.
        EXPECT_EQ(core::form1State().UserNumber, 2);
    }
}

TEST_F(Login, CloseBoxLeavesTheFlagsFalse) {
    // A recognisable number is set beforehand, to show that closing the window neither clears nor
    // changes it.
    core::form1State().UserNumber = 4;
    open();
    w->close();
    EXPECT_FALSE(core::form1State().LoginSucceeded);
    EXPECT_FALSE(core::deskTopState().LoginSucceeded);
    EXPECT_EQ(core::form1State().UserNumber, 4);
}

// The routine's own error first, then the wrong-login message; the password goes nowhere.
TEST_F(Login, AnUnreadableBackOfficeRefuses) {
    // The table goes while the main connection stays open, so the failure appears only when the
    // login runs its query.
    folder.createDatabase("db_gate.mdb", "DROP TABLE \"user\";");
    open();
    // The order matters: the check shows its own error and returns 0, and only then does the
    // window treat that 0 as a wrong login.
    dialogs.expect("Не найдена таблица или запрос 'user'.").expect(kWrong, Answer::OK);
    logIn("фылк", "секрет-42");
    EXPECT_TRUE(w->isVisible());
    const QString report = folder.errorReport();
    EXPECT_TRUE(report.contains("BrovenalFunctions: GetUserNumberFromLogPwd"));
    EXPECT_FALSE(report.contains("секрет-42"));
}

}  // namespace
