// The configuration windows driven through their controls: the
// administrator login, the settings window with its points list and picker,
// the key map window and the about box.
#include "config/widgets/frmabout.h"
#include "config/widgets/frmkeyboard.h"
#include "config/widgets/frmsettings.h"
#include "config/widgets/frmsettingslogin.h"
#include "config/widgets/frmsettingspoint.h"
#include "core/context.h"
#include "core/frontstate.h"
#include "core/opensettings.h"
#include "core/program.h"
#include "core/startup.h"
#include "fixtures/shop_folder.h"
#include "platform/keys/virtualkeys.h"
#include "support/scripted_dialogs.h"
#include "support/widgets/fixed_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using core::LocalConnection;

namespace {

// The name the shop's goods give to barcode 4821011000010, which KeyMapWindow binds to Q; it is
// expected as that button's tool tip.
const QString kJuice = QStringLiteral("Сок яблочный «Садочок» 0,2 л");

// Key events that carry their text: keyClicks cannot type Cyrillic.
void typeInto(QWidget* w, const QString& text) {
    // Only the press is sent, with Key_unknown, so the text in the event alone decides what the
    // field inserts. sendEvent delivers at once, so the field already holds the text when this
    // returns.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Reads one column of the first settings row straight from the local database, so a check sees
// what was saved and not what a control shows. The column name becomes part of the SQL, as a name
// cannot be bound as a parameter; pass literals only.
QVariant stored(const char* column) {
    platform::db::Recordset rs;
    rs.open(QStringLiteral("select %1 from settings").arg(QLatin1String(column)), LocalConnection());
    return rs.value(0);
}

// Flattens the first three columns into one string, cells joined by "|" and rows by a space, as in
// "1|Торговый зал|Да 2|Кафе «Колосок»|Нет". Each of these cells must have an item, because item()
// returns null for a cell that was never set.
QString gridRows(QTableWidget* g) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->item(r, 0)->text() + '|' + g->item(r, 1)->text() + '|' + g->item(r, 2)->text();
    return out.join(' ');
}

// Where to put the pictures of the windows, when asked for.
QString shotFolder() { return qEnvironmentVariable("BROVENAL_SHOTS"); }
// Does nothing unless BROVENAL_SHOTS names a folder, so ordinary runs write no pictures. The
// folder must exist already: save() creates none, and its result is not checked.
void shoot(QWidget& w, const QString& name) {
    if (shotFolder().isEmpty()) return;
    w.grab().save(shotFolder() + '/' + name + ".png");
}

// Adds to the shop folder an existing output folder that the settings row points to. The tests
// build the real windows on that data, script the answers to the dialogs and then read the
// controls or the database.
class ConfigWindows : public ShopFolder {
protected:
    void SetUp() override {
        ShopFolder::SetUp();
        QDir(folder->path()).mkdir("grr");
        // The base SetUp must have run, since this updates its local database. The path ends in
        // the separator, the same form the folder button gives to a choice.
        LocalConnection().execute("update settings set path_to_output=?", {folder->path("grr") + QDir::separator()});
    }
};

// --- The login ---

TEST_F(ConfigWindows, LoginAdministratorNonAdministratorAndWrongPassword) {
    // Three attempts in one window: a valid user without the right, a wrong password, then the
    // administrator. The two refusals have different texts, and both must leave the window open
    // for the next try.
    config::frmSettingsLogin w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Аутентификация администратора");
    EXPECT_EQ(w.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w.cmdOK->isDefault());

    typeInto(w.txtUserName, "петрова");
    typeInto(w.txtPassword, "2024");
    // The answer is scripted before the click because the message comes up while the click is
    // still being handled.
    dialogs.expect(Message{"Доступ к настройкам приложения ограничен администратором учетной системы. Пожалуйста, "
                           "обратитесь к администратору.",
                           "Доступ к настройкам", Buttons::OK, Icon::Exclamation},
                   Answer::OK);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // The focus returns to the password with its text selected, so the next key typed replaces
    // "2024" instead of adding to it.
    EXPECT_EQ(w.focusWidget(), w.txtPassword);
    EXPECT_EQ(w.txtPassword->selectedText(), "2024");  // ready to be typed over

    w.txtUserName->setText("фылк");
    w.txtPassword->setText("неверно");
    dialogs.expect(Message{"Неверный логин или пароль - повторите ввод.\r\n\r\nИспользуйте логин и пароль "
                           "администратора учетной системы.",
                           "Login", Buttons::OK, Icon::Exclamation},
                   Answer::OK);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.txtUserName->text(), "фылк");  // the fields stay as typed

