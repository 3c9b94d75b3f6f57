// The start of the cashier window over the demo back office: its ends, its
// modes, the windows it opens and the journal lines it writes; the closing
// reasons with their journal lines; the numeric keypad.
#include "cashier/cashierstart.h"
#include "cashier/closing.h"
#include "core/context.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/shop_folder.h"
#include "platform/fiscal/emulator.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace testsupport;
using platform::ui::ProgramEnded;

namespace {

// Runs the start and the closing of the cashier window with no real window. The start's callbacks
// are lambdas that write their names into one list, so the tests can check which steps ran and in
// what order, while message boxes are answered from a script prepared beforehand. What the program
// leaves behind is then read back: the journal file, the error report and the shared cashier
// state. The later tests cover the closing codes, the companion program, the termination signal
// and the keypad. This fixed time decides the journal's file name and the time in its lines.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 15, 0));

// Only the message box carries this offer; the error report holds the first text alone.
QString settingsOffer(const QString& first) { return first + "\n\nПерейти к настройкам сейчас?"; }

const QString kNoBuyer = "Не указан получатель товара по умолчанию либо такой клиент в базе данных отсутствует.";
const QString kNoArticle = "Не указана статья продажи либо такая статья в базе данных отсутствует.";
// The placeholder takes the folder with a closing separator, so an unset folder shows as the bare
// separator.
const QString kNoFolder =
    "Ошибка в имени каталога выгрузки файлов GRR - такой каталог не существует.\nВозможно, нет доступа к "
    "сетевому ресурсу \"%1\" из-за неполадок в локальной сети.";
const QString kCashOnly = "Разрешен доступ только к итогам по кассе.";
const QString kSettingsOnly = "Разрешен доступ только к настройкам приложения.";
const QString kLimited = "Режим ограниченной функциональности";
// Shown when the user may see the cash totals: he is let in to close the desks. The next text is
// for a user without that right, whose start ends.
const QString kHeldWithRight =
    "Касса была ранее открыта другим кассиром. Для того чтобы вы имели возможность работать на этом рабочем "
    "месте, кассир либо вы должны закрыть кассу и сделать Z-отчет";
const QString kHeldNoRight =
    "Касса была ранее открыта другим кассиром. Чтобы другой кассир имел возможность работать на этом рабочем "
    "месте, пользователь с правом доступа к итогам по кассе должен закрыть кассу и сделать Z-отчет";

// Fixture for the start. Its members outlive a single start() call, so a test that loops over
// cases has to clear calls and shown itself and rebuild the shop with arrange().
class CashierStartTest : public ShopFolder {
protected:
    ClockScope clock{kNow};
    // The start fills this slot and it outlives the CashierStart object, which lets a test inspect
    // the driver afterwards.
    std::unique_ptr<platform::fiscal::FiscalPrinterDriver> printer;
    QStringList calls;  // what the start did to the window, in order
    bool shown = false;
    bool resumed = true;  // the resume's answer: false keeps the open check
    // When empty, start() supplies a plain emulator; a test sets it to get a disconnected printer
    // or a failing creation.
    std::function<std::unique_ptr<platform::fiscal::FiscalPrinterDriver>()> driver;

    // Overwrites path_to_output, so SQL that is meant to spoil the setting has to run after this.
    void useExchangeFolder() {
        QDir(folder->path()).mkpath("grr");
        folder->exec("ShopTmp.mdb", "update settings set path_to_output='" + folder->path("grr") + "'");
    }

