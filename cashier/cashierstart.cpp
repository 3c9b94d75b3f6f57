/*
 * Takes the cashier's workplace from login to the visible main window as a fixed chain of steps.
 * Each step runs inside step(), so an error ends the program instead of leaving a half-started
 * window. After login come the printer, the open check, its buyer and article, the user's rights,
 * the exchange folder, the journal and the holder of the cash desk. Later steps read what earlier
 * ones left in form1State, mainly the Form1Data row and the two limited-access flags, so their
 * order matters. OpenCashDesks, the journal writer and the printer message can also be called
 * outside the start.
 */
#include "cashier/cashierstart.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/opensettings.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/users.h"
#include "core/values.h"
#include "platform/fiscal/emulator.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

namespace cashier {

namespace ui = platform::ui;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

const QString kBrovenal = QStringLiteral("Brovenal");
const QString kLimited = QStringLiteral("Режим ограниченной функциональности");
const QString kLoadPlace = QStringLiteral("Form1: Form_Load");

// Reads from Form1Data, so it is of use after the step that opens that recordset. A null column
// gives an empty text, and in headerNumber 0.
QString headerText(const char* column) {
    return core::NullToDefault(core::form1State().Form1Data.value(QLatin1String(column)), QString()).toString();
}
int headerNumber(const char* column) {
    return core::NullToDefault(core::form1State().Form1Data.value(QLatin1String(column)), 0).toInt();
}

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// The device's refusals (no link, port closed, a receipt open) are its
// answers, which the start does not read; FpConnected tells the rest. Any
// other error is the driver's own and fails the start.
template <class F>
void ignoringAnswer(F&& call) {
    try {
        call();
    } catch (const platform::Error& e) {
        // Both bounds belong to the range that is swallowed; a number outside it is thrown on and
        // ends the start through step().
        if (e.number() < platform::fiscal::fperr::PORT_CLOSED || e.number() > platform::fiscal::fperr::UNKNOWN_COMMAND)
            throw;
    }
}

}  // namespace

QString NoFiscalConnectionText() {
    return QStringLiteral(
        "Отсутствует подключение к фискальному регистратору.\n\n"
        "В настройках рабочего места кассира фискальный регистратор активирован, однако дальнейшая работа с ним "
        "невозможна из-за отсутствия подключения.\n\n"
        "Пожалуйста, проверьте работоспособность фискального регистратора либо отключите его в настройках Brovenal.");
}

void ShowNoFiscalConnection() { ui::msgBox(NoFiscalConnectionText(), Buttons::OK, Icon::Critical, kBrovenal); }

void WriteForm1Journal(const QString& event, const QString& document, const QString& client, const QString& barcode,
                       const QString& goods) {
    // The journal takes the document before the event, the reverse of this function's own order.
    // The last three fields stay empty.
    core::WriteStringToFile(core::CheckJournalOwner().user, core::JournalTime(),
                            document, event, client, barcode, goods, {}, {}, {});
}

void OpenCashDesks(const std::function<void()>& showMoneyMovingGrid) {
    core::TrapVoid(QStringLiteral("Form1: Kassa_click"), [&] {
        const int user = core::form1State().UserNumber;
        // The cash desks window tests the same right by itself; testing it here as well keeps a
        // refused user from getting a journal entry for entering. The entry is written after the
        // callback returns, so a callback that throws leaves none.
        if (!core::GetAllowKassa(user)) {
            ui::msgBox(QStringLiteral("У Вас отсутствует право доступа к итогам по кассе. Данное право пользователю "
                                      "(кассиру) устанавливает администратор учетной системы."),
                       Buttons::OK, Icon::Critical, QStringLiteral("Ограничение доступа"));
            return;
        }
        showMoneyMovingGrid();
        WriteForm1Journal(QStringLiteral("Вход в кассу"), headerText("nakl_number"), core::GetUserName(user));
    });
}

// A step that fails shows its error, reports it and ends the program: the
// window must not open on a start that did not complete.
void CashierStart::step(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        core::HandleError(kLoadPlace, e);
        ui::End(0);
    }
}