    w.txtPassword->setText("фылк");
    // Only the password changed since the refusal, so the login name kept in the window is used
    // again. No message is scripted for this click: a successful login shows none.
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Success is recorded twice: as a flag in the shared state and as the user name in the window,
    // which the settings window is later given.
    EXPECT_TRUE(core::form1State().LoginSettingsSucceeded);
    EXPECT_EQ(w.LoginSetSucceedUser, "фылк");
}

// The same refusal has two outcomes, chosen by OnlyAdministration in the shared state: normally
// the login just closes, but in that mode cancelling ends the program, seen here as a ProgramEnded
// exception.
TEST_F(ConfigWindows, LoginCancelEndsOnlyTheSettingsOnlyMode) {
    config::frmSettingsLogin a;
    a.show();
    QTest::keyClick(&a, Qt::Key_Escape);
    EXPECT_FALSE(a.isVisible());
    // Set only after the first window has closed, so the Escape above is tested in the ordinary
    // mode.
    core::form1State().OnlyAdministration = true;
    config::frmSettingsLogin b;
    b.show();
    EXPECT_THROW(QTest::mouseClick(b.cmdCancel, Qt::LeftButton), platform::ui::ProgramEnded);
}

// Runs the whole chain from core::OpenSettings: an accepted login leads to the settings window, a
// cancelled one ends there.
TEST_F(ConfigWindows, OpenSettingsRunsTheLoginThenTheWindow) {
    config::installSettingsOpener();
    // The parameter type says which window is expected next. The callback plays the user inside it
    // and hands back the result that the caller would get from the closed dialog.
    dialogs.expectModal([](config::frmSettingsLogin& l) {
        l.txtUserName->setText("фылк");
        l.txtPassword->setText("фылк");
        l.cmdOK->click();
        return l.result();
    });
    dialogs.expectModal([](config::frmSettings& s) {
        // The name accepted by the login must reach the editor of the settings window.
        EXPECT_EQ(s.editor.LoginSetSucceedUser, "фылк");
        s.CommandSettingCancel->click();
        return s.result();
    });
    core::OpenSettings();
    EXPECT_TRUE(dialogs.done());
    // A refused login shows no settings.
    dialogs.expectModal([](config::frmSettingsLogin& l) {
        l.cmdCancel->click();
        return l.result();
    });
    core::OpenSettings();
    // The last entry is the cancelled login with no frmSettings after it. A settings window opened
    // in spite of the refusal would add a fourth name.
    EXPECT_EQ(dialogs.modalsShown, QStringList({"frmSettingsLogin", "frmSettings", "frmSettingsLogin"}));
}

// --- The settings window ---

