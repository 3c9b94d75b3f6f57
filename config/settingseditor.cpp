/*
 * Carries the settings row between the local database and the window's controls. RestoreSettings
 * opens the two recordsets that the other methods share, so it has to run before Save or
 * ChangeConnection. Save checks the served points, the receiver, the article and the output
 * folder, then puts the remaining values into the row, checks each served point's name and stores
 * the row. ChangeConnection replaces the back office's connection string and ends the program.
 * Failures inside Save and ChangeConnection, such as a text that is no number, are thrown as
 * errors and end at the trap around each of them.
 */
#include "config/settingseditor.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "core/lookups.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"
#include "platform/text/numfmt.h"

#include <cmath>

namespace config {

using platform::Error;
using platform::db::Recordset;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {

// Builds the place name handed to the trap. It carries the window's routine name, not the
// method's: Save goes by "frmSettings: CommandSettingSave_Click".
QString place(const char* routine) { return QStringLiteral("frmSettings: ") + QLatin1String(routine); }

// Grey (2) counts as unchecked, so the stored flag keeps no third state.
bool checked(int checkValue) { return checkValue == 1; }

// A stored flag as the window writes it.
QVariant flagOf(int checkValue) { return checked(checkValue); }

// The trimmed text and, when it ends in ";", without that one character.
QString comparable(const QString& connectionString) {
    // Trimming comes first, so that blanks after the semicolon do not hide it: "a=1; " and "a=1"
    // compare equal. Only one semicolon goes, so "a=1;;" stays different.
    QString s = connectionString.trimmed();
    if (s.endsWith(u';')) s.chop(1);
    return s;
}

// The number a text holds, as a conversion would read it.
double numberOf(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok) throw Error(platform::errnum::TYPE_MISMATCH, QStringLiteral("Несоответствие типа"));
    return d;
}

}  // namespace

// The position in this list is what slip_width stores, so reordering the items would change the
// meaning of rows already saved.
QStringList SlipWidthItems() { return {QStringLiteral("38 мм"), QStringLiteral("50 мм"), QStringLiteral("80 мм")}; }
// Save stores the position plus 1 as fp_type; new models therefore belong at the end.
QStringList FiscalModelItems() { return {QStringLiteral("МИНИ-ФП (Украина)")}; }
QStringList ComPortItems() {
    QStringList l;
    for (int i = 1; i <= 16; ++i) l << QString::number(i);
    return l;
}

// FillBoundCombo walks such a recordset to its end and then moves back to the first row, so the
// cursor has to allow moving backwards.
platform::db::Recordset OpenDirect(const QString& sql, platform::db::Connection& c) {
    Recordset rs;
    rs.setCursorLocation(platform::db::Cursor::ClientSide);
    rs.setCursorType(platform::db::Cursor::Static);
    rs.setLockType(platform::db::Cursor::Optimistic);
    rs.open(sql, c);
    return rs;
}

Recordset OpenPoint2Combo() {
    return OpenDirect(QStringLiteral("SELECT point.point_number, point.name_point, point.address, point.saldo FROM point "
                                     "WHERE ((point.closed)=0 and (point.post)<>0) ORDER BY point.name_point"),
                      core::MainConnection());
}

Recordset OpenArticlCombo() {
    return OpenDirect(QStringLiteral("SELECT articl.articl_number, articl.articl_name, articl.act_pass FROM articl "
                                     "WHERE (articl.closed)=0 ORDER BY articl.articl_name"),
                      core::MainConnection());
}

// With three items, index 2 stays 2, while 3 and -4 both become -1, the value a combo takes as no
// selection.
int ListIndex(int index, int count) { return index >= 0 && index < count ? index : -1; }

int BoundNumber(const QVariant& bound) {
    const QString text = bound.toString().trimmed();
    if (text.isEmpty()) return 0;
    const double d = numberOf(text);
    // "12.0" gives 12; "12.5" and "2147483648" raise the overflow error. The range is tested
    // before the cast, because casting a double that does not fit an int is undefined. A NaN
    // differs from itself and is caught by the first test.
    if (d != std::nearbyint(d) || std::fabs(d) > 2147483647.0) throw platform::overflowError();
    return static_cast<int>(d);
}