// The program ends whatever the answer is, so changed settings are taken up by the next start.
// Callers have no return after this call and count on ui::End not coming back.
void CashierStart::offerSettingsAndEnd(const QString& firstLine, const QString& title) {
    if (ui::msgBox(firstLine + QStringLiteral("\n\nПерейти к настройкам сейчас?"), Buttons::YesNo, Icon::Critical,
                   title) == Answer::Yes)
        core::OpenSettings();
    ui::End(0);
}

// The same test of an existing folder as the exchange-file writer's, so an
// unset folder stops the start instead of every posting.
void CashierStart::checkExchangeFolder() {
    const QString p = core::PathToOutput();
    if (core::FolderSettingExists(p)) return;
    const QString m = QStringLiteral("Ошибка в имени каталога выгрузки файлов GRR - такой каталог не существует.") +
                      QStringLiteral("\nВозможно, нет доступа к сетевому ресурсу \"") + p +
                      QStringLiteral("\" из-за неполадок в локальной сети.");
    // The report is written before the dialog, because offerSettingsAndEnd ends the program.
    core::WriteErrorReport(QStringLiteral("Form1: Form_Load(check path_to_output)"), QStringLiteral("(0) ; ") + m);
    offerSettingsAndEnd(m, QStringLiteral("Настройки приложения."));
}