TEST_F(ConfigWindows, SettingsFilledFromTheDemoShop) {
    // Switches on the slip and the fiscal printer so that their dependent controls start enabled,
    // and gives the margin and the port values that can be recognised in the window.
    LocalConnection().execute("update settings set print_slips=1, margin_left=120, fp_enable=1, fp_com=2");
    bool printCopy = false;
    // Subscribed before the window is made, because the window announces the value while it opens.
    // Starting from false, the variable can become true only through such a call.
    core::form1State().printCopyChkEnabled.subscribe([&](bool on) { printCopy = on; });
    config::frmSettings w("фылк");
    w.show();
    EXPECT_TRUE(printCopy);  // merely opening follows the setting
    EXPECT_EQ(w.windowTitle(), "Настройки приложения Brovenal");
    EXPECT_EQ(w.TDBComboPoint2->currentText(), "Розничный покупатель");
    EXPECT_EQ(w.TDBComboPoint2->count(), 5);  // open counterparties only, by name
    EXPECT_EQ(w.TDBComboArticl->currentText(), "Розничная продажа");
    EXPECT_EQ(w.TDBComboArticl->count(), 3);
    EXPECT_EQ(w.TextShopName->text(), "Магазин «Колосок»");
    EXPECT_EQ(w.ComboWidthSlip->currentText(), "80 мм");
    EXPECT_EQ(w.cmbCOM->currentText(), "2");
    EXPECT_EQ(w.cmbFiscModel->currentText(), "МИНИ-ФП (Украина)");
    EXPECT_EQ(w.txtLeftMargin->text(), "120");
    EXPECT_EQ(w.marginValue(), 120);
    EXPECT_TRUE(w.CheckAllowDel->isChecked());
    EXPECT_TRUE(w.CheckCD->isEnabled());
    // The third column is the fiscal flag of the point, shown as "Да" or "Нет".
    EXPECT_EQ(gridRows(w.TDBGridPointAccess), "1|Торговый зал|Да 2|Кафе «Колосок»|Нет");
    EXPECT_EQ(w.focusWidget(), w.CommandSettingCancel);
    // An empty style sheet means that the stored receiver was found in the list; an unknown one
    // colours the box pink.
    EXPECT_TRUE(w.TDBComboPoint2->styleSheet().isEmpty());
    shoot(w, "frmSettings");

    // The dependent controls follow their check boxes.
    QTest::mouseClick(w.CheckFP, Qt::LeftButton);
    // Unticking the fiscal printer takes effect at once on the copy option and the port list,
    // before anything is saved.
    EXPECT_FALSE(printCopy);
    EXPECT_FALSE(w.cmbCOM->isEnabled());
    QTest::mouseClick(w.CheckSlip, Qt::LeftButton);
    EXPECT_FALSE(w.VScrollLeftMargin->isEnabled());
    EXPECT_FALSE(w.ComboWidthSlip->isEnabled());
    QTest::mouseClick(w.CheckAllowDel, Qt::LeftButton);
    EXPECT_FALSE(w.CheckCD->isEnabled());

    // Cancel stores nothing; the duplicate receipt stays as the box left it.
    w.TextShopName->setText("Другое");
    QTest::mouseClick(w.CommandSettingCancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // After Cancel the database still has fp_enable=1, yet the announced value stays false. The
    // announcement follows the check box and is not rolled back with the other changes.
    EXPECT_FALSE(printCopy);
    EXPECT_EQ(stored("name_my_firm").toString(), "Магазин «Колосок»");
    EXPECT_EQ(stored("fp_enable").toInt(), 1);
}

// The bar runs opposite to the margin: a step that lowers the bar's value raises the number in the
// field. The field can also be typed into, and then it is not held to tens.
TEST_F(ConfigWindows, TheMarginBarMovesInTensWithinItsRange) {
    LocalConnection().execute("update settings set print_slips=1, margin_left=320");
    config::frmSettings w("фылк");
    w.show();
    QScrollBar* bar = w.VScrollLeftMargin;
    // One step from 320 gives 330, the upper limit, so the second step changes nothing.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);  // the up arrow
    EXPECT_EQ(w.txtLeftMargin->text(), "330");
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w.txtLeftMargin->text(), "330");  // its top end
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The page step is as large as the arrow step: 330 goes to 320 by the line above and to 310
    // here.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w.txtLeftMargin->text(), "310");
    // Clicking the real up arrow adds too.
    QStyleOptionSlider opt;
    // The arrow is not a widget of its own, so its place must be asked of the style. The option
    // has to describe the bar as it is now, with its range, position and steps, or the rectangle
    // may belong to another layout.
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    const QRect up = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, bar);
    // Unlike triggerAction, this goes through the mouse handling of the bar, and takes 310 back to
    // 320.
    QTest::mouseClick(bar, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(w.txtLeftMargin->text(), "320");
    w.txtLeftMargin->setText("44.6");
    // A typed fraction is rounded to the nearest whole number, 44.6 to 45; cutting it off would
    // give 44.
    EXPECT_EQ(w.marginValue(), 45);
    w.TDBComboPoint2->setFocus();
    QTest::mouseClick(w.CommandSettingSave, Qt::LeftButton);
    // The save takes the typed value, 45, though no step of the bar from 320 could reach it.
    EXPECT_EQ(stored("margin_left").toInt(), 45);
}