    // Runs the start with `user` logging in (0: the login is cancelled).
    // True when it ended the program.
    bool start(int user) {
        // The settings are opened through the workstation and not through the Window callbacks;
        // writing to the same list keeps their order relative to the cash desks visible.
        core::workstation().settingsOpener = [this] { calls << "settings"; };
        core::workstation().backupFilePath = folder->path("backup/ShopTmp_2026-03-02_09-15-00.mdb");
        cashier::CashierStart::Window w;
        // The outcome goes out both as the return value and in the shared state. A cancelled login
        // leaves UserNumber as it was.
        w.login = [this, user] {
            calls << "login";
            core::form1State().LoginSucceeded = user != 0;
            if (user) core::form1State().UserNumber = user;
            return user != 0;
        };
        // The return type is spelled out because the two branches yield different pointer types,
        // which a lambda could not deduce.
        w.makeDriver = [this]() -> std::unique_ptr<platform::fiscal::FiscalPrinterDriver> {
            if (driver) return driver();
            return std::make_unique<platform::fiscal::FiscalEmulator>(folder->path());
        };
        // The flag is written as 0 or 1, so disabling the item reads "printCopyChk 0" in the list.
        w.printCopyChkEnabled = [this](bool on) { calls << QString("printCopyChk %1").arg(on); };
        // False means the open check has to stay, and createNewGIN must then not follow.
        w.resumePending = [this] { calls << "resumePending"; return resumed; };
        // Replaces the open check by one row with the defaults from the settings. A buyer number
        // of 999 set by a case therefore reaches the new check too.
        w.createNewGIN = [this] {
            calls << "createNewGIN";
            folder->exec("ShopTmp.mdb", "delete from nakl");
            folder->exec("ShopTmp.mdb",
                         "insert into nakl (point2_number, articl_number, user_number) select point2_number, "
                         "articl_number, " +
                             QString::number(core::form1State().UserNumber) + " from settings");
            // The rows were changed by separate SQL, so the recordset is read again; otherwise it
            // would still show the earlier check.
            core::form1State().Form1Data.requery();
        };
        w.openListData = [this] { calls << "openListData"; };
        w.showBuyer = [this](const QString& s) { calls << "buyer " + s; };
        w.showArticle = [this](const QString& s) { calls << "article " + s; };
        w.showUser = [this](const QString& s) { calls << "user " + s; };
        // The callbacks with empty bodies are not examined by these tests and leave no entry in
        // the list.
        w.showNaklNumber = [](const QString&) {};
        w.resetLayout = [] {};
        w.afterUpdate = [] {};
        w.btnClearEnabled = [this](bool on) { calls << QString("btnClear %1").arg(on); };
        w.moneyMovingGrid = [this] { calls << "cash desks"; };
        w.show = [this] { shown = true; };
        cashier::CashierStart s(std::move(w), printer);
        try {
            // The number becomes part of the application title, "Brovenal4242".
            s.Form_Load(4242);
        } catch (const ProgramEnded&) {
            // The end of the program arrives here as an exception. Other exceptions are not caught
            // and fail the test.
            return true;
        }
        return false;
    }

    // The journal's events of a user today.
    QStringList events(int user) const {
        QFile f(folder->path(QString("jrn/2026-03-02_%1.csv").arg(user)));
        // No file counts as no events, which is what the cases without journal lines expect.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        const QString text = QStringDecoder("windows-1251").decode(f.readAll());
        const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) out << lines[i].section(';', 2, 2);
        return out;
    }
};