void CashierStart::Form_Load(quint64 handle) {
    auto& state = core::form1State();
    step([&] {
        ui::setApplicationTitle(kBrovenal + QString::number(handle));
        // The previous-instance test is the program start's, before this window.
        state.MayApprovNakl = false;
    });
    bool loggedIn = false;
    step([&] { loggedIn = w_.login(); });
    // A refused login is no error: the program ends without the error report that a failing step
    // makes.
    if (!loggedIn) ui::End(0);

    step([&] {
        // The driver is created even with the fiscal printer switched off in the settings; just
        // the port, the setup and the shift command depend on the setting.
        printer_ = w_.makeDriver();
        if (core::fp_en_or_dis()) {
            ignoringAnswer([&] { printer_->FpOpenPort(core::FP_com_port()); });
            ignoringAnswer([&] { printer_->FpSetup(QStringLiteral("1"), QStringLiteral("0")); });
            QString answer;
            ignoringAnswer([&] { printer_->FpCommand(QStringLiteral("SmenBegin"), 0, QStringLiteral("0"), answer); });
            // The three calls above may have been refused without a sign, so the connection is
            // asked for once here. A missing one does not stop the start: the cashier is told and
            // the copy button is switched off.
            if (printer_->FpConnected() == 0) {
                ShowNoFiscalConnection();
                w_.printCopyChkEnabled(false);
            }
        } else {
            w_.printCopyChkEnabled(false);
        }
    });

    step([&] {
        state.Form1Data = core::OpenStatic(QStringLiteral("select * from nakl"), core::LocalConnection());
        // True leads to a new check. Otherwise the recordset is read again, so that headerText and
        // headerNumber see the current row in the steps below.
        if (w_.resumePending()) {
            w_.createNewGIN();
        } else {
            state.Form1Data.requery();  // the kept check is the open one
        }
        state.r = platform::db::Recordset();
        w_.openListData();
    });

    step([&] {
        // A null number is looked up as 0. A blank name, for the buyer or then for the article,
        // ends the start, since a check could not be given its defaults.
        const QString buyer = core::GetNameOfPoint(headerNumber("point2_number"));
        if (blank(buyer))
            offerSettingsAndEnd(QStringLiteral("Не указан получатель товара по умолчанию либо такой клиент в базе "
                                               "данных отсутствует."),
                                QStringLiteral("Настройка приложения"));
        w_.showBuyer(buyer);
        const QString article = core::GetArticlName(headerNumber("articl_number"));
        if (blank(article))
            offerSettingsAndEnd(
                QStringLiteral("Не указана статья продажи либо такая статья в базе данных отсутствует."),
                QStringLiteral("Настройка приложения"));
        w_.showArticle(article);
    });

    step([&] {
        // Both flags are cleared first, so a user who passes CheckUserRights has full access. Of
        // the others, the right to the cash totals is tested before the administrator status: a
        // user with both gets the cash reports alone. A user with neither cannot go on.
        state.OnlyCashReportAccess = false;
        state.OnlyAdministration = false;
        if (!core::CheckUserRights(state.UserNumber)) {
            if (core::GetAllowKassa(state.UserNumber)) {
                state.OnlyCashReportAccess = true;
                ui::msgBox(QStringLiteral("Разрешен доступ только к итогам по кассе."), Buttons::OK,
                           Icon::Information, kLimited);
            } else if (core::GetUserStatus(state.UserNumber) == 1) {
                state.OnlyAdministration = true;
                ui::msgBox(QStringLiteral("Разрешен доступ только к настройкам приложения."), Buttons::OK,
                           Icon::Information, kLimited);
            } else {
                ui::End(0);
            }
        }
        w_.showUser(core::GetUserName(headerNumber("user_number")));
    });

    step([&] { checkExchangeFolder(); });

    step([&] {
        w_.showNaklNumber(headerText("nakl_number"));
        w_.resetLayout();
        w_.afterUpdate();

        const QString backup = core::BackupFilePath();
        // The backup path is split over two journal fields, the last 31 characters in the second:
        // a path of 50 characters gives 19 and 31.
        WriteForm1Journal(QStringLiteral("Успешно сжата база данных."), {},
                          QStringLiteral("База до сжатия сохранена в файл"), backup.left(backup.size() - 31),
                          backup.right(31));
        // The flags were settled by the rights step, so the entry names the kind of access the
        // user got there.
        const QString mode = state.OnlyCashReportAccess ? QStringLiteral("Пользователь с доступом к итогам по кассе")
                             : state.OnlyAdministration ? QStringLiteral("Пользователь с правами администратора")
                                                        : QStringLiteral("Аутентификация кассира прошла успешно");
        WriteForm1Journal(QStringLiteral("Вход в Brovenal. ") + mode, headerText("nakl_number"),
                          core::GetUserName(state.UserNumber));

        w_.btnClearEnabled(core::allow_delete());
    });

    step([&] {
        // A limited user is taken straight to the one place open to them, before the main window
        // is shown.
        if (state.OnlyCashReportAccess) OpenCashDesks(w_.moneyMovingGrid);
        if (state.OnlyAdministration) core::OpenSettings();
    });

    step([&] {
        const int holder = core::GetCurrentCashier();
        // 0 means that nobody holds the desk; a cashier who holds it already simply goes on.
        if (holder == 0 || holder == state.UserNumber) return;
        if (core::GetAllowKassa(state.UserNumber)) {
            ui::msgBox(QStringLiteral("Касса была ранее открыта другим кассиром. Для того чтобы вы имели возможность "
                                      "работать на этом рабочем месте, кассир либо вы должны закрыть кассу и "
                                      "сделать Z-отчет"),
                       Buttons::OK, Icon::Exclamation, kLimited);
            // Even a user with full rights is limited to the cash reports while another cashier
            // holds the desk, because the shift has to be closed with a Z report first. A user
            // without the right to the totals cannot do that, so for them the program ends.
            state.OnlyCashReportAccess = true;
            OpenCashDesks(w_.moneyMovingGrid);
        } else {
            ui::msgBox(QStringLiteral("Касса была ранее открыта другим кассиром. Чтобы другой кассир имел "
                                      "возможность работать на этом рабочем месте, пользователь с правом доступа к "
                                      "итогам по кассе должен закрыть кассу и сделать Z-отчет"),
                       Buttons::OK, Icon::Exclamation, kBrovenal);
            ui::End(0);
        }
    });

    // Shown last, so the window cannot be used before the checks above have passed.
    step([&] { w_.show(); });
}

}  // namespace cashier