// A stored receiver that is not in the list must block the save, not be replaced silently. Once a
// listed one is chosen, the save goes through and asks about ending the program.
TEST_F(ConfigWindows, AnUnknownReceiverIsPinkAndRefusedUntilOneIsChosen) {
    // No counterparty in the list has the number 999, so the window opens with nothing it can
    // select.
    LocalConnection().execute("update settings set point2_number=999");
    config::frmSettings w("фылк");
    w.show();
    EXPECT_TRUE(w.TDBComboPoint2->styleSheet().contains("255, 221, 221"));
    dialogs.expect(Message{"Невозможно сохранить ID получателя товара по умолчанию. Проверьте значение указанного "
                           "параметра.",
                           "", Buttons::OK, Icon::Critical},
                   Answer::OK);
    QTest::mouseClick(w.CommandSettingSave, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // Choosing one stores it and asks for the restart; No keeps the window.
    w.TDBComboPoint2->setCurrentIndex(w.TDBComboPoint2->findText("Розничный покупатель"));
    // setCurrentIndex from code does not emit activated, which Qt keeps for a choice made by the
    // user. It is emitted by hand so that the window handles the new row as such a choice.
    Q_EMIT w.TDBComboPoint2->activated(w.TDBComboPoint2->currentIndex());
    dialogs.expect(Message{"Данные успешно сохранены. Однако для дальнейшей корректной работы приложения требуется "
                           "его перезагрузка. Завершить приложение сейчас?",
                           "", Buttons::YesNo, Icon::Exclamation},
                   Answer::No);
    QTest::mouseClick(w.CommandSettingSave, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // The value is written before the question is asked, so answering No keeps the window open but
    // does not undo the save: number 10 is stored.
    EXPECT_EQ(stored("point2_number").toInt(), 10);
}

TEST_F(ConfigWindows, TheConnectionStringIsShownMaskedAndChangedThroughTheDialog) {
    // The password holds a semicolon inside braces. Masking that stopped at the first semicolon
    // would leave "b}" on the screen; the whole braced value must become "***".
    LocalConnection().execute("update settings set path_to_database='Provider=SQLOLEDB.1;Password={a;b};Data Source=s'");
    config::frmSettings w("фылк");
    w.show();
    EXPECT_EQ(w.MyBasePath->text(), "Provider=SQLOLEDB.1;Password=***;Data Source=s");
    EXPECT_TRUE(w.MyBasePath->isReadOnly());
    // A cancelled dialog asks nothing.
    core::workstation().editConnectionString = [](QString&) { return false; };
    QTest::mouseClick(w.CommandConnString, Qt::LeftButton);
    // The new string is handed back through the reference, and true says that it was accepted.
    // Only then is the user asked to confirm the change.
    core::workstation().editConnectionString = [](QString& s) {
        s = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=new.mdb";
        return true;
    };
    dialogs.expect(Message{config::SettingsEditor::ConnectionChangeQuestion(), "Смена подключения к БД",
                           Buttons::YesNo, Icon::Exclamation},
                   Answer::No);
    QTest::mouseClick(w.CommandConnString, Qt::LeftButton);
    // Confirms that the question did come up for the accepted string.
    EXPECT_TRUE(dialogs.done());
}

// The picker is replaced by a function, so each click gets a known answer: nothing, a folder
// without the final separator, and one that already has it.
TEST_F(ConfigWindows, TheFolderButtonEndsTheChoiceWithTheSeparator) {
    config::frmSettings w("фылк");
    w.show();
    const QString before = w.path_grr->text();
    core::workstation().folderPicker = [](QWidget*, const QString& title) -> std::optional<QString> {
        EXPECT_EQ(title, "Каталог файлов .GRR");
        return std::nullopt;
    };
    // The last choice lives in shared state, so it is emptied to keep an earlier one from
    // affecting this click.
    core::workstation().lastFolderChoice.clear();
    QTest::mouseClick(w.CommandGRR, Qt::LeftButton);
    EXPECT_EQ(w.path_grr->text(), before);  // nothing chosen
    core::workstation().folderPicker = [](QWidget*, const QString&) -> std::optional<QString> { return "/srv/grr"; };
    QTest::mouseClick(w.CommandGRR, Qt::LeftButton);
    // The separator is added to "/srv/grr" but not doubled for "/srv/out/", so a file name can be
    // appended directly to the path.
    EXPECT_EQ(w.path_grr->text(), "/srv/grr" + QString(QDir::separator()));
    core::workstation().folderPicker = [](QWidget*, const QString&) -> std::optional<QString> { return "/srv/out/"; };
    QTest::mouseClick(w.CommandGRR, Qt::LeftButton);
    EXPECT_EQ(w.path_grr->text(), "/srv/out/");
}

// --- Points served ---

// Opens what the desktop would open, and notes it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Qt finds this handler by the name "open" given to setUrlHandler, so it must stay a slot and
    // keep that name. Q_OBJECT in a source file also needs the moc include at the end.
    void open(const QUrl& url) { opened << url; }
};

TEST_F(ConfigWindows, TheHelpButtonAndF1OpenTheHelpFile) {
    const QString help = folder->path("rivudevaruri.chm");
    // Creates an empty file, so the help path names something that exists; the temporary QFile
    // closes it again at the end of the statement.
    QFile(help).open(QIODevice::WriteOnly);
    core::setAppHelpFile(help);
    UrlCatcher catcher;
    // From here on file URLs go to the catcher and no viewer is started. The setting holds for the
    // whole process and is undone below, once the window's block has ended.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    {
        config::frmSettings w("фылк");
        w.show();
        w.cmdHelp->click();
        QTest::keyClick(&w, Qt::Key_F1);
    }
    QDesktopServices::unsetUrlHandler("file");
    core::setAppHelpFile({});
    // One entry from the button and one from F1, both for the same file.
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl::fromLocalFile(help), QUrl::fromLocalFile(help)}));
}