// Runs the event loop until `done` or 5 seconds have passed.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    // Handlers run only while events are processed, so a plain sleep would never see the result.
    // The condition is evaluated repeatedly, and once more after the loop, so it must be free of
    // side effects.
    while (!done() && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

Message box(const QString& text, const QString& title, Buttons b = Buttons::OK, Icon i = Icon::None) {
    return {text, title, b, i};
}

// The rights refusal of CheckUserRights, whatever its point.
ScriptedDialogs& refusal(ScriptedDialogs& d) {
    // Only the title and the beginning of the text are compared, because the rest varies. The
    // script is returned so that the next expected box can be chained in the order of appearance.
    return d.expectWith([](const Message& m) {
        EXPECT_EQ(m.title, "Права на операции");
        EXPECT_TRUE(m.text.startsWith("У пользователя ")) << m.text.toStdString();
        return Answer::OK;
    });
}

TEST_F(CashierStartTest, OrderAndEnds) {
    // One row describes a whole start: who logs in, how the database is changed, which boxes
    // appear, and what must be left afterwards.
    struct Case {
        const char* name;
        int user;
        QString arrange;  // SQL on ShopTmp.mdb after the exchange folder was set
        bool exchangeFolder;
        // Gets the folder as an argument because its path is part of some messages and is known
        // only at run time.
        std::function<void(ScriptedDialogs&, ProgramFolder&)> script;
        bool ended;
        QStringList windows;   // "settings", "cash desks" in order
        QStringList journal;   // events of the user's journal
        bool cashOnly, adminOnly;
    };
    // Despite its name this is the event about the compacted database. It is expected only where
    // the start got past the buyer, article, folder and rights checks; the cases stopped earlier
    // have an empty journal.
    const QString entered = "Успешно сжата база данных.";
    const Case cases[] = {
        {"login cancelled", 0, {}, true, nullptr, true, {}, {}, false, false},
        {"full mode", 2, {}, true, nullptr, false, {},
         {entered, "Вход в Brovenal. Аутентификация кассира прошла успешно"}, false, false},
        {"buyer missing, Yes", 2, "update settings set point2_number=999", true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             // Yes opens the settings, yet the program still ends.
             d.expect(box(settingsOffer(kNoBuyer), "Настройка приложения", Buttons::YesNo, Icon::Critical),
                      Answer::Yes);
         },
         true, {"settings"}, {}, false, false},
        {"buyer missing, No", 2, "update settings set point2_number=999", true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             // No ends the program in the same way, with no settings opened.
             d.expect(box(settingsOffer(kNoBuyer), "Настройка приложения", Buttons::YesNo, Icon::Critical),
                      Answer::No);
         },
         true, {}, {}, false, false},
        {"article missing", 2, "update settings set articl_number=999", true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             d.expect(box(settingsOffer(kNoArticle), "Настройка приложения", Buttons::YesNo, Icon::Critical),
                      Answer::Yes);
         },
         true, {"settings"}, {}, false, false},
        {"cash totals mode", 4, {}, true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             // The refusal of the point rights comes first and the notice of the limited mode
             // second. The start then goes on with the cash desks as its only window.
             refusal(d).expect(box(kCashOnly, kLimited, Buttons::OK, Icon::Information), Answer::OK);
         },
         false, {"cash desks"},
         {entered, "Вход в Brovenal. Пользователь с доступом к итогам по кассе", "Вход в кассу"}, true, false},
        {"settings-only mode", 5, {}, true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             // Same order as for the cash totals, but this user ends up in the settings, and the
             // other one of the two mode flags is set.
             refusal(d).expect(box(kSettingsOnly, kLimited, Buttons::OK, Icon::Information), Answer::OK);
         },
         false, {"settings"}, {entered, "Вход в Brovenal. Пользователь с правами администратора"}, false, true},
        {"no rights, no cash totals, no administrator", 3, {}, true,
         [](ScriptedDialogs& d, ProgramFolder&) { refusal(d); }, true, {}, {}, false, false},
        {"exchange folder unset", 2, "update settings set path_to_output=''", true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             // With the setting empty, the path in the message is the separator alone.
             d.expect(box(settingsOffer(kNoFolder.arg(QDir::separator())), "Настройки приложения.", Buttons::YesNo,
                          Icon::Critical),
                      Answer::No);
         },
         true, {}, {}, false, false},
        {"exchange folder missing", 2, "update settings set path_to_output=path_to_output || '-gone'", true,
         [](ScriptedDialogs& d, ProgramFolder& f) {
             // The case's SQL appends "-gone" to the existing path, so "grr" becomes "grr-gone",
             // which was never created.
             d.expect(box(settingsOffer(kNoFolder.arg(f.path("grr-gone/"))), "Настройки приложения.",
                          Buttons::YesNo, Icon::Critical),
                      Answer::Yes);
         },
         true, {"settings"}, {}, false, false},
        {"desks held by another, with the cash-totals right", 2, "update point_access set cashier=1", true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             // The desks belong to cashier 1 while user 2 logs in. His login still counts as a
             // cashier's in the journal, but he is limited to the cash totals.
             d.expect(box(kHeldWithRight, kLimited, Buttons::OK, Icon::Exclamation), Answer::OK);
         },
         false, {"cash desks"},
         {entered, "Вход в Brovenal. Аутентификация кассира прошла успешно", "Вход в кассу"}, true, false},
        {"desks held by another, without the right", 5, "update point_access set cashier=1", true,
         [](ScriptedDialogs& d, ProgramFolder&) {
             refusal(d).expect(box(kSettingsOnly, kLimited, Buttons::OK, Icon::Information), Answer::OK);
             // The settings-only mode has been granted and journaled by then, and the held desks
             // end the program all the same. That is why this case expects both an open settings
             // window and an end.
             d.expect(box(kHeldNoRight, "Brovenal", Buttons::OK, Icon::Exclamation), Answer::OK);
         },
         true, {"settings"}, {entered, "Вход в Brovenal. Пользователь с правами администратора"}, false, true},
        {"desks held by the user himself", 2, "update point_access set cashier=2", true, nullptr, false, {},
         {entered, "Вход в Brovenal. Аутентификация кассира прошла успешно"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is the base fixture's function, which is distinct from the case's own SQL in
        // c.arrange.
        arrange();
        calls.clear();
        shown = false;
        // The cashier state is shared by the whole program; a mode flag left from the previous
        // case would show up in this one.
        core::form1State() = core::CashierState();
        if (c.exchangeFolder) useExchangeFolder();
        // Has to follow useExchangeFolder(), which would otherwise undo the cases that empty or
        // alter path_to_output.
        if (!c.arrange.isEmpty()) folder->exec("ShopTmp.mdb", c.arrange);
        // The boxes open during start(), so their answers are queued first.
        if (c.script) c.script(dialogs, *folder);
        const bool ended = start(c.user);
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(ended, c.ended);
        // The window is shown exactly when the start did not end the program, including the
        // limited modes.
        EXPECT_EQ(shown, !c.ended);
        QStringList windows;
        for (const QString& call : calls)
            if (call == "settings" || call == "cash desks") windows << call;
        EXPECT_EQ(windows, c.windows);
        // A cancelled login is user 0, for whom no journal file exists, so the list is empty.
        EXPECT_EQ(events(c.user), c.journal);
        EXPECT_EQ(core::form1State().OnlyCashReportAccess, c.cashOnly);
        EXPECT_EQ(core::form1State().OnlyAdministration, c.adminOnly);
        // The title first, before the login.
        EXPECT_EQ(platform::ui::applicationTitle(), "Brovenal4242");
        if (c.user) {
            // A new check before any check of buyer, article or rights.
            EXPECT_EQ(calls.mid(0, 5), (QStringList{"login", "printCopyChk 0", "resumePending", "createNewGIN",
                                                    "openListData"}));
        } else {
            EXPECT_EQ(calls, QStringList{"login"});
        }
    }
}

