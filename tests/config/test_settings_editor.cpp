// The administrator login and the settings window's logic: the values it
// shows, Save's checks in their order, the restart question, the connection
// change and the close.
#include "config/about.h"
#include "config/settingseditor.h"
#include "config/settingslogin.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "fixtures/shop_folder.h"
#include "platform/db/recordset.h"
#include "platform/text/textfile.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace testsupport;
using config::SaveOutcome;
using config::SettingsEditor;
using config::SettingsForm;
using core::LocalConnection;

namespace {

const QString kRestart = QStringLiteral(
    "Данные успешно сохранены. Однако для дальнейшей корректной работы приложения требуется его перезагрузка. "
    "Завершить приложение сейчас?");
const QString kNoPoints =
    QStringLiteral("Невозможно сохранить данные - добавьте доступ хотя бы к одной торговой точке.");
const QString kBadReceiver = QStringLiteral(
    "Невозможно сохранить ID получателя товара по умолчанию. Проверьте значение указанного параметра.");
const QString kBadArticl = QStringLiteral("Невозможно сохранить ID статьи. Проверьте значение указанного параметра.");
const QString kBadFolder = QStringLiteral(
    "Ошибка в имени каталога выгрузки файлов GRR - такой каталог не существует. Сохранение параметра невозможно.");

// The column name is put into the text because a placeholder can stand for a value but not for a
// column. Callers that use toInt() get 0 for Null as well as for 0.
QVariant stored(const char* column) {
    platform::db::Recordset rs;
    rs.open(QStringLiteral("select %1 from settings").arg(QLatin1String(column)), LocalConnection());
    return rs.value(0);
}

// Each test starts with a stored output folder that exists, as Save turns down a missing one. The
// usual course is open(), edits to the returned form, then Save(f); the editor does not see the
// edits before that call.
class SettingsWindow : public ShopFolder {
protected:
    void SetUp() override {
        ShopFolder::SetUp();
        QDir(folder->path()).mkdir("grr");
        // The trailing separator is part of the stored value, and a later test expects it
        // unchanged after Save.
        grr = folder->path("grr") + QDir::separator();
        LocalConnection().execute("update settings set path_to_output=?", {grr});
    }
    SettingsForm open() {
        editor = std::make_unique<SettingsEditor>();
        return editor->RestoreSettings();
    }
    std::unique_ptr<SettingsEditor> editor;
    QString grr;
};

// Stands outside the fixture, as the login is tested with the back office alone and no local
// database. A right password without administrator rights gives another result and box than a
// wrong login, while an unknown name and a wrong password share one box. The letter case of the
// name does not matter.
TEST(AdminLogin, OnlyAnAdministratorPasses) {
    ProgramFolder folder;
    folder.installBackOffice(readSqlFile(BROVENAL_SCHEMA_DIR "/demo_backoffice.sql"));
    folder.openMain();
    const Message wrong{"Неверный логин или пароль - повторите ввод.\r\n\r\nИспользуйте логин и пароль "
                        "администратора учетной системы.",
                        "Login", Buttons::OK, Icon::Exclamation};
    const Message refused{"Доступ к настройкам приложения ограничен администратором учетной системы. Пожалуйста, "
                          "обратитесь к администратору.",
                          "Доступ к настройкам", Buttons::OK, Icon::Exclamation};
    struct {
        const char* name;
        const char* password;
        config::AdminLogin want;
        const Message* box;
    } cases[] = {
        {"фылк", "фылк", config::AdminLogin::Administrator, nullptr},
        {"ФЫЛК", "фылк", config::AdminLogin::Administrator, nullptr},
        {"петрова", "2024", config::AdminLogin::NotAdministrator, &refused},
        {"контролер", "5555", config::AdminLogin::NotAdministrator, &refused},
        {"фылк", "фыл", config::AdminLogin::Wrong, &wrong},
        {"никто", "фылк", config::AdminLogin::Wrong, &wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no unused answer is left over for the next.
        ScriptedDialogs dialogs;
        // The flag is shared state that an earlier success leaves set; without this reset a
        // refused login would seem to have passed.
        core::form1State().LoginSettingsSucceeded = false;
        if (c.box) dialogs.expect(*c.box, Answer::OK);
        EXPECT_EQ(config::CheckAdministratorLogin(c.name, c.password), c.want);
        EXPECT_EQ(core::form1State().LoginSettingsSucceeded, c.want == config::AdminLogin::Administrator);
        EXPECT_TRUE(dialogs.done());
    }
}

TEST_F(SettingsWindow, ShowsTheStoredSettings) {
    LocalConnection().execute(
        "update settings set path_to_database='Provider=SQLOLEDB.1;Password=\"a;b\";User ID=sa;Data Source=s', "
        "print_slips=1, slip_width=1, margin_left=120, fp_enable=1, fp_type=1, fp_com=3, allow_delete=0, "
        "conf_delete=1, allow_minus=1");
    const SettingsForm f = open();
    // The stored password has a ; inside its quotes. Masking must cover the whole quoted value, as
    // stopping at the first ; would leave its second half in view.
    EXPECT_EQ(f.MyBasePath, "Provider=SQLOLEDB.1;Password=***;User ID=sa;Data Source=s");
    EXPECT_EQ(f.point2.toInt(), 10);
    EXPECT_EQ(f.articl.toInt(), 1);
    EXPECT_EQ(f.path_grr, grr);
    EXPECT_EQ(f.TextShopName, "Магазин «Колосок»");
    EXPECT_EQ(f.TextShopAddress, "г. Киев, ул. Садовая, 12");
    EXPECT_EQ(f.CheckSlip, 1);
    EXPECT_EQ(f.ComboWidthSlip, 1);
    EXPECT_EQ(f.txtLeftMargin, "120");
    EXPECT_EQ(f.CheckFP, 1);
    // fp_type and fp_com are stored counting from 1 and shown counting from 0, so port 3 appears
    // as 2. slip_width is stored as the index itself.
    EXPECT_EQ(f.cmbFiscModel, 0);
    EXPECT_EQ(f.cmbCOM, 2);
    EXPECT_EQ(f.CheckAllowDel, 0);
    EXPECT_EQ(f.CheckCD, 1);
    EXPECT_EQ(f.chkMinus, 1);
}

TEST_F(SettingsWindow, OutOfRangeListsSelectNothingAndSaveTheEmptySelection) {
    LocalConnection().execute("update settings set slip_width=7, fp_type=5, fp_com=0");
    const SettingsForm f = open();
    EXPECT_EQ(f.ComboWidthSlip, -1);
    EXPECT_EQ(f.cmbFiscModel, -1);
    EXPECT_EQ(f.cmbCOM, -1);
    // The shift runs backwards on saving: an empty selection, -1, becomes 0 for fp_type and
    // fp_com, while slip_width has no shift and is stored as -1.
    EXPECT_EQ(editor->Save(f), SaveOutcome::Close);
    EXPECT_EQ(stored("slip_width").toInt(), -1);
    EXPECT_EQ(stored("fp_type").toInt(), 0);
    EXPECT_EQ(stored("fp_com").toInt(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SettingsWindow, SaveChecksInOrder) {
    const Message critical{"", "", Buttons::OK, Icon::Critical};
    // The field point2After tells how far Save came. With no point listed the new receiver 11 is
    // not stored, so that check comes before the receiver; with the unknown article 77 it is, so
    // the receiver is written before the article is tested.
    struct Case {
        const char* what;
        std::function<void(SettingsForm&)> arrange;
        QString box;
        Icon icon;
        int point2After;  // the stored receiver after the refusal
    } cases[] = {
        {"no point listed", [](SettingsForm& f) {
             f.point2 = 11;
             // Runs after open(), so Save has to look at the table as it is now and not as it was
             // when the form was filled.
             LocalConnection().execute("delete from point_access");
         }, kNoPoints, Icon::None, 10},
        {"unknown receiver", [](SettingsForm& f) { f.point2 = 999; }, kBadReceiver, Icon::Critical, 10},
        {"empty receiver", [](SettingsForm& f) { f.point2 = QString("  "); }, kBadReceiver, Icon::Critical, 10},
        // A receiver checked before a failing article stays stored.
        {"unknown article", [](SettingsForm& f) {
             f.point2 = 11;
             f.articl = 77;
         }, kBadArticl, Icon::Critical, 11},
        {"missing folder", [this](SettingsForm& f) { f.path_grr = folder->path("nowhere"); }, kBadFolder,
         Icon::Critical, 10},
        {"empty folder", [](SettingsForm& f) { f.path_grr = "  "; }, kBadFolder, Icon::Critical, 10},
        {"a file, not a folder", [this](SettingsForm& f) {
             QFile file(folder->path("grr.txt"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             f.path_grr = folder->path("grr.txt");
         }, kBadFolder, Icon::Critical, 10},
        {"listed point unknown", [](SettingsForm&) {
             LocalConnection().execute("insert into point_access (point_number) values (77)");
         }, "Торговая точка с номером 77 отсутствует в текущей базе данных. Пожалуйста, удалите эту точку из "
            "списка доступных.", Icon::Exclamation, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases leave traces: one stores receiver 11, others empty or extend the list of
        // points. The tables are put back so that each case is refused for its own reason.
        LocalConnection().execute("update settings set point2_number=10, articl_number=1, name_my_firm='old'");
        LocalConnection().execute("delete from point_access");
        LocalConnection().execute("insert into point_access values (1, 1, 0, 0, 0)");
        SettingsForm f = open();
        // A valid edit made in each case: "old" in the table afterwards shows that the refused
        // Save did not store the shop's name, even where it stored the receiver.
        f.TextShopName = "new";
        c.arrange(f);
        dialogs.expect(Message{c.box, "", Buttons::OK, c.icon}, Answer::OK);
        EXPECT_EQ(editor->Save(f), SaveOutcome::Stay);
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(stored("name_my_firm").toString(), "old");
        EXPECT_EQ(stored("point2_number").toInt(), c.point2After);
    }
}

TEST_F(SettingsWindow, UnchangedReceiverAndArticleCloseWithoutAQuestion) {
    // A closed counterparty is not in the combo's list, yet stays as stored.
    LocalConnection().execute("update settings set point2_number=15");
    SettingsForm f = open();
    f.TextShopName = "  Новое имя  ";
    f.CheckAllowDel = 0;
    f.CheckFP = 1;
    f.cmbCOM = 4;
    f.txtLeftMargin = "40";
    // Starts as true, so that false afterwards proves the subscriber was called with the state of
    // CheckAllowDel.
    bool btnClear = true;
    core::form1State().btnClearEnabled.subscribe([&](bool on) { btnClear = on; });
    EXPECT_EQ(editor->Save(f), SaveOutcome::Close);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(btnClear);
    EXPECT_EQ(stored("point2_number").toInt(), 15);
    EXPECT_EQ(stored("name_my_firm").toString(), "Новое имя");
    EXPECT_EQ(stored("allow_delete").toInt(), 0);
    EXPECT_EQ(stored("fp_enable").toInt(), 1);
    EXPECT_EQ(stored("fp_com").toInt(), 5);
    EXPECT_EQ(stored("margin_left").toInt(), 40);
    EXPECT_EQ(stored("path_to_output").toString(), grr);
}

TEST_F(SettingsWindow, AChangedReceiverAsksForTheRestart) {
    const Message restart{kRestart, "", Buttons::YesNo, Icon::Exclamation};
    // A Null receiver counts as changed.
    LocalConnection().execute("update settings set point2_number=NULL");
    SettingsForm f = open();
    f.point2 = 11;
    // The receiver is stored in spite of the No, which merely keeps the window open and the
    // program running.
    dialogs.expect(restart, Answer::No);
    EXPECT_EQ(editor->Save(f), SaveOutcome::Stay);
    EXPECT_EQ(stored("point2_number").toInt(), 11);

    // The flag lives for one run: the next Save closes without asking.
    EXPECT_EQ(editor->Save(f), SaveOutcome::Close);
    EXPECT_TRUE(dialogs.done());

    f.articl = 2;
    dialogs.expect(restart, Answer::Yes);
    // The end of the program arrives here as an exception, so the test can go on and see that the
    // article was stored before it.
    EXPECT_THROW(editor->Save(f), platform::ui::ProgramEnded);
    EXPECT_EQ(stored("articl_number").toInt(), 2);
}

TEST_F(SettingsWindow, AStoppedSaveLeavesItsValuesForTheNextStore) {
    LocalConnection().execute("insert into point_access (point_number) values (77)");
    SettingsForm f = open();
    f.TextShopName = "Новое";
    // Lets the box about the unknown point 77 be answered without a script. That box stops the
    // Save, and the new name is then held in the editor but not in the table.
    dialogs.lenient = true;
    EXPECT_EQ(editor->Save(f), SaveOutcome::Stay);
    EXPECT_EQ(stored("name_my_firm").toString(), "Магазин «Колосок»");
    // Cancel stores nothing.
    editor->Unload();
    EXPECT_EQ(stored("name_my_firm").toString(), "Магазин «Колосок»");
    // A confirmed connection change stores them with the string.
    dialogs.lenient = false;
    dialogs.expect(Message{SettingsEditor::ConnectionChangeQuestion(), "Смена подключения к БД", Buttons::YesNo,
                           Icon::Exclamation},
                   Answer::Yes);
    // Neither the refused Save nor Unload clears what the editor holds, so the new name reaches
    // the table here.
    EXPECT_THROW(editor->ChangeConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=other.mdb"),
                 platform::ui::ProgramEnded);
    EXPECT_EQ(stored("name_my_firm").toString(), "Новое");
}

TEST_F(SettingsWindow, ConnectionChange) {
    // A cashier other than 0 is set first, as otherwise the count at the end could be 0 without
    // the change having cleared anything.
    LocalConnection().execute("update point_access set cashier=3");
    open();
    const QString current = core::MainConnection().connectionString();
    // The same string up to blanks and one trailing ";" asks nothing.
    editor->ChangeConnection("  " + current + "; ");
    editor->ChangeConnection(current);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    const Message question{SettingsEditor::ConnectionChangeQuestion(), "Смена подключения к БД", Buttons::YesNo,
                           Icon::Exclamation};
    // The outer blanks matter: the comparison with the current string ignores them, yet the new
    // string is stored with them, so a trimmed copy would fail the check below.
    const QString edited = " Provider=Microsoft.Jet.OLEDB.4.0;Data Source=other.mdb;Password=x ";
    dialogs.expect(question, Answer::No);
    editor->ChangeConnection(edited);
    EXPECT_NE(stored("path_to_database").toString(), edited);

    dialogs.expect(question, Answer::Yes);
    EXPECT_THROW(editor->ChangeConnection(edited), platform::ui::ProgramEnded);
    EXPECT_EQ(stored("path_to_database").toString(), edited);  // as the dialog left it
    platform::db::Recordset rs;
    rs.open("select count(*) from point_access where cashier<>0", LocalConnection());
    EXPECT_EQ(rs.value(0).toInt(), 0);
    // Compares the opening of the question and leaves its ending open.
    EXPECT_TRUE(SettingsEditor::ConnectionChangeQuestion().startsWith(
        "Внимание! Строка подключения к БД была изменена. Необходима перезагрузка приложения.\r\n\r\nНовое "
        "подключение требует изменения таких параметров, как \"Список доступных торговых точек\", \"Получатель "
        "товара по умолчанию\", \"Статья\", при этом текущие значения будут удалены.\r\n\r\n"));
}

TEST_F(SettingsWindow, ClosingWritesTheJournalAndEndsOnlyTheSettingsOnlyMode) {
    // The clock is held at 09:05:07 so that the journal line can be compared to the second. The
    // user is set by hand below because no login runs here.
    ClockScope clock(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    open();
    editor->LoginSetSucceedUser = "Фылк";
    editor->WriteLoadJournal();
    editor->Unload();
    core::form1State().OnlyAdministration = true;
    // Unload writes its exit line before it ends the program: the count of 2 below covers the
    // quiet first call and this one that throws.
    EXPECT_THROW(editor->Unload(), platform::ui::ProgramEnded);
    QDir jrn(folder->path("jrn"));
    const QStringList files = jrn.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString text = platform::text::readLines(folder->path("jrn/" + files[0])).join('\n');
    EXPECT_TRUE(text.contains("09:05:07;;Вход в настройки приложения;Фылк;")) << text.toStdString();
    EXPECT_EQ(text.count("Выход из настроек приложения"), 2);
}

TEST(About, VersionLineOfTheBuild) {
    // Pins the form, three numbers split by dots with nothing after them, and not the values, so a
    // new version number does not break the test.
    EXPECT_TRUE(QRegularExpression("^Версия \\d+\\.\\d+\\.\\d+$").match(config::VersionLine()).hasMatch());
}

}  // namespace