// Takes one list through adding, cancelling, editing, a declined and a confirmed deletion, and the
// refusal to delete the last point. The steps build on each other: each starts from the rows that
// the previous one left.
TEST_F(ConfigWindows, PointsAddEditAndDelete) {
    // Leaves point 1 as the only one served, so point 2 is free to be added.
    LocalConnection().execute("delete from point_access where point_number=2");
    config::frmSettings w("фылк");
    w.show();
    // Add: OK waits for a choice.
    dialogs.expectModal([](config::frmSettingsPoint& p) {
        p.show();
        EXPECT_EQ(p.windowTitle(), "Выбор торговой точки");
        EXPECT_FALSE(p.Command1->isEnabled());
        EXPECT_TRUE(p.TDBComboPoint->isEnabled());
        EXPECT_EQ(p.TDBComboPoint->count(), 2);  // the open trading points
        p.TDBComboPoint->setCurrentIndex(p.TDBComboPoint->findText("Кафе «Колосок»"));
        // As with the receiver list, activated has to be emitted by hand. It is what enables OK,
        // which stays disabled until a point is chosen.
        Q_EMIT p.TDBComboPoint->activated(p.TDBComboPoint->currentIndex());
        EXPECT_TRUE(p.Command1->isEnabled());
        p.CheckFiscal->setChecked(true);
        p.Command1->click();
        return p.result();
    });
    QTest::mouseClick(w.CommandPointNew, Qt::LeftButton);
    EXPECT_EQ(gridRows(w.TDBGridPointAccess), "1|Торговый зал|Да 2|Кафе «Колосок»|Да");

    // A cancelled picker writes nothing.
    dialogs.expectModal([](config::frmSettingsPoint& p) {
        p.show();
        p.Command2->click();
        return p.result();
    });
    QTest::mouseClick(w.CommandPointNew, Qt::LeftButton);
    EXPECT_EQ(w.TDBGridPointAccess->rowCount(), 2);

    // Edit: the row's point, fixed, with its flag; the row stays selected.
    LocalConnection().execute("update point_access set fiscal_print=NULL where point_number=2");
    // The table was changed behind the window, so the list is read again before a row is picked
    // from it.
    w.InitListPoint();
    // Rows count from zero, so row 1 is point 2, the one whose flag was just set to NULL.
    w.TDBGridPointAccess->selectRow(1);
    dialogs.expectModal([](config::frmSettingsPoint& p) {
        p.show();
        EXPECT_EQ(p.TDBComboPoint->currentText(), "Кафе «Колосок»");
        EXPECT_FALSE(p.TDBComboPoint->isEnabled());
        EXPECT_FALSE(p.CheckFiscal->isChecked());  // a Null flag reads as False
        p.CheckFiscal->setChecked(true);
        p.Command1->click();
        return p.result();
    });
    QTest::mouseClick(w.CommandPointEdit, Qt::LeftButton);
    EXPECT_EQ(gridRows(w.TDBGridPointAccess), "1|Торговый зал|Да 2|Кафе «Колосок»|Да");
    EXPECT_EQ(w.TDBGridPointAccess->currentRow(), 1);

    // No to the deletion reopens the list too: it shows the table as it stands.
    LocalConnection().execute("update point_access set fiscal_print=0 where point_number=1");
    dialogs.expect(Message{"Действительно удалить доступ к торговой точке \"Кафе «Колосок»\"?", "Удаление доступа к ТТ",
                           Buttons::YesNo, Icon::Exclamation},
                   Answer::No);
    QTest::mouseClick(w.CommandPointDelete, Qt::LeftButton);
    EXPECT_EQ(gridRows(w.TDBGridPointAccess), "1|Торговый зал|Нет 2|Кафе «Колосок»|Да");
    // The list has been refilled, so the row to delete is selected again; the question must name
    // that point.
    w.TDBGridPointAccess->selectRow(1);

    // Delete asks; the last point cannot go.
    dialogs.expect(Message{"Действительно удалить доступ к торговой точке \"Кафе «Колосок»\"?", "Удаление доступа к ТТ",
                           Buttons::YesNo, Icon::Exclamation},
                   Answer::Yes);
    QTest::mouseClick(w.CommandPointDelete, Qt::LeftButton);
    EXPECT_EQ(gridRows(w.TDBGridPointAccess), "1|Торговый зал|Нет");
    // With one row left the refusal comes straight away, without the question about deleting.
    dialogs.expect(Message{"Удаление последней точки невозможно - должен оставаться доступ хотя бы к одной торговой "
                           "точке.",
                           "", Buttons::OK, Icon::Exclamation},
                   Answer::OK);
    QTest::mouseClick(w.CommandPointDelete, Qt::LeftButton);
    EXPECT_TRUE(dialogs.done());
}