// A check the resume could not finish (its receipt perhaps out) stays open:
// the start makes no new check over it.
TEST_F(CashierStartTest, ACheckTheResumeKeepsIsNotReplaced) {
    useExchangeFolder();
    resumed = false;
    dialogs.lenient = true;
    start(2);
    // openListData follows the resume directly, so the lines of the kept check are still loaded.
    EXPECT_EQ(calls.mid(0, 4), (QStringList{"login", "printCopyChk 0", "resumePending", "openListData"}));
    EXPECT_FALSE(calls.contains("createNewGIN"));
}

// The error report of an unset exchange folder, and the end of a start that
// fails with an error: after its message and report, never an open window.
TEST_F(CashierStartTest, ExchangeFolderReportAndAFailingStep) {
    folder->exec("ShopTmp.mdb", "update settings set path_to_output=''");
    dialogs.expect(box(settingsOffer(kNoFolder.arg(QDir::separator())), "Настройки приложения.", Buttons::YesNo,
                       Icon::Critical),
                   Answer::No);
    EXPECT_TRUE(start(2));
    // The report holds one record per line, so the line break inside the message is replaced by a
    // space.
    EXPECT_EQ(folder->lastErrorRecord(),
              "Where:\tForm1: Form_Load(check path_to_output)\r\nWhat:\t(0) ; " +
                  QString(kNoFolder.arg(QDir::separator())).replace("\n", " ") + "\r\n");
    EXPECT_FALSE(shown);

    // The folder is made valid again so that the driver's failure is the only reason left for the
    // second start to end.
    useExchangeFolder();
    calls.clear();
    driver = []() -> std::unique_ptr<platform::fiscal::FiscalPrinterDriver> {
        throw platform::Error(429, "Невозможно создание объекта компонентом ActiveX");
    };
    dialogs.expect(box("Невозможно создание объекта компонентом ActiveX", ""), Answer::OK);
    EXPECT_TRUE(start(2));
    EXPECT_FALSE(shown);
    // Creating the driver comes after the login and before the first call on the window, so
    // nothing else is in the list.
    EXPECT_EQ(calls, QStringList{"login"});
    EXPECT_EQ(folder->lastErrorRecord(),
              "Where:\tForm1: Form_Load\r\nWhat:\t(429) Невозможно создание объекта компонентом ActiveX\r\n");
}