SettingsForm SettingsEditor::RestoreSettings() {
    SettingsForm f;
    // First, as its marker-file rule may rewrite the row the window then holds.
    f.MyBasePath = core::MaskPasswords(core::PathToMyBase());
    // These stay open as members: Save and ChangeConnection write through the first, and Save
    // walks the second.
    rstSettings_ = core::OpenStatic(QStringLiteral("select * from settings"), core::LocalConnection());
    rstPointAccess_ = core::OpenStatic(QStringLiteral("select * from point_access"), core::LocalConnection());
    f.path_grr = core::PathToOutput();
    f.TextShopName = core::name_my_firm();
    f.TextShopAddress = core::my_address();
    f.point2 = core::GetPoint2Number();
    f.articl = core::GetArticlNumber();
    f.ComboWidthSlip = ListIndex(core::SlipWidth(), SlipWidthItems().size());
    f.CheckSlip = core::BoolToCheckValue(core::print_slips());
    f.txtLeftMargin = QString::number(core::LeftMargin());
    f.CheckCD = core::BoolToCheckValue(core::conf_delete());
    f.chkMinus = core::BoolToCheckValue(core::allow_minus());
    f.CheckAllowDel = core::BoolToCheckValue(core::allow_delete());
    // The model and the port count from 1 and the lists from 0, so port 3 is shown as index 2 and
    // Save adds the 1 back. With nothing selected, -1, Save writes 0.
    f.cmbFiscModel = ListIndex(core::FP_model() - 1, FiscalModelItems().size());
    f.cmbCOM = ListIndex(core::FP_com_port() - 1, ComPortItems().size());
    f.CheckFP = core::BoolToCheckValue(core::fp_en_or_dis());
    return f;
}

void SettingsEditor::writeJournal(const QString& event, const QString& client) {
    const core::JournalOwner owner = core::CheckJournalOwner();
    core::WriteStringToFile(owner.user, core::JournalTime(), owner.document, event, client, {}, {}, {}, {}, {});
}

// LoginSetSucceedUser has to be filled before this call, or the entry names no client.
void SettingsEditor::WriteLoadJournal() {
    writeJournal(QStringLiteral("Вход в настройки приложения"), LoginSetSucceedUser);
}

void SettingsEditor::WriteUnloadJournal() { writeJournal(QStringLiteral("Выход из настроек приложения"), {}); }

// Looks the number up in the back office but stores it in the local row. The table and column
// names go into the SQL as text, so pass fixed names only. An empty choice becomes 0 and is looked
// up like any other number.
bool SettingsEditor::checkAndStore(const QVariant& bound, const char* table, const char* column,
                                   const char* setting, const QString& refusal, bool& restart) {
    const int number = BoundNumber(bound);
    Recordset rs = core::OpenStatic(QStringLiteral("select * from %1 where %2=%3")
                                        .arg(QLatin1String(table), QLatin1String(column))
                                        .arg(number),
                                    core::MainConnection());
    if (rs.eof()) {
        platform::ui::msgBox(refusal, Buttons::OK, Icon::Critical);
        return false;
    }
    const QString name = QLatin1String(setting);
    const QVariant stored = rstSettings_.value(name);
    // Null is tested separately because it would convert to 0 and make a chosen 0 look unchanged.
    // Only a real change is stored and asks for a restart; restart is never set back to false, so
    // one flag serves both calls in Save.
    if (stored.isNull() || stored.toLongLong() != number) {
        rstSettings_.setValue(name, number);
        core::SaveSettingsRow(rstSettings_, core::LocalConnection());
        restart = true;
    }
    return true;
}