// --- The key map window ---

class KeyMapWindow : public ConfigWindows {
protected:
    void SetUp() override {
        ConfigWindows::SetUp();
        // Key code 81 is Q, which belongs to button 0. With this row the tests start from a bound
        // key beside unbound ones.
        LocalConnection().execute("insert into keyboard (Keycode, Barcode, KeyDescribe) values (81, '4821011000010', 'Q')");
    }
    // Sends a full keystroke, press and then release, directly to the widget. The scan code is the
    // native code of the physical key; with Key_unknown it is all that tells the window which key
    // was meant.
    static void release(QWidget* w, Qt::Key key, quint32 scanCode = 0) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, scanCode, 0, 0);
        QApplication::sendEvent(w, &press);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, scanCode, 0, 0);
        QApplication::sendEvent(w, &up);
    }
};

TEST_F(KeyMapWindow, ButtonsShowTheStoredMap) {
    config::frmKeyboard* w = config::ShowKeyboardWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Закрепление штрихкодов за кнопками");
    EXPECT_EQ(w->Command1[0]->toolTip(), kJuice);
    // A bound key is told apart by its font: underlined and 24 points, against 18 points for the
    // unbound button beside it.
    EXPECT_TRUE(w->Command1[0]->font().underline());
    EXPECT_EQ(w->Command1[0]->font().pointSize(), 24);
    EXPECT_EQ(w->Command1[1]->font().pointSize(), 18);
    EXPECT_EQ(w->Command1[33]->text(), "Space");
    EXPECT_GT(w->Command1[33]->width(), 4 * w->Command1[0]->width());
    EXPECT_EQ(w->focusWidget(), w->Command1[33]);
    shoot(*w, "frmKeyboard");
    // A second opening raises this one without reloading it.
    w->map.keys[5] = {"48210010", "x"};
    EXPECT_EQ(config::ShowKeyboardWindow(), w);
    EXPECT_EQ(w->map.keys[5].tag, "48210010");
    w->close();
    // Outside a running event loop a deferred deletion stays pending, so it is carried out here,
    // before the fixture goes. The pointer must not be used afterwards.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(KeyMapWindow, KeysStartTheBindingByPhysicalKey) {
    config::frmKeyboard w;
    w.show();
    w.Command1[0]->setFocus();
    // "L" starts the binding of "L"; a digit starts nothing.
    dialogs.expectInput(std::nullopt,
                        "Введите новый штрих-код с помощью сканера.\rЭтот штрих-код будет закреплен за клавишей \"L\"");
    // The key goes to the button of Q, yet the binding starts for L and the focus moves there: the
    // key pressed decides, not the focused button. An empty answer to the prompt cancels it.
    release(w.Command1[0], Qt::Key_L);
    EXPECT_EQ(w.focusWidget(), w.Command1[20]);
    release(w.Command1[20], Qt::Key_5);
    // The Cyrillic layout's letter on the same key (by its X11 key code 46).
    dialogs.expectInput(std::nullopt);
    release(w.Command1[20], Qt::Key_unknown, 46);
    // Space on a focused button binds the space bar once: no click on top.
    dialogs.expectInput(std::nullopt);
    release(w.Command1[20], Qt::Key_Space);
    // The three prompts are for L, for the Cyrillic letter on the same key and for Space. One for
    // the digit, or for a click that Space made on the focused L button, would raise the count.
    EXPECT_EQ(dialogs.inputsShown.size(), 3);
    EXPECT_TRUE(dialogs.inputsShown[2].endsWith("\"Space\""));
}