// Fiscal printing on: the port opened, set up and the shift begun; a printer
// that does not answer is told and its duplicate item disabled. Off: the item
// is disabled without a word. The driver is made in every case.
TEST_F(CashierStartTest, FiscalPrinterAtTheStart) {
    struct Case {
        bool enabled, connected;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("enabled %1 connected %2").arg(c.enabled).arg(c.connected).toStdString());
        arrange();
        calls.clear();
        useExchangeFolder();
        folder->exec("ShopTmp.mdb", QString("update settings set fp_enable=%1").arg(c.enabled));
        // The lambda refers to the loop's current case and is replaced in the next round, so it
        // must not be called after the loop.
        driver = [&] {
            auto emu = std::make_unique<platform::fiscal::FiscalEmulator>(folder->path());
            emu->setConnected(c.connected);
            return emu;
        };
        if (c.enabled && !c.connected)
            dialogs.expect(box(cashier::NoFiscalConnectionText(), "Brovenal", Buttons::OK, Icon::Critical),
                           Answer::OK);
        // A printer that does not answer is reported but does not stop the start.
        ASSERT_FALSE(start(2));
        EXPECT_TRUE(dialogs.done());
        // The item stays enabled only with printing on and the printer connected; the other two
        // cases must have disabled it.
        EXPECT_EQ(calls.contains("printCopyChk 0"), !(c.enabled && c.connected));
        // The slot is typed by the driver interface, and the call counter belongs to the emulator.
        // With printing off the slot is still filled.
        auto* emu = dynamic_cast<platform::fiscal::FiscalEmulator*>(printer.get());
        ASSERT_TRUE(emu);
        // The port is open only where the start opened it.
        EXPECT_EQ(emu->callCount() > 0, c.enabled);
    }
}

TEST(WindowClosing, ReasonsAndTheirJournalLines) {
    ScriptedDialogs dialogs;
    ClockScope clock{kNow};
    ProgramFolder folder;
    folder.installShippedWorkingDb();
    folder.openLocal();
    // One made-up row is enough for the closing: 1024 appears in the journal line and 7 in the
    // journal's file name.
    core::form1State().Form1Data =
        core::OpenStatic("select 1024 as nakl_number, 7 as user_number", core::LocalConnection());

    // Codes 0 and 1 can be refused, by an open check with lines or by the answer No. The other
    // codes close without a question, even over a check with lines. A null text stands for a
    // closing that was refused and leaves no journal.
    struct Case {
        int code;
        bool lines;
        std::optional<Answer> question;  // nothing: no question
        bool closes;
        const char* text;  // the journal's event
    } cases[] = {
        {0, false, Answer::Yes, true,
         "Завершение работы Brovenal (штатное). Код 0 (The user chose the Close command from the Control menu on the "
         "form)"},
        {1, false, Answer::No, false, nullptr},
        {1, true, std::nullopt, false, nullptr},
        {1, false, Answer::Yes, true,
         "Завершение работы Brovenal (штатное). Код 1 (The Unload statement is invoked from code)"},
        {2, true, std::nullopt, true,
         "Нештатное завершение работы. Код 2 (The current Microsoft Windows operating environment session is "
         "ending)"},
        {3, true, std::nullopt, true,
         "Нештатное завершение работы. Код 3 (The Microsoft Windows Task Manager is closing the application)"},
        {5, false, std::nullopt, true,
         "Нештатное завершение работы. Код 5 (A form is closing because its owner is closing)"},
        {9, false, std::nullopt, true, "Нештатное завершение работы. Код 9 (неопределен)"},
    };
    const QString journal = folder.path("jrn/2026-03-02_7.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The file is compared whole below, so a line from the previous case would break the
        // comparison.
        QFile::remove(journal);
        // With lines in the check only this message appears. The question about ending the program
        // is not reached.
        if (c.lines && (c.code == 0 || c.code == 1))
            dialogs.expect(box("Сначала необходимо сохранить (утвердить) открытый чек либо очистить его.",
                               "Brovenal", Buttons::OK, Icon::Critical),
                           Answer::OK);
        if (c.question)
            dialogs.expect(box("Завершить работу Brovenal?", "Brovenal", Buttons::YesNo, Icon::Question),
                           *c.question);
        cashier::WindowClosing closing;
        const bool closes = closing.Form_QueryUnload(c.code, [&] { return c.lines; });
        EXPECT_EQ(closes, c.closes);
        // Unloading follows only a permitted closing, and the refused cases check that no journal
        // file appeared without it.
        if (closes) closing.Form_Unload(c.code, nullptr);
        EXPECT_TRUE(dialogs.done());
        if (!c.text) {
            EXPECT_FALSE(QFile::exists(journal));
            continue;
        }
        // Compares raw bytes and so fixes the encoding, the line ends, the header of a new file
        // and the number of empty fields after the event.
        EXPECT_EQ(folder.readBytes("jrn/2026-03-02_7.csv"),
                  QStringEncoder("windows-1251").encode(QString(core::kJournalHeader) + "\r\n09:15:00;1024;" +
                                                        c.text + ";;;;;;\r\n")
                      .operator QByteArray());
    }
}

