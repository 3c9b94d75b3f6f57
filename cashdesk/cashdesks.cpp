/*
 * Moves cash in and out of the fiscal and non-fiscal desks of trading points and feeds the grid
 * that shows their balances. A button press goes through cashMovement, which asks for an amount,
 * books it through Nakl_arh_add_data and BookCashMovement, and after a success lets KassaJrn
 * refresh the grid and write the journal. The grid shows a snapshot of point_access, while a
 * booking reads the balance afresh in its own transaction, so an outdated grid does not decide
 * whether a cash out is allowed. Form_Load or reread must run before the grid has rows to act on.
 */
#include "cashdesk/cashdesks.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

#include <QRegularExpression>

namespace cashdesk {

using core::OpenStatic;
using platform::db::Recordset;
namespace t = platform::text;
namespace ui = platform::ui;

namespace {

// The booking and the journal both take the column name from here, so the balance written and the
// balance reported belong to the same desk.
const char* balanceColumn(bool fiscal) { return fiscal ? "rest_kassa_fiscal" : "rest_kassa"; }

// BookCashMovement edits the returned row to store the new balance. A point without a row raises
// an error here, before the document is added, so no document is stored without a desk to change.
Recordset pointRow(platform::db::Connection& c, int pointNumber) {
    Recordset rs = OpenStatic(QStringLiteral("select * from point_access where point_number=?"), c, {pointNumber});
    if (rs.eof())
        throw platform::Error(platform::errnum::BOF_OR_EOF,
                              QStringLiteral("Текущая запись отсутствует (торговая точка %1).").arg(pointNumber));
    return rs;
}

// The sale article of the settings row, read inside the booking so that a
// failed read stops the booking instead of booking article 0.
int saleArticle(platform::db::Connection& c) {
    Recordset rs = OpenStatic(QStringLiteral("select articl_number from settings"), c);
    // A missing settings row and a Null article both give 0; an exception goes on to the caller.
    return rs.eof() ? 0 : core::NullToDefault(rs.value(QStringLiteral("articl_number")), 0).toInt();
}

}  // namespace

Booking BookCashMovement(platform::db::Connection& c, double sum, bool fiscal, int pointNumber, NaklType type,
                         int userNumber) {
    // Opened before the balance is read, so the check, the document and the new balance share one
    // transaction. The refusal and any exception leave before the commit.
    platform::db::Transaction tx(c);
    Recordset point = pointRow(c, pointNumber);
    const QString balance = QLatin1String(balanceColumn(fiscal));
    // A Null balance counts as 0: putting in 50 makes it 50, taking out 50 would make it -50 and
    // is refused.
    const double before = core::NullToDefault(point.value(balance), 0.0).toDouble();
    // Compared in cents: 19.70 - 19.71 is the -0.01 a cash out may leave.
    if (type == CashOut && t::cents(before - sum) < -0.01) return Booking::Insufficient;
    const int articl = saleArticle(c);

    // One clock reading serves the dates and the time, so they cannot fall on different sides of
    // midnight.
    const QDateTime now = ui::clock().now();
    // The query is there to supply an editable recordset with the table's columns; the document
    // itself is the row made by addNew.
    Recordset doc = OpenStatic(QStringLiteral("select * from nakl_arh where nakl_number=0"), c);
    doc.addNew();
    doc.setValue(QStringLiteral("point1_number"), pointNumber);
    doc.setValue(QStringLiteral("point2_number"), 0);
    doc.setValue(QStringLiteral("date_utv"), now.date());
    doc.setValue(QStringLiteral("date_nakl"), now.date());
    doc.setValue(QStringLiteral("nakl_time"), now.time());
    doc.setValue(QStringLiteral("osn"), type == CashIn ? QStringLiteral("Внос средств") : QStringLiteral("Вынос средств"));
    doc.setValue(QStringLiteral("articl_number"), articl);
    // The amount keeps its sign in both directions: a cash out of 30 is stored as 30, and
    // nakl_type and osn tell which way it went.
    doc.setValue(QStringLiteral("sum_rozn"), sum);
    doc.setValue(QStringLiteral("user_number"), userNumber);
    doc.setValue(QStringLiteral("fiscal_document"), fiscal);
    doc.setValue(QStringLiteral("nakl_type"), int(type));
    doc.setValue(QStringLiteral("discount_percent"), 0);
    doc.update();

    // Uses the same reading of the balance as the check above. From 100 with an amount of 30, a
    // cash in stores 130 and a cash out 70.
    point.setValue(balance, type == CashIn ? before + sum : before - sum);
    point.update();
    tx.commit();
    return Booking::Booked;
}

double CashAmount(const QString& answer) {
    QString typed = answer;
    QString amount = core::CorrectNumAndSeparator(typed);
    // Each part of the pattern is optional, so it matches any text and takes just the number at
    // its start. With no number there the capture converts to 0. A minus sign is let through, and
    // cashMovement turns the negative amount down.
    static const QRegularExpression lead(QStringLiteral("^[+-]?\\d*(\\.\\d*)?"));
    return amount.isEmpty() ? 0 : lead.match(amount).captured().toDouble();
}

const CashButtonTexts& cashButtonTexts(CashButton b) {
    // The rows stand in the order of CashButton, whose value is the index: Command3 and Command4
    // put in and take out fiscal cash, Command5 and Command6 non-fiscal cash. Reordering either
    // one alone would book to the wrong desk or in the wrong direction.
    static const CashButtonTexts texts[] = {
        {true, CashIn, QStringLiteral("Введите сумму для вноса средств в фискальную кассу торговой точки "),
         QStringLiteral("Внос средств в кассу"), QStringLiteral(" успешно внесена в фискальную кассу торговой точки "),
         QStringLiteral(" не была внесена в фискальную кассу торговой точки "),
         QStringLiteral(" Повторите операцию вноса средств.")},
        {true, CashOut, QStringLiteral("Введите выносимую сумму средств из фискальной кассы торговой точки "),
         QStringLiteral("Вынос средств из кассы"),
         QStringLiteral(" успешно вынесена из фискальной кассы торговой точки "),
         QStringLiteral(" не была вынесена из фискальной кассы торговой точки "),
         QStringLiteral(" Повторите операцию выноса средств.")},
        {false, CashIn, QStringLiteral("Введите сумму для вноса средств в нефискальную кассу торговой точки "),
         QStringLiteral("Внос средств в кассу"),
         QStringLiteral(" успешно внесена в нефискальную кассу торговой точки "),
         QStringLiteral(" не была внесена в нефискальную кассу торговой точки "),
         QStringLiteral(" Повторите операцию вноса средств.")},
        {false, CashOut, QStringLiteral("Введите выносимую сумму средств из нефискальной кассы торговой точки "),
         QStringLiteral("Вынос средств из кассы"),
         QStringLiteral(" успешно вынесена из нефискальной кассы торговой точки "),
         QStringLiteral(" не была вынесена из нефискальной кассы торговой точки "),
         QStringLiteral(" Повторите операцию выноса средств.")},
    };
    return texts[int(b)];
}

// The columns must stay in the order of the KassaColumn constants, which are used as indexes into
// them. A column with an empty field name has no database field, and its text comes from
// unboundText.
CashDesks::CashDesks()
    : grid_(std::make_unique<RecordsetGrid>(std::vector<GridColumn>{
          {QStringLiteral("Торговая точка"), {}, GridFormat::General},
          {QStringLiteral("Ост. фиск. кассы"), QStringLiteral("rest_kassa_fiscal"), GridFormat::Fixed},
          {QStringLiteral("Ост. нефиск. кассы"), QStringLiteral("rest_kassa"), GridFormat::Fixed},
          {QStringLiteral("Ост. кассы (общий)"), {}, GridFormat::Fixed},
          {QStringLiteral("Фискальный регистратор"), QStringLiteral("fiscal_print"), GridFormat::Boolean},
          {QStringLiteral("Состояние кассы"), {}, GridFormat::General},
          {QStringLiteral("point_number"), QStringLiteral("point_number"), GridFormat::General},
      })) {
    // The callback keeps a pointer to this object, so the object must stay where it was built
    // while its grid is in use.
    grid_->setUnboundFetch([this](int column, const Recordset& row) { return unboundText(column, row); });
}

void CashDesks::Form_Load() {
    core::TrapVoid(QStringLiteral("MMG: Form_Load"), [&] { reread(); });
}

// Replaces the snapshot and resets the grid. The query sets no order, so a row index taken before
// the call may mean another point after it; hold on to the point number instead.
void CashDesks::reread() {
    Recordset rs;
    rs.setCursorLocation(platform::db::Cursor::ClientSide);
    rs.setCursorType(platform::db::Cursor::Static);
    rs.setLockType(platform::db::Cursor::ReadOnly);
    rs.open(QStringLiteral("select * from point_access"), core::LocalConnection());
    KassaData = rs;
    grid_->setDataSource(KassaData);
}

// A row outside the grid gives 0, because the empty value converts to it.
int CashDesks::pointNumber(int row) const { return grid_->value(row, KassaColumn::Point).toInt(); }

bool CashDesks::fiscalButtonsEnabled(int row) const {
    return core::Trap(QStringLiteral("MMG: KassGrid_RowColChange"), true, [&] {
        // With no valid row the buttons stay enabled.
        if (row < 0 || row >= grid_->rowCount()) return true;
        return isTrue(grid_->value(row, KassaColumn::FiscalPrint));
    });
}

QString CashDesks::unboundText(int column, const Recordset& row) const {
    return core::Trap(QStringLiteral("MMG: KassaGrid_UnboundColumnFetch"), QString(), [&]() -> QString {
        switch (column) {
        case KassaColumn::Name: return core::GetNameOfPoint(row.value(QStringLiteral("point_number")).toInt());
        case KassaColumn::Total: {
            const QVariant f = row.value(QStringLiteral("rest_kassa_fiscal")), n = row.value(QStringLiteral("rest_kassa"));
            // A Null in either desk leaves the total blank instead of showing half of it as the
            // whole.
            if (f.isNull() || n.isNull()) return {};
            return t::gridFixed(f.toDouble() + n.toDouble());
        }
        case KassaColumn::State: {
            // The shift state comes from settings, not from the row, so each point shows the same
            // state. It is queried again for every cell fetched.
            Recordset s = OpenStatic(QStringLiteral("select * from settings"), core::LocalConnection());
            const bool open = isTrue(s.value(QStringLiteral("smen_begin")));
            s.close();
            return open ? QStringLiteral("Открыта") : QStringLiteral("Закрыта");
        }
        default: return {};
        }
    });
}

// Takes the point number and name from the row at the start, since KassaJrn reloads the grid later
// on.
void CashDesks::cashMovement(CashButton b, int row) {
    const CashButtonTexts& c = cashButtonTexts(b);
    core::TrapShowOnly([&] {
        const int point = pointNumber(row);
        const QString name = core::GetNameOfPoint(point);
        const QString quoted = u'"' + name + u'"';
        double amount = 0;
        try {
            // A cancelled box becomes an empty string, then 0, and ends in the wrong amount
            // message like a mistyped one.
            const std::optional<QString> answer = ui::dialogs().input(c.prompt + quoted, c.title, QStringLiteral("0"));
            amount = CashAmount(answer.value_or(QString()));
        } catch (const std::exception&) {
            amount = 0;
        }
        if (!(amount > 0)) {
            ui::msgBox(QStringLiteral("Введена неправильная сумма"));
            return;
        }
        const QString head = QStringLiteral("Сумма ") + t::generalCents(amount);
        // The booking is already committed when this returns true, so trouble in the message or
        // the journal does not undo it. When the desk is short of cash, the user sees the message
        // of Nakl_arh_add_data first and then the failure text.
        if (Nakl_arh_add_data(amount, c.fiscal, point, c.type)) {
            ui::msgBox(head + c.success + quoted);
            KassaJrn(point, c.fiscal, c.type == CashOut, amount);
        } else {
            ui::msgBox(head + c.failure + quoted + c.tail);
        }
    });
}

// Turns the outcome into yes or no for cashMovement: a refusal shows its reason here and gives
// false, and an error is left to the trap, which is given false as its result.
bool CashDesks::Nakl_arh_add_data(double sum, bool fiscal_document, int point_number, std::uint8_t nakl_type) {
    return core::Trap(QStringLiteral("MMG: Nakl_arh_add_data"), false, [&] {
        const Booking b = BookCashMovement(core::LocalConnection(), sum, fiscal_document, point_number,
                                           NaklType(nakl_type), core::form1State().UserNumber);
        if (b == Booking::Insufficient) {
            ui::msgBox(QStringLiteral("В этой кассе недостаточно средств для выноса"));
            return false;
        }
        return true;
    });
}

void CashDesks::KassaJrn(int point_number, bool fiscal_document, bool cash_out, double sum) {
    core::TrapVoid(QStringLiteral("MMG: KassaJrn"), [&] {
        // Runs first so that the grid shows the new balance even if the journal line fails.
        reread();
        Recordset rs;
        rs.setCursorLocation(platform::db::Cursor::ClientSide);
        rs.setLockType(platform::db::Cursor::ReadOnly);
        rs.open(QStringLiteral("select * from point_access where point_number=?"), core::LocalConnection(),
                {point_number});
        // Queried by point number after the booking, so the journal gets the balance left by this
        // movement. A Null balance is written as an empty text.
        const QVariant balance = rs.value(QLatin1String(balanceColumn(fiscal_document)));
        const QString event = fiscal_document
                                  ? (cash_out ? QStringLiteral("Вынос ср-в из фиск. кассы") : QStringLiteral("Внос ср-в в фиск. кассу"))
                                  : (cash_out ? QStringLiteral("Вынос ср-в из нефиск. кассы")
                                              : QStringLiteral("Внос ср-в в нефиск. кассу"));
        WriteCashJournal(event, core::GetNameOfPoint(point_number), {}, QStringLiteral("наличные"), t::generalCents(sum),
                         balance.isNull() ? QString() : t::generalCents(balance.toDouble()));
    });
}

bool CashDesks::Form_Unload() {
    // Starts as true, so an error inside the trap does not keep the window open; just an answer
    // other than Yes does.
    bool close = true;
    core::TrapVoid(QStringLiteral("MMG: Form_UnLoad"), [&] {
        const bool cashTotals = core::form1State().OnlyCashReportAccess;
        if (cashTotals &&
            ui::msgBox(QStringLiteral("Вы вошли как пользователь с ограниченными правами, с доступом только к итогам "
                                      "по кассе. Приложение будет закрыто. Закрыть приложение?"),
                       ui::Buttons::YesNo, ui::Icon::Question, QStringLiteral("Режим ограниченной функциональности")) !=
                ui::Answer::Yes) {
            close = false;
            return;
        }
        // Written after the question, so a declined exit leaves no line, and before ui::End, which
        // ends the program in the cash-totals mode.
        WriteCashJournal(QStringLiteral("Выход из кассы"));
        if (cashTotals) ui::End(0);
    });
    return close;
}

}  // namespace cashdesk