TEST_F(KeyMapWindow, ClickBindsRightClickRemovesOkSaves) {
    config::frmKeyboard w;
    w.show();
    // The scanned code comes first, then the message naming the goods found for it, in the order
    // the window shows them.
    dialogs.expectInput("48210010");
    dialogs.expect("Штрих-код 48210010 соответствует товару \"Сок яблочный «Садочок» 1 л\"");
    QTest::mouseClick(w.Command1[20], Qt::LeftButton);
    EXPECT_TRUE(w.Command1[20]->font().underline());
    EXPECT_EQ(w.Command1[20]->toolTip(), "Сок яблочный «Садочок» 1 л");

    // A right click on an unbound key asks nothing.
    QTest::mouseClick(w.Command1[7], Qt::RightButton);
    dialogs.expectWith([](const Message& m) {
        EXPECT_EQ(m.title, "Удаление привязки штрихкода к кнопке");
        return Answer::Yes;
    });
    QTest::mouseClick(w.Command1[0], Qt::RightButton);
    EXPECT_FALSE(w.Command1[0]->font().underline());
    EXPECT_EQ(w.Command1[0]->toolTip(), "");
    EXPECT_TRUE(dialogs.done());

    // Until this click the binding and the removal exist only in the window; OK writes them and
    // closes it.
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    platform::db::Recordset rs;
    // Codes 76 and 81 are L and Q, so the first row is the new binding and the second the removed
    // one. The row of Q stays in the table and reads as an empty barcode.
    rs.open("select Barcode from keyboard where Keycode in (76, 81) order by Keycode", LocalConnection());
    EXPECT_EQ(rs.value(0).toString(), "48210010");
    rs.moveNext();
    EXPECT_EQ(rs.value(0).toString(), "");
}

TEST_F(KeyMapWindow, EachPrintoutSavesFirstAndOpensAPreview) {
    config::frmKeyboard w;
    w.show();
    // Put into the map directly and not saved. Together with the stored Q it makes two filled
    // rows, so a count of 2 below shows that printing saved the map first.
    w.map.keys[20] = {"48210010", "x"};
    EXPECT_EQ(w.menu->actions().first()->text(), "Печать");
    w.Print80woempty->trigger();
    ASSERT_NE(w.lastPreview(), nullptr);
    platform::db::Recordset rs;
    rs.open("select count(*) from keyboard where Barcode<>''", LocalConnection());
    EXPECT_EQ(rs.value(0).toInt(), 2);
    // The preview is removed by the test, while the window that made it still exists.
    delete w.lastPreview();
}

// --- About ---

// A window manager shows each with its close box only; the key map is a
// window of its own, the rest are dialogs.
TEST_F(ConfigWindows, EveryWindowIsFixedWithoutMinimiseOrMaximise) {
    config::frmSettingsLogin login;
    expectFixedWindow(login);
    config::frmSettings settings("фылк");
    expectFixedWindow(settings);
    config::frmSettingsPoint point;
    expectFixedWindow(point);
    config::frmKeyboard keys;
    // The flag is false because this window is not a dialog and is checked as an ordinary one.
    expectFixedWindow(keys, false);
    config::frmAbout about;
    expectFixedWindow(about);
}

TEST_F(ConfigWindows, AboutNamesTheProgramAndItsVersion) {
    config::frmAbout box;
    box.show();
    EXPECT_EQ(box.windowTitle(), "О программе Brovenal");
    EXPECT_EQ(box.lblTitle->text(), "Brovenal");
    EXPECT_TRUE(box.lblTitle->font().bold());
    // Only the word before the number is compared, so a new version does not break the test.
    EXPECT_TRUE(box.lblVersion->text().startsWith("Версия "));
    EXPECT_EQ(box.lblDescription->text(), "Рабочее место кассира.");
    // A picture that failed to load would have the width 0.
    EXPECT_EQ(box.Picture1->pixmap().width(), 89);
    shoot(box, "frmAbout");
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace

#include "test_config_windows.moc"