// A failure while asking lets the window close, reported, without a journal line.
TEST(WindowClosing, AFailedQuestionClosesWithoutJournal) {
    ScriptedDialogs dialogs;
    ClockScope clock{kNow};
    ProgramFolder folder;
    folder.installShippedWorkingDb();
    folder.openLocal();
    core::form1State().Form1Data = core::OpenStatic("select 1 as nakl_number, 7 as user_number", core::LocalConnection());
    cashier::WindowClosing closing;
    // The error thrown by the callback does not leave the function; the answer is true, so a fault
    // cannot hold the window open.
    EXPECT_TRUE(closing.Form_QueryUnload(0, []() -> bool { throw platform::Error(91, "Переменная не задана"); }));
    // The same arguments write a line after a normal question. Here not even the journal folder is
    // created.
    closing.Form_Unload(0, nullptr);
    EXPECT_FALSE(QDir(folder.path("jrn")).exists());
    EXPECT_TRUE(folder.errorReport().contains("Where:\tForm1: Form_QueryUnload\r\nWhat:\t(91) Переменная не задана"));
}

// The companion gets the title as its one argument, without a shell; the
// Linux name first.
TEST(WindowClosing, TheCompanionProgram) {
    ProgramFolder folder;
    EXPECT_EQ(cashier::CompanionProgram(), "");
    cashier::StartCompanion("Brovenal77");  // missing: nothing happens
    const auto write = [&](const QString& name) {
        QFile f(folder.path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its argument count and its first argument, so "1|title" proves that
        // the title arrived whole and alone.
        f.write(("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + folder.path(name + ".out") + "'\n").toUtf8());
        f.close();
        // Without the execute permission the system would refuse to start the script.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    // Written alone first to show that this name is found by itself; once both exist, the name
    // without the extension wins.
    write("jev_close.exe");
    EXPECT_EQ(cashier::CompanionProgram(), folder.path("jev_close.exe"));
    write("jev_close");
    EXPECT_EQ(cashier::CompanionProgram(), folder.path("jev_close"));
    // A shell would expand the parentheses and backquotes and split at the semicolon. Passed as an
    // argument, the text must come out unchanged.
    cashier::StartCompanion("Brovenal77 $(touch x); `y`");
    // The script creates its output file before it prints, so the wait is for the separator and
    // not for the file's existence.
    ASSERT_TRUE(waitFor([&] { return folder.readBytes("jev_close.out").contains('|'); }));
    QThread::msleep(100);
    EXPECT_EQ(folder.readBytes("jev_close.out"), "1|Brovenal77 $(touch x); `y`");
    EXPECT_FALSE(QFile::exists(folder.path("x")));
}

// A termination signal reaches the event loop as a call.
TEST(WindowClosing, TerminationSignal) {
    // Declared outside the block because the callback refers to it and it must outlive the signal
    // object.
    int calls = 0;
    {
        cashier::TerminationSignal term([&] { ++calls; });
        ::raise(SIGTERM);
        // The callback runs while waitFor processes events, not at the moment of the signal.
        EXPECT_TRUE(waitFor([&] { return calls == 1; }));
    }
}

TEST(Keypad, KeysDownAndUp) {
    using cashier::KeypadAction;
    // Pressing a key may turn it into another code, while releasing it yields an action. Key 109
    // becomes 27 on the way down but has no action on the way up.
    struct Case {
        int key, down;
        KeypadAction up;
    } cases[] = {{111, 113, KeypadAction::Approve},
                 {106, 122, KeypadAction::ApproveFiscal},
                 {107, 120, KeypadAction::DiscountCard},
                 {109, 27, KeypadAction::None},
                 {191, 191, KeypadAction::None},  // the main keyboard's "/"
                 {113, 113, KeypadAction::None}};
    for (const Case& c : cases) {
        EXPECT_EQ(cashier::KeypadKeyDown(c.key), c.down) << c.key;
        EXPECT_EQ(cashier::KeypadKeyUp(c.key), c.up) << c.key;
        // A keypad key is one whose code changes on the way down. 111 becomes 113, but 113 itself
        // stays 113 and is not a keypad key, so the translation does not chain.
        EXPECT_EQ(cashier::IsKeypadKey(c.key), c.down != c.key) << c.key;
    }
}

}  // namespace
