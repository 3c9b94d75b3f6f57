/*
 * Turns barcodes, bound keys and quantities entered in the check grid into saved check lines, and
 * replaces or reprices the check as a whole. The grid calls in through its events: BeforeColUpdate
 * looks a code up and leaves the stock batches in form1State().r and the new line's quantity and
 * goods code in NewLineKol and NewLineTovarCode, and AfterColUpdate fills and saves the line from
 * those three. Journal lines for saves and deletions are prepared before the change and written
 * after it. Both then reach perech_AfterUpdate, which recomputes the total and leaves the label to
 * the timer. The header labels come from the Form1Data snapshot, which has to be read again once
 * the check is replaced.
 */
#include "cashier/salescheck.h"

#include "cashier/newcheck.h"
#include "core/context.h"
#include "core/errortrap.h"
#include "core/journal.h"
#include "core/likeprefix.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/statements.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>

namespace cashier {

using core::NullToDefault;
using core::Recordset;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::msgBox;

namespace {

const QString kTitle = QStringLiteral("Brovenal");
const int kBarcode = perechColumnIndex(QStringLiteral("tovar_bar_code"));
const int kName = perechColumnIndex(QStringLiteral("tovar_name"));
const int kIzmer = perechColumnIndex(QStringLiteral("izmer_name"));
const int kKol = perechColumnIndex(QStringLiteral("kol"));
const int kPrice = perechColumnIndex(QStringLiteral("cena_rozn"));
const int kReestr = perechColumnIndex(QStringLiteral("reestr_number"));
const int kTovarCode = perechColumnIndex(QStringLiteral("tovar_code_number"));
// This column is unbound: its cells are computed by UnboundColumnFetch, and its footer carries the
// check total.
const int kSumma = perechColumnIndex(QStringLiteral("Сумма"));
const int kPoint = perechColumnIndex(QStringLiteral("point_number"));

QString place(const char* routine) { return QStringLiteral("Form1: ") + QLatin1String(routine); }

// An error box that the scanner's trailing Enter cannot dismiss: Cancel is
// the default, and the box comes back until OK is chosen.
void untilOK(const QString& text, const QString& title) {
    while (msgBox(text, Buttons::OKCancel, Icon::Critical, title, 2) != Answer::OK) {
    }
}

// Number text for the journal and messages; null reads as 0.
QString number(const QVariant& v) { return platform::text::general(NullToDefault(v, 0).toDouble()); }

}  // namespace

// Strips only the space character, unlike QString::trimmed, which also takes tabs and line ends.
// Text made of spaces alone gives an empty string, because the second loop stops at `from`.
QString TrimBlanks(const QString& text) {
    int from = 0, to = int(text.size());
    while (from < to && text[from] == u' ') ++from;
    while (to > from && text[to - 1] == u' ') --to;
    return text.mid(from, to - from);
}

// The last character of the code is left open: 4601234567893 is searched as 460123456789 plus one
// arbitrary character. The range condition on the same stem goes into the statement as its %1.
Recordset FindBarcodeRow(const QString& code) {
    QString stem = code;
    stem.chop(1);
    platform::db::Connection& c = core::MainConnection();
    QVariantList params;
    const QString ranges = core::RangeCondition(c, QStringLiteral("tovar_bar_code"), stem, params);
    // The parameters are positional. Those that RangeCondition added for its own text come first,
    // then the pattern, then the full code, so this order must follow the placeholders of the
    // statement.
    params << core::LikeLiteral(stem) + u'_' << code;
    return core::OpenForward(core::Statement(c, core::statements::BarcodeRow).arg(ranges), c, params);
}

// Gives the batches of one product at the given points, largest quantity first and the lower
// reestr_number first among equals. Callers rely on that order: the first row is the batch that
// gets sold. `points` must not be empty, since "in ()" is not valid SQL.
Recordset FindStockBatches(int tovarNumber, const QList<int>& points) {
    QStringList marks;
    QVariantList params{tovarNumber};
    // One placeholder per point, with the values following the product number in the same order as
    // the marks in the query.
    for (int p : points) {
        marks << QStringLiteral("?");
        params << p;
    }
    return core::OpenStatic(
        QStringLiteral("select reestr.reestr_number, reestr.point_number, reestr.tovar_number, tovar.tovar_name, "
                       "reestr.kol, reestr.cena_rozn, izmer.izmer_name, izmer.izmer_number "
                       "from (reestr inner join tovar on reestr.tovar_number = tovar.tovar_number) "
                       "inner join izmer on tovar.izmer_number = izmer.izmer_number "
                       "where reestr.tovar_number = ? and reestr.point_number in (%1) "
                       "order by reestr.tovar_number, reestr.kol desc, reestr.reestr_number")
            .arg(marks.join(u',')),
        core::MainConnection(), params);
}

// Accepts the system's decimal separator as well as a point, so with a comma separator both "1,25"
// and "1.25" give 1.25. "5." and ".5" pass too; "1e3", "1 000" and empty text give nullopt. A sign
// is let through, so the caller has to judge the range.
std::optional<double> ReadQuantity(const QString& text) {
    QString t = TrimBlanks(text);
    const QChar sep = platform::text::decimalSeparator();
    if (sep != u'.') t.replace(sep, u'.');
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    return t.toDouble();
}

// Works with a timer and a rebind flag lent by the caller, or with its own when null is passed.
// ownTimer_ is set only for the timer made here, so a lent one stays the caller's.
SalesCheck::SalesCheck(CheckGrid& grid, QTimer* timer, bool* rebindGrid)
    : RebindGrid(rebindGrid ? *rebindGrid : ownRebindGrid_),
      Timer1(timer ? *timer : *new QTimer),
      grid_(grid),
      ownTimer_(timer ? nullptr : &Timer1) {
    Timer1.setInterval(200);
    Timer1.setSingleShot(false);
    // The timer is the context object and may outlive this one when it is lent. The lambda holds
    // `this`, so the connection is kept for the destructor to cut.
    timerConnection_ = QObject::connect(&Timer1, &QTimer::timeout, &Timer1, [this] { Timer1_Timer(); });
    grid_.setEvents(this);
}

SalesCheck::~SalesCheck() {
    QObject::disconnect(timerConnection_);
    grid_.setEvents(nullptr);
    // Qt stacks override cursors for the whole application, so one left behind here would keep the
    // wait cursor showing after this object is gone.
    if (locked_) QGuiApplication::restoreOverrideCursor();
}

void SalesCheck::notify() {
    if (shownChanged) shownChanged();
}

// Blocks grid updates and shows the wait cursor. locked_ keeps the pushes and pops of the cursor
// paired, so repeated calls push it once. Locks are not counted: a single unlock ends them.
void SalesCheck::lock() {
    grid_.setAllowUpdate(false);
    if (!locked_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    locked_ = true;
}

void SalesCheck::unlock() {
    grid_.setAllowUpdate(true);
    if (locked_) QGuiApplication::restoreOverrideCursor();
    locked_ = false;
}

// ---- Codes and quantities ------------------------------------------------

void SalesCheck::BeforeColUpdate(int col, const QVariant& oldValue, bool& cancel) {
    try {
        if (col == kBarcode)
            barcodeCheck(col, oldValue, cancel);
        else if (col == kKol)
            quantityCheck(col, cancel);
        else {
            lock();
            unlock();
        }
    } catch (const std::exception& e) {
        // Unlocks before reporting, so that neither the blocked grid nor the wait cursor outlasts
        // a look-up that threw.
        unlock();
        core::ReportError(place("perech_BeforeColUpdate"), core::asError(e));
        cancel = true;
    }
}

// Common way out of a failed barcode look-up. When the refused line was a new one, the flag makes
// the next RowColChange rebind the grid. The lock is released before the box, and an empty message
// shows no box, for a caller that has already shown its own.
void SalesCheck::refuse(bool& cancel, const QString& message, const QString& title) {
    RebindGrid = grid_.addNewMode();
    unlock();
    if (!message.isEmpty()) untilOK(message, title.isEmpty() ? kTitle : title);
    cancel = true;
}

void SalesCheck::barcodeCheck(int col, const QVariant& oldValue, bool& cancel) {
    NewLineKol = 0;
    lock();
    // A line that already has a code keeps it: a code can be entered only where the cell was
    // empty. The edit is cancelled without a message.
    if (!NullToDefault(oldValue, QString()).toString().isEmpty()) {
        unlock();
        cancel = true;
        return;
    }
    QString code = NullToDefault(grid_.columnValue(col), QString()).toString();
    if (code.isEmpty()) {
        unlock();
        cancel = true;
        return;
    }
    if (TrimBlanks(code).size() < 4) {
        unlock();
        untilOK(QStringLiteral("Код ") + code + QStringLiteral(" не соответствует стандартам EAN8 либо EAN13"), kTitle);
        cancel = true;
        return;
    }
    NewLineKol = 0;
    // Zero means "no product found" to AfterColUpdate. It stays zero until the last step of this
    // check, so the refusals below cannot lead to a filled line.
    NewLineTovarCode = 0;
    // Codes starting with 25 carry the quantity in the five digits after the first seven, in
    // thousandths. In 2512345012508 these are 01250, which gives 1.25. A code of another length,
    // or with anything but digits there, is cancelled without a message.
    if (code.startsWith(QStringLiteral("25"))) {
        static const QRegularExpression fiveDigits(QStringLiteral("^[0-9]{5}$"));
        const QString grams = code.mid(7, 5);
        if (code.size() != 13 || !fiveDigits.match(grams).hasMatch()) {
            unlock();
            cancel = true;
            return;
        }
        NewLineKol = grams.toInt() / 1000.0;
        // A code with 00000 in the quantity digits is entered as a quantity of 1, the same as an
        // ordinary code.
        if (NewLineKol == 0) NewLineKol = 1;
        code = code.left(7) + QStringLiteral("00000");
        grid_.setColumnValue(col, code);
    } else {
        NewLineKol = 1;
    }

    Recordset barcode = FindBarcodeRow(code);
    // A failed look-up is shown and reported before it counts as one without rows.
    core::ReportFailedRead(place("perech_BeforeColUpdate"), barcode);
    if (!barcode.isOpen() || barcode.eof()) {
        NewLineTovarCode = 0;
        NewLineKol = 0;
        refuse(cancel, QStringLiteral("Товар с кодом ") + grid_.columnText(col) +
                           QStringLiteral(" не найден в справочнике."));
        return;
    }

    QList<int> points;
    Recordset served = core::OpenStatic(QStringLiteral("select point_number from point_access"), core::LocalConnection());
    core::ReportFailedRead(place("perech_BeforeColUpdate"), served);
    if (served.isOpen())
        for (; !served.eof(); served.moveNext())
            points << NullToDefault(served.value(QStringLiteral("point_number")), 0).toInt();
    // Has to be caught before FindStockBatches, which cannot build its query from an empty list.
    // The box is shown here, so refuse gets no message.
    if (points.isEmpty()) {
        msgBox(QStringLiteral("Не заполнен список доступных точек."), Buttons::OK, Icon::None, kTitle);
        refuse(cancel);
        return;
    }

    const int tovarNumber = NullToDefault(barcode.value(QStringLiteral("tovar_number")), 0).toInt();
    // A reference to the shared state, not a local: AfterColUpdate takes the batch, name, price
    // and point from the current row of this same recordset.
    Recordset& r = core::form1State().r;
    r = FindStockBatches(tovarNumber, points);
    core::ReportFailedRead(place("perech_BeforeColUpdate"), r);
    if (!r.isOpen() || r.eof()) {
        refuse(cancel, QStringLiteral("Товар с кодом ") + grid_.columnText(col) +
                           QStringLiteral(" не найден на данной торговой точке."));
        return;
    }

    // The rows come largest first, so testing the first one is enough: with 5, 0 and -2 the sale
    // goes on, with 0 and -2 it is refused. A null quantity does not count as a shortage, and
    // allow_minus turns the test off.
    const QVariant firstKol = r.value(QStringLiteral("kol"));
    if (!core::allow_minus() && !firstKol.isNull() && firstKol.toDouble() <= 0) {
        QString text = QStringLiteral("По данным учетной системы товара для отгрузки недостаточно.\r\n"
                                      "Текущее количество товара \"") +
                       core::GetTovarName(tovarNumber) + QStringLiteral("\" на торговых точках:\r\n");
        // Walks a clone, so that listing the points does not use the shared recordset's own
        // cursor.
        Recordset all = r.clone();
        for (all.moveFirst(); !all.eof(); all.moveNext())
            text += QStringLiteral("\r\n") +
                    core::GetNameOfPoint(NullToDefault(all.value(QStringLiteral("point_number")), 0).toInt()) +
                    QStringLiteral(":\t") + number(all.value(QStringLiteral("kol")));
        refuse(cancel, text, QStringLiteral("Недостаточно товара для отгрузки."));
        return;
    }

    // The cell takes the code as the directory stores it, which may differ from the entered one in
    // its last character.
    grid_.setColumnValue(col, barcode.value(QStringLiteral("tovar_bar_code")));
    // Set last, after every refusal has been passed. A missing goods code becomes 0, and
    // AfterColUpdate then fills nothing.
    NewLineTovarCode = NullToDefault(barcode.value(QStringLiteral("tovar_code_number")), 0).toInt();
    unlock();
}

void SalesCheck::quantityCheck(int col, bool& cancel) {
    lock();
    const QString text = NullToDefault(grid_.columnValue(col), QString()).toString();
    // Every refusal of a quantity goes through here; the lock is released before the box waits for
    // an answer.
    const auto m6 = [&] {
        unlock();
        untilOK(QStringLiteral("Введено недопустимое количество."), kTitle);
        cancel = true;
    };
    const std::optional<double> q = ReadQuantity(text);
    if (TrimBlanks(text).isEmpty() || text == QStringLiteral("0") || !q || *q <= 0) return m6();
    grid_.setColumnValue(col, *q);
    // The limit is inclusive: 9999 passes and 9999.5 is refused. By now the cell holds the parsed
    // number rather than the typed text.
    if (*q > 9999) return m6();
    unlock();
}

// The new line from the largest batch. A line that cannot be filled and
// saved whole is not saved at all.
void SalesCheck::AfterColUpdate(int col) {
    if (col != kBarcode) return;
    Recordset& r = core::form1State().r;
    // Goes on only when the barcode check left a batch under the cursor and a product code.
    // Without these there is nothing to fill the line from.
    if (!r.isOpen() || r.eof() || NewLineTovarCode < 1) return;
    try {
        grid_.setColumnValue(kReestr, r.value(QStringLiteral("reestr_number")));
        grid_.setColumnValue(kTovarCode, NewLineTovarCode);
        grid_.setColumnValue(kName, r.value(QStringLiteral("tovar_name")));
        grid_.setColumnValue(kIzmer, r.value(QStringLiteral("izmer_name")));
        grid_.setColumnValue(kKol, NewLineKol);
        const double p = NullToDefault(r.value(QStringLiteral("cena_rozn")), 0).toDouble();
        const int buyer = NullToDefault(core::form1State().Form1Data.value(QStringLiteral("point2_number")), 0).toInt();
        const double d = core::GetDiscountPercent(buyer);
        // The discount is a fraction, 0.05 for 5%. Exact halves go to the even cent: 0.125 becomes
        // 0.12 and 0.375 becomes 0.38. repriceByCard uses the same formula, and the two must stay
        // alike or a repriced line would differ from a new one.
        grid_.setColumnValue(kPrice, platform::text::roundHalfEven((1 - d) * p, 2));
        grid_.setColumnValue(kPoint, NullToDefault(r.value(QStringLiteral("point_number")), 0));
        grid_.update();
        grid_.setRow(grid_.row() + 1);
    } catch (const std::exception& e) {
        // Drops the partly filled line, so that the check does not keep a product without its
        // price or batch.
        grid_.cancelAddNew();
        core::ReportError(place("perech_AfterColUpdate"), core::asError(e));
    }
}

// ---- Keys and the cursor -------------------------------------------------

void SalesCheck::KeyUp(int keyCode, int shift) {
    // Keys bound in the local `keyboard` table enter a barcode, but only while the cursor stands
    // in the barcode column.
    core::TrapVoid(place("perech_KeyUP"), [&] {
        if (grid_.col() != kBarcode) return;
        // 48 to 57 are the digit keys. They belong to a code being typed and are not looked up as
        // bound keys.
        if (keyCode >= 48 && keyCode <= 58) return;
        Recordset KeyboardData = core::OpenStatic(QStringLiteral("select * from keyboard where Keycode = ?"),
                                                  core::LocalConnection(), {keyCode});
        if (KeyboardData.eof()) {
            KeyboardData.close();
            return;
        }
        const QString bound = NullToDefault(KeyboardData.value(QStringLiteral("Barcode")), QString()).toString();
        // A key bound to an empty code clears the cell being edited, and does nothing when no edit
        // is open.
        if (bound.isEmpty()) {
            if (grid_.editing()) grid_.setColumnValue(kBarcode, QString());
        } else if (grid_.editing() || grid_.beginEdit(grid_.row(), kBarcode)) {
            // The bound code is typed into the cell and checked as any code is.
            grid_.setColumnValue(kBarcode, bound);
            grid_.setCol(kKol);
        }
        KeyboardData.close();
    });
}

void SalesCheck::RowColChange(int lastRow, int lastCol) {
    // A line without a code sends the cursor from the quantity back to the barcode, and a line
    // with a code sends it from the barcode to the quantity. After either move neither condition
    // holds, so a nested call caused by setCol would not bounce the cursor back.
    const auto cursorRules = [&] {
        const bool empty = NullToDefault(grid_.columnValue(kBarcode), QString()).toString().isEmpty();
        if (empty && grid_.col() == kKol)
            grid_.setCol(kBarcode);
        else if (!empty && grid_.col() == kBarcode)
            grid_.setCol(kKol);
    };
    if (RebindGrid) {
        // Cleared before the rebind, because rebinding and moving the row can raise this event
        // again, and a flag still set would start another rebind.
        RebindGrid = false;
        try {
            grid_.rebind();
            grid_.setRow(grid_.row() + 1);
            cursorRules();
        } catch (const std::exception&) {
        }
        return;
    }
    core::TrapVoid(place("perech_RowColChange"), cursorRules);
}

// ---- Lines, journal and total ----------------------------------------------

SalesCheck::JournalLine SalesCheck::journalContext() const {
    // The fields shared by the journal lines of one check. User and document number come from the
    // header snapshot, the client from the label as last filled.
    const Recordset& h = core::form1State().Form1Data;
    JournalLine line;
    line.user = NullToDefault(h.value(QStringLiteral("user_number")), 0).toString();
    line.document = NullToDefault(h.value(QStringLiteral("nakl_number")), 0).toString();
    line.client = header.point2_name;
    return line;
}

SalesCheck::JournalLine SalesCheck::journalOfCurrentRow(const QString& event, const QString& last) const {
    JournalLine line = journalContext();
    line.event = event;
    line.barcode = NullToDefault(grid_.columnValue(kBarcode), QString()).toString();
    line.goods = NullToDefault(grid_.columnValue(kName), QString()).toString();
    line.quantity = number(grid_.columnValue(kKol));
    line.price = number(grid_.columnValue(kPrice));
    line.last = last;
    return line;
}

// The time is taken here, at writing, and not when the line was prepared.
void SalesCheck::write(const JournalLine& l) {
    core::WriteStringToFile(l.user, core::JournalTime(), l.document,
                            l.event, l.client, l.barcode, l.goods, l.quantity, l.price, l.last);
}

void SalesCheck::BeforeColEdit(int colIndex, bool& cancel) {
    core::TrapVoid(place("perech_BeforeColEdit"), [&] {
        // A new line has no earlier values to record, and the entry row below the last record has
        // no data.
        if (grid_.addNewMode() || grid_.row() >= grid_.recordCount()) return;
        write(journalOfCurrentRow(QStringLiteral("Ред-е стр. До измен.")));
    });
}

// The line is journalled once it has been written.
void SalesCheck::BeforeUpdate(bool& cancel) {
    // Cleared first, so that if building the line fails, AfterUpdate does not write one left from
    // an earlier save.
    pendingJournal_.reset();
    core::TrapVoid(place("perech_BeforeUpdate"), [&] {
        pendingJournal_ = journalOfCurrentRow(grid_.addNewMode() ? QStringLiteral("Новая стр.")
                                                                 : QStringLiteral("Ред-е стр. После измен."));
    });
}

void SalesCheck::AfterUpdate() {
    if (pendingJournal_) write(*pendingJournal_);
    pendingJournal_.reset();
    perech_AfterUpdate();
}

void SalesCheck::BeforeDelete(bool& cancel) {
    pendingJournal_.reset();
    core::TrapVoid(place("perech_BeforeDelete"), [&] {
        // The values are read now because the row is gone by the time AfterDelete runs.
        JournalLine line = journalOfCurrentRow(QString());
        if (!core::allow_delete()) {
            msgBox(QStringLiteral("Удаление товаров из чека запрещено администратором."), Buttons::OK,
                   Icon::Exclamation, kTitle);
            line.event = QStringLiteral("Отказано в удалении строки чека");
            // Written at once: the deletion is cancelled, so no AfterDelete will follow to write
            // it.
            write(line);
            cancel = true;
            return;
        }
        QString reason;
        if (core::conf_delete()) {
            reason = AskDeleteReason();
            // AskDeleteReason gives an empty text both for a cancelled box and for blanks only, so
            // either one stops the deletion.
            if (reason.isEmpty()) {
                msgBox(QStringLiteral("Основание для удаления не может быть пустым."), Buttons::OK, Icon::Exclamation,
                       kTitle);
                cancel = true;
                return;
            }
        }
        line.event = QStringLiteral("Удал. стр.");
        line.last = QStringLiteral("Основание: ") + reason;
        // Held until AfterDelete, so a deletion that does not go through leaves no line in the
        // journal.
        pendingJournal_ = line;
    });
}

void SalesCheck::AfterDelete() {
    if (pendingJournal_) write(*pendingJournal_);
    pendingJournal_.reset();
    core::TrapVoid(place("perech_AfterDelete"), [&] { perech_AfterUpdate(); });
}

// Computes price times quantity for the row of `bookmark`, which need not be the current one.
// Nulls count as 0, and when a cell cannot be read the value stays as it was passed in.
void SalesCheck::UnboundColumnFetch(int bookmark, int colIndex, QVariant& value) {
    if (perechColumns()[colIndex].caption.compare(QStringLiteral("Сумма"), Qt::CaseInsensitive) != 0) return;
    try {
        value = NullToDefault(grid_.cellAt(bookmark, kPrice), 0).toDouble() *
                NullToDefault(grid_.cellAt(bookmark, kKol), 0).toDouble();
    } catch (const std::exception&) {
    }
}

void SalesCheck::perech_AfterUpdate() {
    core::TrapVoid(place("perech_AfterUpdate"), [&] {
        // A caller that read ListData again has the grid show what it read.
        if (grid_.stale()) grid_.refresh();
        // The total is summed again from the list rather than adjusted by the changed line, so one
        // call covers a save, a deletion, a cleared check and a repricing alike. The footer shows
        // it at once, the label only after the timer fires.
        CheckTotal = core::GetListSum(0);
        grid_.setFooter(kSumma, platform::text::format(CheckTotal, QStringLiteral("0.00")));
        // A running timer is not restarted: the label is repainted at most once per interval.
        if (!Timer1.isActive()) Timer1.start();
    });
}

void SalesCheck::Timer1_Timer() {
    core::TrapVoid(place("Timer1_Timer"), [&] {
        // The timer repeats by itself, so it is stopped here. The next change of the check starts
        // it again.
        Timer1.stop();
        PoluchCalc();
    });
}

void SalesCheck::PoluchCalc() {
    core::TrapVoid(place("PoluchCalc"), [&] {
        // Formats the total as it stands when the timer fires: several lines saved within one
        // interval cause a single repaint with the last sum.
        RedSumma = platform::text::format(CheckTotal, QStringLiteral("0.00"));
        notify();
    });
}

// ---- The check as a whole --------------------------------------------------

bool SalesCheck::newCheck() {
    // Returns false when anything throws, after the error has been trapped; btnClear_Click relies
    // on this to leave the journal alone.
    return core::Trap(place("CreateNewGIN"), false, [&] {
        platform::db::Connection& c = core::LocalConnection();
        Recordset& h = core::form1State().Form1Data;
        if (!h.isOpen()) h = core::OpenStatic(QStringLiteral("select * from nakl"), c);
        try {
            // The header is read again before the commit, so a failed read also undoes the
            // replacement. On an exception the transaction object is destroyed before the handler
            // runs, which therefore reads the state after the rollback.
            platform::db::Transaction tx(c);
            ReplaceWithNewCheck(c, core::GetPoint2Number(), core::GetArticlNumber(), core::form1State().UserNumber,
                                platform::ui::clock().today());
            h.requery();
            tx.commit();
        } catch (...) {
            // The snapshot may hold what the rollback undid.
            try {
                if (h.isOpen()) {
                    h.requery();
                } else {
                    h = core::OpenStatic(QStringLiteral("select * from nakl"), c);
                }
            } catch (const std::exception&) {
            }
            // The original error goes on to Trap; a failure of the re-read above is swallowed so
            // that it cannot take its place.
            throw;
        }
        fillHeader();
        return true;
    });
}

// Looks up the names behind the numbers of the snapshot. The window is notified once at the end,
// not after each label. A discount of 0.05 shows as 5.00%.
void SalesCheck::fillHeader() {
    const Recordset& h = core::form1State().Form1Data;
    const int buyer = NullToDefault(h.value(QStringLiteral("point2_number")), 0).toInt();
    header.point2_name = core::GetNameOfPoint(buyer);
    header.articl_name = core::GetArticlName(NullToDefault(h.value(QStringLiteral("articl_number")), 0).toInt());
    header.nakl_number = NullToDefault(h.value(QStringLiteral("nakl_number")), 0).toString();
    header.user_name = core::GetUserName(NullToDefault(h.value(QStringLiteral("user_number")), 0).toInt());
    header.skidka = platform::text::format(core::GetDiscountPercent(buyer), QStringLiteral("#0.00%"));
    notify();
}

// For a check that has already been replaced elsewhere: reads the new header and refills the
// labels without creating another check.
void SalesCheck::checkReplaced() {
    core::TrapVoid(place("CreateNewGIN"), [&] {
        Recordset& h = core::form1State().Form1Data;
        if (h.isOpen())
            h.requery();
        else
            h = core::OpenStatic(QStringLiteral("select * from nakl"), core::LocalConnection());
        fillHeader();
    });
}

void SalesCheck::CreateNewGIN() { newCheck(); }

// Asks for the reason and returns it without outer blanks; cancelling the box and entering only
// blanks both give an empty text.
QString SalesCheck::AskDeleteReason() {
    const std::optional<QString> answer = platform::ui::dialogs().input(
        QStringLiteral("Введите основание для удаления чека. В основании укажите причины очистки списка."),
        QStringLiteral("Удаление списка товаров"), QString());
    return answer ? TrimBlanks(*answer) : QString();
}

void SalesCheck::btnClear_Click() {
    core::TrapVoid(place("btnClear_Click"), [&] {
        // Opened before the replacement, because the journal lines below are built from the rows
        // that it removes.
        Recordset lines = core::OpenStatic(QStringLiteral("select * from list "), core::LocalConnection());
        if (lines.eof()) {
            msgBox(QStringLiteral("Чек пуст."), Buttons::OK, Icon::Information, kTitle);
            return;
        }
        if (!core::allow_delete()) {
            msgBox(QStringLiteral("Очистка и удаление чека запрещена администратором."), Buttons::OK,
                   Icon::Exclamation, kTitle);
            return;
        }
        if (msgBox(QStringLiteral("Действительно хотите очистить и удалиь чек?"), Buttons::YesNo, Icon::Question,
                   kTitle) != Answer::Yes)
            return;
        QString reason;
        if (core::conf_delete()) {
            reason = AskDeleteReason();
            if (reason.isEmpty()) {
                msgBox(QStringLiteral("Основание для удаления не может быть пустым!"), Buttons::OK, Icon::None, kTitle);
                return;
            }
        }
        // Collected in memory first: after newCheck both the rows and the old document number in
        // the header are gone.
        std::vector<JournalLine> journal;
        const JournalLine context = journalContext();
        for (; !lines.eof(); lines.moveNext()) {
            JournalLine l = context;
            l.event = QStringLiteral("Кнопка <Удалить чек>");
            l.barcode = NullToDefault(lines.value(QStringLiteral("tovar_bar_code")), QString()).toString();
            l.goods = NullToDefault(lines.value(QStringLiteral("tovar_name")), QString()).toString();
            const QVariant kol = lines.value(QStringLiteral("kol"));
            const QVariant price = lines.value(QStringLiteral("cena_rozn"));
            l.quantity = kol.isNull() ? QStringLiteral("0") : number(kol);
            // A missing price is journalled as empty text, while a missing quantity becomes "0".
            l.price = price.isNull() ? QString() : number(price);
            l.last = QStringLiteral("Основание: ") + reason;
            journal.push_back(l);
        }
        // The lines are journalled once the check is really gone.
        if (!newCheck()) return;
        for (const JournalLine& l : journal) write(l);
        if (focusGrid) focusGrid();
        grid_.rebind();
        perech_AfterUpdate();
    });
}

void SalesCheck::repriceByCard() {
    core::TrapVoid(place("mnuDiscountCard_Click"), [&] {
        Recordset& h = core::form1State().Form1Data;
        Recordset& lines = grid_.source();
        int buyer = NullToDefault(h.value(QStringLiteral("point2_number")), 0).toInt();
        // A check without a buyer gets the default one, and the number is stored in the header
        // with the update below.
        if (buyer == 0) {
            buyer = core::GetPoint2Number();
            h.setValue(QStringLiteral("point2_number"), buyer);
        }
        double d = 0;
        try {
            // Buyer and prices change together: if one line fails, the check keeps its former
            // buyer and all its former prices.
            platform::db::Transaction tx(core::LocalConnection());
            h.update();
            d = core::GetDiscountPercent(buyer);
            if (lines.isOpen() && lines.recordCount() > 0) {
                for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
                    const int reestr = NullToDefault(lines.value(QStringLiteral("reestr_number")), 0).toInt();
                    Recordset price = core::OpenStatic(QStringLiteral("select cena_rozn from reestr where reestr_number = ?"),
                                                       core::MainConnection(), {reestr});
                    // A batch that is no longer found leaves its line at the old price.
                    if (price.eof()) continue;
                    // Starts from the batch's own price and not from the line's, so discounts do
                    // not pile up: at 100, a card of 10% gives 90, and a later one of 5% gives 95,
                    // not 85.50.
                    const double p = NullToDefault(price.value(QStringLiteral("cena_rozn")), 0).toDouble();
                    lines.setValue(QStringLiteral("cena_rozn"), platform::text::roundHalfEven((1 - d) * p, 2));
                    lines.update();
                }
            }
            tx.commit();
        } catch (...) {
            // Back to what the tables hold: the previous buyer and prices.
            h.cancelUpdate();
            // The two repairs have separate handlers, so a failed re-read of the header does not
            // keep the grid from being rebound, and the first error is the one rethrown.
            try {
                h.requery();
            } catch (const std::exception&) {
            }
            try {
                grid_.rebind();
            } catch (const std::exception&) {
            }
            throw;
        }
        // The labels change only after the commit, so a failed repricing leaves the old buyer and
        // discount on screen.
        header.point2_name = core::GetNameOfPoint(buyer);
        header.skidka = platform::text::format(d, QStringLiteral("#0.00%"));
        notify();
        if (!lines.isOpen() || lines.recordCount() == 0) return;
        // The snapshot holds the new prices already.
        grid_.refresh();
        // The loop left the grid's own recordset past its end. It is put back on a real record,
        // and the grid cursor goes to the entry row, ready for the next code.
        lines.moveLast();
        grid_.setRow(grid_.newRowIndex());
        perech_AfterUpdate();
    });
}

}  // namespace cashier