SaveOutcome SettingsEditor::Save(const SettingsForm& f) {
    // An error anywhere in the body is reported and gives Stay, which keeps the window open for a
    // correction.
    return core::Trap(place("CommandSettingSave_Click"), SaveOutcome::Stay, [&] {
        // Points are added and deleted by separate statements on point_access, so the rows read
        // when the window opened may be out of date.
        rstPointAccess_.requery();
        if (rstPointAccess_.eof()) {
            platform::ui::msgBox(
                QStringLiteral("Невозможно сохранить данные - добавьте доступ хотя бы к одной торговой точке."),
                Buttons::OK, Icon::None);
            return SaveOutcome::Stay;
        }
        bool restart = false;
        if (!checkAndStore(f.point2, "point", "point_number", "point2_number",
                           QStringLiteral("Невозможно сохранить ID получателя товара по умолчанию. Проверьте "
                                          "значение указанного параметра."),
                           restart))
            return SaveOutcome::Stay;
        if (!checkAndStore(f.articl, "articl", "articl_number", "articl_number",
                           QStringLiteral("Невозможно сохранить ID статьи. Проверьте значение указанного параметра."),
                           restart))
            return SaveOutcome::Stay;

        // The same test as the start and the exchange-file writer make.
        const QString folder = f.path_grr.trimmed();
        if (!core::FolderSettingExists(folder)) {
            platform::ui::msgBox(QStringLiteral("Ошибка в имени каталога выгрузки файлов GRR - такой каталог не "
                                                "существует. Сохранение параметра невозможно."),
                                 Buttons::OK, Icon::Critical);
            return SaveOutcome::Stay;
        }

        // From here the values are only put into the row; SaveSettingsRow below writes them, after
        // the served points have been checked.
        Recordset& r = rstSettings_;
        r.setValue(QStringLiteral("path_to_output"), folder);
        r.setValue(QStringLiteral("name_my_firm"), f.TextShopName.trimmed());
        r.setValue(QStringLiteral("my_address"), f.TextShopAddress.trimmed());
        r.setValue(QStringLiteral("print_slips"), flagOf(f.CheckSlip));
        r.setValue(QStringLiteral("slip_width"), f.ComboWidthSlip);
        // Rounds halves to the even number in the default rounding mode: "12.5" gives 12 and
        // "13.5" gives 14. Text that is no number throws, and the row is not stored.
        r.setValue(QStringLiteral("margin_left"), static_cast<int>(std::nearbyint(numberOf(f.txtLeftMargin))));
        r.setValue(QStringLiteral("conf_delete"), flagOf(f.CheckCD));
        r.setValue(QStringLiteral("allow_minus"), flagOf(f.chkMinus));
        r.setValue(QStringLiteral("allow_delete"), flagOf(f.CheckAllowDel));
        core::form1State().btnClearEnabled.notify(checked(f.CheckAllowDel));
        r.setValue(QStringLiteral("fp_enable"), flagOf(f.CheckFP));
        r.setValue(QStringLiteral("fp_type"), f.cmbFiscModel + 1);
        r.setValue(QStringLiteral("fp_com"), f.cmbCOM + 1);

        // The list is local, while the names come from the back office, so a point listed under an
        // earlier connection may be unknown now. The list cannot be empty here, as that was
        // refused at the top.
        for (rstPointAccess_.moveFirst(); !rstPointAccess_.eof(); rstPointAccess_.moveNext()) {
            const int point = core::NullToDefault(rstPointAccess_.value(QStringLiteral("point_number")), 0).toInt();
            if (core::GetNameOfPoint(point).isEmpty()) {
                platform::ui::msgBox(QStringLiteral("Торговая точка с номером %1 отсутствует в текущей базе данных. "
                                                    "Пожалуйста, удалите эту точку из списка доступных.")
                                         .arg(point),
                                     Buttons::OK, Icon::Exclamation);
                return SaveOutcome::Stay;
            }
        }
        core::SaveSettingsRow(r, core::LocalConnection());

        // Without a new receiver or article the window simply closes. After a change, No gives
        // Stay although everything has been stored.
        if (!restart) return SaveOutcome::Close;
        const auto answer = platform::ui::msgBox(
            QStringLiteral("Данные успешно сохранены. Однако для дальнейшей корректной работы приложения требуется "
                           "его перезагрузка. Завершить приложение сейчас?"),
            Buttons::YesNo, Icon::Exclamation);
        if (answer == platform::ui::Answer::Yes) platform::ui::End(0);
        return SaveOutcome::Stay;
    });
}

QString SettingsEditor::ConnectionChangeQuestion() {
    const QString crlf = QStringLiteral("\r\n");
    const QChar q = u'"';
    return QStringLiteral("Внимание! Строка подключения к БД была изменена. Необходима перезагрузка приложения.") +
           crlf + crlf + QStringLiteral("Новое подключение требует изменения таких параметров, ") +
           QStringLiteral("как ") + q + QStringLiteral("Список доступных торговых точек") + q + QStringLiteral(", ") +
           q + QStringLiteral("Получатель товара по умолчанию") + q + QStringLiteral(", ") + q +
           QStringLiteral("Статья") + q + QStringLiteral(", при этом текущие значения будут ") +
           QStringLiteral("удалены.") + crlf + crlf + QStringLiteral("Вы действительно хотите сменить подключение?") +
           crlf + crlf + QStringLiteral("Да - сохранить новое ") + QStringLiteral("подключение и закрыть приложение.") +
           crlf + QStringLiteral("Нет - не изменять подключение, продолжить редактирование параметров.");
}

void SettingsEditor::ChangeConnection(const QString& edited) {
    core::TrapVoid(place("CommandConnString_Click"), [&] {
        // Compared in the trimmed form, so a string that differs only by outer blanks or one
        // closing semicolon raises no question.
        if (comparable(core::MainConnection().connectionString()) == comparable(edited)) return;
        const auto answer = platform::ui::msgBox(ConnectionChangeQuestion(), Buttons::YesNo, Icon::Exclamation,
                                                 QStringLiteral("Смена подключения к БД"));
        if (answer != platform::ui::Answer::Yes) return;
        // The new string and the freed desks go together, or neither.
        platform::db::Transaction tx(core::LocalConnection());
        rstSettings_.setValue(QStringLiteral("path_to_database"), edited);
        core::SaveSettingsRow(rstSettings_, core::LocalConnection());
        core::LocalConnection().execute(QStringLiteral("UPDATE point_access SET cashier=0"));
        // Has to come before End, which stops the program.
        tx.commit();
        // The open main connection still uses the old string; the new one is for the next start.
        platform::ui::End(0);
    });
}

void SettingsEditor::Unload() {
    // The journal line has a trap of its own, so a failure to write it cannot keep the program
    // from ending below.
    core::TrapVoid(place("Form_Unload"), [&] { WriteUnloadJournal(); });
    if (core::form1State().OnlyAdministration) platform::ui::End(0);
}

}  // namespace config
