/*
 * Posts the open check: tests and questions first, then one database transaction with the fiscal
 * receipts as its last step before the commit, and after that the final file names, the journal
 * and the slip. Both buttons run post, which calls resume, prepare and book in that order; at
 * start-up resumePending can enter book directly for an interrupted check. A posting record names
 * the receipts begun and printed, so that a later try does not print them again. fiscal_ holds the
 * mark to be booked, storedMark_ whether an abort must take a mark back, and place_ the step named
 * in an error report.
 */
#include "cashier/posting.h"

#include "cashier/newcheck.h"
#include "sale/grrfile.h"
#include "sale/slips.h"
#include "sale/postingrecord.h"
#include "sale/resume.h"
#include "sale/salejournal.h"
#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "core/lookups.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/statements.h"
#include "core/users.h"
#include "core/values.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/error.h"
#include "platform/fiscal/emulator.h"
#include "platform/report/report.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/text/textfile.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cstdlib>
#include <optional>

namespace cashier {

using platform::Error;
using platform::db::Recordset;
using sale::BeginGrrFile;
using sale::CloseGrrFile;
using sale::CreateSlipLayout;
using sale::GrrBaseName;
using sale::GrrFiscalMark;
using sale::GrrWriter;
using sale::SlipLayout;
using sale::WriteGrrLine;
namespace ui = platform::ui;
namespace text = platform::text;

namespace {

// Step names for the error report. place_ is set to one of these before each stage, so that a
// report written by a shared handler still tells which stage threw.
const QString kPlace = QStringLiteral("Form1: btnApprove_click");
const QString kPlaceSync = QStringLiteral("Form1: btnApprove_click - синхронизация ");
const QString kPlaceLines = QStringLiteral("Form1: btnApprove_click - наполнение чеков");
const QString kPlaceFiscal = QStringLiteral("Form1: btnApprove_click - создание фискального чека ");
const QString kPlaceNaklArh = QStringLiteral("Form1: btnApprove_click - запись в таблицу n_arh ");
const QString kPlaceDesks = QStringLiteral("Form1: btnApprove_click - обновление остатков касс ");
const QString kPlaceArchive = QStringLiteral("Form1: btnApprove_click - добавление списка товаров в архив ");
const QString kPlaceSlip = QStringLiteral("Form1: btnApprove_click - печать чека ");
const QString kTitle = QStringLiteral("Brovenal");

const QString kPrinterQuestion = QStringList{
    QStringLiteral("Отсутствует подключение к фискальному регистратору."),
    QStringLiteral("В настройках рабочего места кассира фискальный регистратор активирован, однако дальнейшая "
                   "работа с ним невозможна из-за отсутствия подключения."),
    QStringLiteral("Пожалуйста, проверьте работоспособность фискального регистратора либо отключите его в "
                   "настройках Brovenal."),
    QString(),
    QStringLiteral("Попытаться восстановить подключение?"),
    QString(),
    QStringLiteral("ДА - Восстановить подключение"),
    QStringLiteral("НЕТ - Отменить выполнение команды"),
}.join(QStringLiteral("\r\n"));

// A yes/no column: Null and 0 are false.
bool isTrue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // A nonzero number is true, so 1 and -1 both count; text that is not a number converts to 0
    // and reads as false.
    return v.toDouble() != 0;
}

int whole(const QVariant& v) { return core::NullToDefault(v, 0).toInt(); }
double number(const QVariant& v) { return core::NullToDefault(v, 0.0).toDouble(); }
QString textOf(const QVariant& v) { return core::NullToDefault(v, QString()).toString(); }

// Dates, times and numbers of the journal in the system's own form.
QString timeText(const QTime& t) { return text::formatTime(t, QStringLiteral("hh:nn:ss")); }
QString dateTimeText(const QDateTime& dt) {
    return text::formatDate(dt.date(), QStringLiteral("dd/mm/yyyy")) + u' ' + timeText(dt.time());
}

// The settings a booking needs, read so that a failed read fails the booking
// (a getter would give its default and the booking would go on with it).
struct BookingSettings {
    bool fpEnable = false;
    bool printSlips = false;
    int point2Number = 0;
    int articlNumber = 0;
    int slipWidth = 0;
    int marginLeft = 0;
};

BookingSettings readSettings(platform::db::Connection& c) {
    Recordset rs;
    rs.open(QStringLiteral("select * from settings"), c);
    BookingSettings s;
    // Without a settings row the defaults stand: no fiscal printing, no slips and zero for the
    // numbers. A failing read throws instead and ends the booking.
    if (rs.eof()) return s;
    s.fpEnable = isTrue(rs.value(QStringLiteral("fp_enable")));
    s.printSlips = isTrue(rs.value(QStringLiteral("print_slips")));
    s.point2Number = whole(rs.value(QStringLiteral("point2_number")));
    s.articlNumber = whole(rs.value(QStringLiteral("articl_number")));
    // A Null width becomes 0, which book accepts, as it takes 0 to 2 for a slip layout.
    s.slipWidth = whole(rs.value(QStringLiteral("slip_width")));
    s.marginLeft = whole(rs.value(QStringLiteral("margin_left")));
    return s;
}

void showPostingError(const Error& e) { ui::msgBox(core::MaskPasswords(e.description()) + QStringLiteral(" ErrorCommand = ")); }

void requeryHeader() {
    // Updates sent as SQL through the connection do not pass through the window's header
    // recordset, so it has to be read again to show them. A closed one is left alone.
    Recordset& header = core::form1State().Form1Data;
    if (header.isOpen()) header.requery();
}

}  // namespace

// What one point contributes to the booking. It is filled inside the transaction and outlives it,
// since afterBooking still needs the file name and the journal lines. sales is filled for a fiscal
// point and holds rounded values for the printer; lines holds the unrounded ones as text.
struct CheckPosting::PointPlan {
    struct Sale {
        // code is the line's reestr_number. The price is rounded to 2 decimals and the quantity to
        // 3; the name is cut to 46 characters and the unit to 4.
        double code, price, quantity;
        QString name, unit;
    };
    using Line = sale::JournalLine;
    int number = 0;
    bool fiscal = false;   // a fiscal receipt belongs to this point
    bool printed = false;  // printed by an earlier try of this check
    QList<Sale> sales;
    double fiscalSum = 0;  // of the rounded line amounts
    QList<Line> lines;     // for the journal
    // Includes the folder. The file is base plus ".tmp" while the transaction runs and base plus
    // ".grr" once the booking is committed.
    QString base;          // the exchange file without its ending
    bool published = false;
};

// Carries the data of the booked check past the commit. By then nakl and list hold the new check,
// so what the journal and the slip need has to be gathered here beforehand.
struct CheckPosting::Plan {
    qint64 check = 0;
    QString user;      // the check's user, as the journal names it
    QString client;    // the buyer, as the window shows it
    QString event;     // "Утв. по F2" or "Утв. по F11"
    QList<PointPlan> points;
    std::optional<Recordset> slip;  // the check's lines as the slip reads them, taken before it is emptied
    int slipWidth = 0;
    int marginLeft = 0;
};

// printer_ has to be a reference, as a unique_ptr cannot be copied from the caller's. A driver
// created or replaced here is therefore the owner's driver too. makeDriver_ is called when the
// pointer is null or the connection is to be rebuilt.
CheckPosting::CheckPosting(platform::db::Connection& connection, std::unique_ptr<Driver>& printer,
                           DriverFactory makeDriver, platform::ui::Clock& clock)
    : c_(connection), printer_(printer), makeDriver_(std::move(makeDriver)), clock_(clock) {}

CheckPosting::~CheckPosting() = default;

void CheckPosting::journal(const QString& user, const QString& document, const QString& event, const QString& client,
                           const QString& barcode, const QString& goods, const QString& quantity,
                           const QString& price) {
    core::WriteStringToFile(user, timeText(clock_.time()), document, event, client, barcode, goods, quantity, price,
                            QString());
}

QString CheckPosting::buyerName(int buyer) {
    return window.buyerCaption ? window.buyerCaption() : core::GetNameOfPoint(buyer);
}

// A check number of 0 or less means that the header was not read before the posting failed; the
// mark is then set on whatever rows nakl holds. The requery lets the window see the change.
void CheckPosting::setFiscalMark(qint64 check, bool fiscal) {
    if (check > 0)
        c_.execute(QStringLiteral("update nakl set fiscal_document=? where nakl_number=?"), {fiscal, check});
    else
        c_.execute(QStringLiteral("update nakl set fiscal_document=?"), {fiscal});
    requeryHeader();
}

// Takes back a fiscal mark that the header carried before this posting. With storedMark_ false
// there is nothing to undo: a mark written by book itself disappears with its transaction.
void CheckPosting::abort(qint64 check) {
    if (storedMark_) core::TrapVoid(kPlace, [&] { setFiscalMark(check, false); });
}

qint16 CheckPosting::printerConnected() {
    if (!printer_) printer_ = makeDriver_();
    return printer_->FpConnected();
}

bool CheckPosting::reconnect() {
    // The old driver lets go of the port before a new one opens it.
    if (printer_) {
        try {
            printer_->FpClose();
        } catch (const std::exception&) {
            // it is discarded in any case
        }
        printer_.reset();
    }
    // The port is opened first, then the setup and SmenBegin are sent, and FpConnected gives the
    // verdict. An exception from one of these steps leaves prepare as well and is shown and
    // reported by post.
    printer_ = makeDriver_();
    printer_->FpOpenPort(core::FP_com_port());
    printer_->FpSetup(QStringLiteral("1"), QStringLiteral("0"));
    QString answer;
    printer_->FpCommand(QStringLiteral("SmenBegin"), 0, QStringLiteral("0"), answer);
    return printer_->FpConnected() != 0;
}

// The fiscal button's mark is kept with the posting and stored with its
// booking: an abort would only take it back.
void CheckPosting::btnApproveFiscal_Click() { post(true); }

void CheckPosting::btnApprove_Click() { post(false); }

// Common path of both buttons. resume comes first, so that leftovers of an earlier posting are
// settled before prepare reads the record. An exception in prepare is shown and reported under
// place_, a plain refusal is not; both end in abort. book deals with its own failures.
void CheckPosting::post(bool fiscalButton) {
    core::SettingsScope settingsRead;  // one read of the row for the whole posting
    // What an earlier posting left; a check whose receipt is out is this
    // posting's to book, with its marks.
    resume(false);
    qint64 check = 0;
    place_ = kPlace;
    storedMark_ = true;  // until read: an abort unmarks
    try {
        if (prepare(check, fiscalButton) == Stop::Abort) {
            abort(check);
            return;
        }
    } catch (const std::exception& ex) {
        const Error e = core::asError(ex);
        showPostingError(e);
        core::WriteErrorReport(place_, core::errorText(e));
        abort(check);
        return;
    }
    book(check);
}

// Holds the questions and tests that can still refuse the posting before its transaction starts.
// check is filled as soon as the header is read, so that a later refusal unmarks just that check.
CheckPosting::Stop CheckPosting::prepare(qint64& check, bool fiscalButton) {
    // The edit in progress first, so that the total tested is the one booked.
    if (window.savePendingEdit) {
        bool saved = false;
        // An exception while saving counts as not saved, so the posting stops rather than book the
        // check without the edit.
        try {
            saved = window.savePendingEdit();
        } catch (const std::exception&) {
        }
        if (!saved) return Stop::Abort;
    }

    place_ = kPlace;
    // Cleared before reading, because ReadRecord may find nothing or throw, and a record left from
    // an earlier posting must not decide about this one.
    carried_.reset();
    if (std::optional<sale::PostingRecord> r = sale::ReadRecord()) carried_ = std::move(*r);
    Recordset header;
    header.open(QStringLiteral("select nakl_number, user_number, fiscal_document from nakl"), c_);
    check = header.value(QStringLiteral("nakl_number")).toLongLong();
    const QString user = textOf(header.value(QStringLiteral("user_number")));
    const QString document = QString::number(check);
    storedMark_ = isTrue(header.value(QStringLiteral("fiscal_document")));
    bool fiscal = storedMark_ || fiscalButton;

    const double total = core::ListSum(c_, 0);
    // Totals of 0, 0.004 or below zero are refused alike. A test for exactly 0 could be missed by
    // a small remainder of floating-point addition.
    if (total < 0.01) {
        ui::msgBox(QStringLiteral("Сумма чека равна 0. Утверждение чека невозможно."), ui::Buttons::OK,
                   ui::Icon::Exclamation, QStringLiteral("Отмена операции"));
        return Stop::Abort;
    }

    // The clock may stay as it is when the server cannot be asked.
    try {
        const QDateTime before = clock_.now();
        const QDateTime server = window.serverTime ? window.serverTime() : core::GetServerDateTime();
        // A day has 86,400,000 ms, so 0.0001 day is 8640 ms: a clock 8 seconds off stays, one 9
        // seconds off is set, whether fast or slow. An invalid server time makes msecsTo return 0
        // and changes nothing. This runs before book, which takes the check's date and time from
        // the same clock.
        if (std::llabs(before.msecsTo(server)) > 8640) {  // 0.0001 day
            clock_.set(server);
            journal(user, document, QStringLiteral("Синхронизация с сервером"),
                    QStringLiteral("Лок. дата/время до синхр-ции: ") + dateTimeText(before),
                    QStringLiteral("Лок. дата/время после синхр-ции: ") + dateTimeText(server));
        }
    } catch (const std::exception& e) {
        core::WriteErrorReport(kPlaceSync, core::errorText(core::asError(e)));
    }

    // Rights that cannot be tested are refused.
    const int cashier = core::form1State().UserNumber;
    bool allowed = false;
    try {
        allowed = core::CheckUserRights(cashier);
    } catch (const std::exception& e) {
        core::WriteErrorReport(kPlaceSync, core::errorText(core::asError(e)));
    }
    if (!allowed) {
        ui::msgBox(QStringLiteral("Пожалуйста, обратитесь к администратору учетной системы."), ui::Buttons::OK,
                   ui::Icon::None, kTitle);
        journal(user, document, QStringLiteral("Отказано в утверждении чека (отсутствуют некоторые права)"),
                QStringLiteral("Кассир: ") + QString::number(cashier) + QStringLiteral(" (") +
                    core::GetUserName(cashier) + u')');
        return Stop::Abort;
    }

    // Lines of a point this desk does not serve would be paid and never booked.
    Recordset unserved;
    // The Null test is needed beside "not in", since SQL's "not in" does not come out true for a
    // Null point_number. One row is enough to refuse; the first one supplies the number in the
    // message.
    unserved.open(QStringLiteral("select point_number from list where point_number is null or point_number not in "
                                 "(select point_number from point_access) order by point_number"),
                  c_);
    if (!unserved.eof()) {
        const QVariant p = unserved.value(QStringLiteral("point_number"));
        ui::msgBox(QStringLiteral("В чеке есть товары торговой точки ") +
                       (p.isNull() ? QStringLiteral("без номера") : QStringLiteral("№ ") + p.toString()) +
                       QStringLiteral(", которую это рабочее место не обслуживает. Утверждение чека невозможно."),
                   ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Отмена операции"));
        return Stop::Abort;
    }

    core::form1State().MayApprovNakl = false;
    // With no approvePayment handler set, paid is false and the posting ends: a missing handler
    // does not count as a payment. The total is passed as text with two decimals.
    const bool paid = window.approvePayment && window.approvePayment(text::format(total, QStringLiteral("###0.00")));
    if (!paid) return Stop::Abort;

    // A check whose receipt is printed already is booked as fiscal, whichever button.
    const bool printedBefore =
        carried_ && carried_->front == u"shop" && carried_->check == check && carried_->anyPrinted();
    // A record counts as printed before only if its front is "shop" and its check number is this
    // one, so a leftover of another check cannot turn this one fiscal. book writes this value into
    // the header.
    fiscal_ = fiscal || printedBefore;

    const QString question = fiscal_ ? QStringLiteral("Утвердить чек как фискальный?") : QStringLiteral("Утвердить чек?");
    if (ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes) return Stop::Abort;

    // The test depends on the setting and not on fiscal_: with the printer enabled, an ordinary
    // check stops at a lost connection too.
    if (core::fp_en_or_dis() && printerConnected() == 0) {
        if (ui::msgBox(kPrinterQuestion, ui::Buttons::YesNo, ui::Icon::Critical, kTitle) != ui::Answer::Yes)
            return Stop::Abort;
        if (!reconnect()) {
            ui::msgBox(QStringLiteral("Не удалось восстановить подключение."), ui::Buttons::OK, ui::Icon::Critical,
                       kTitle);
            return Stop::Abort;
        }
        ui::msgBox(QStringLiteral("Подключение успешно восстановлено!"), ui::Buttons::OK, ui::Icon::Exclamation,
                   kTitle);
    }
    return Stop::Done;
}

// Passes the carried record on only if it belongs to this check, and books under the user now at
// the desk. A resume at start-up takes the cashier from the record instead.
void CheckPosting::book(qint64 check) {
    sale::PostingRecord* carried =
        carried_ && carried_->front == u"shop" && carried_->check == check ? &*carried_ : nullptr;
    book(check, carried, core::form1State().UserNumber);
}

// Books the check and returns true once it is committed. The database rows come before the
// receipts because a rollback can undo rows but not a printed receipt; the less there is left to
// fail after printing, the better. A failure inside the transaction is caught, shown and answered
// with false, and the check stays open.
bool CheckPosting::book(qint64 check, sale::PostingRecord* carried, int cashier) {
    // A receipt begun by an earlier try and never marked: the printer says
    // whether it is out, or the check waits.
    if (carried && !carried->undecided().isEmpty()) {
        if (!printer_) printer_ = makeDriver_();
        // Without the printer's answer the booking stops before touching the database: printing
        // again could give a second receipt, and skipping it could leave the sale without one.
        if (!sale::DecideReceipts(*carried, printer_.get())) {
            const Error e(platform::fiscal::fperr::NO_LINK,
                          QStringLiteral("Фискальный регистратор не ответил, напечатан ли фискальный чек"));
            showPostingError(e);
            core::WriteErrorReport(kPlaceFiscal, core::errorText(e));
            abort(check);
            return false;
        }
    }
    // A receipt out makes the check fiscal, whichever button.
    if (carried && carried->anyPrinted()) fiscal_ = true;

    sale::PostingScope running;
    Plan plan;
    plan.check = check;
    sale::PostingRecord record;
    bool recorded = false;
    try {
        // Declared inside the try, so it is destroyed before the handler below runs and abort's
        // update is not part of it. plan and record stand outside because the handler reads them.
        platform::db::Transaction tx(c_);
        place_ = kPlace;
        // The date and time are read once, so that the archive rows of the various points carry
        // the same moment and the new check the same date.
        const QDate today = clock_.today();
        const QTime now = clock_.time();
        c_.execute(QStringLiteral("update nakl set date_utv=?, fiscal_document=? where nakl_number=?"),
                   {today, fiscal_, check});
        Recordset header;
        // Read after the update above and in the same transaction, so date_utv and fiscal_document
        // are the values just written. The files and archive rows below take them from here.
        header.open(QStringLiteral("select * from nakl where nakl_number=?"), c_, {check});
        const BookingSettings settings = readSettings(c_);
        const QVariant headerUser = header.value(QStringLiteral("user_number"));
        const int buyer = whole(header.value(QStringLiteral("point2_number")));
        const bool fiscalCheck = isTrue(header.value(QStringLiteral("fiscal_document")));
        plan.user = textOf(headerUser);
        plan.client = buyerName(buyer);
        plan.event = sale::SaleEvent(fiscalCheck);
        const double discount = core::GetDiscountPercent(buyer);

        // The points with lines and what each hands out, known before the
        // first file and the first receipt, so the record can name them.
        const QString folder = core::PathToOutput();
        // Runs parallel to plan.points: the same index means the same point. The recordsets are
        // needed only within the transaction, while the plan goes on to afterBooking.
        struct Work {
            Recordset point, lines;
            bool fiscalPoint = false;
        };
        std::vector<Work> work;
        Recordset points;
        points.open(QStringLiteral("select * from point_access"), c_);
        for (; !points.eof(); points.moveNext()) {
            const int point = whole(points.value(QStringLiteral("point_number")));
            Recordset lines;
            lines.open(QStringLiteral("select * from list where point_number=?"), c_, {point});
            // A point without lines gets no exchange file, archive row or receipt, and its balance
            // is not touched.
            if (lines.eof()) continue;
            // points moves on with the loop, so each entry needs a cursor of its own. The bookmark
            // puts the clone on this point's row, where BeginGrrFile and GrrFiscalMark read it
            // later.
            Recordset here = points.clone();
            here.setBookmark(points.bookmark());
            plan.points.append(PointPlan{});
            PointPlan& pp = plan.points.last();
            pp.number = point;
            const bool fiscalPoint = fiscalCheck && isTrue(points.value(QStringLiteral("fiscal_print")));
            pp.printed = carried && carried->printed.contains(point);
            // The receipt and the cash balance are decided separately. With fp_enable off, a
            // fiscal check at a fiscal_print point prints nothing, yet its sum goes to
            // rest_kassa_fiscal. A point already printed stays fiscal here even if the setting has
            // been switched off since.
            pp.fiscal = pp.printed || (fiscalPoint && settings.fpEnable);
            pp.base = GrrBaseName(header, points, folder);
            work.push_back({std::move(here), std::move(lines), fiscalPoint});
        }

        record.id = sale::NewPostingId();
        record.front = QStringLiteral("shop");
        record.check = check;
        record.fiscal = fiscal_;
        record.cashier = cashier;
        record.journal = core::JournalFilePath(plan.user);
        for (const PointPlan& pp : plan.points) {
            record.files << pp.base;
            if (pp.fiscal) record.receipts << pp.number;
            if (pp.printed) {
                // The new record takes the place of the old one and must keep what is known of
                // receipts already out. If the old one has no count from before the receipt, it is
                // one less than the receipt's own: printed 57 gives intended 56.
                record.intended.insert(pp.number, carried->intended.value(pp.number, carried->printed.value(pp.number) - 1));
                record.printed.insert(pp.number, carried->printed.value(pp.number));
            }
        }
        // recorded becomes true only after the write has succeeded, and the handler closes a
        // record only then. With no points there is nothing to resume, so none is written.
        if (!plan.points.isEmpty()) {
            sale::WriteRecord(record);
            recorded = true;
        }

        // One pass over a point's lines feeds the exchange file, the journal and the receipt.
        // After it come the point's nakl_arh row and its balance. The receipt is only collected
        // here and printed after the loop.
        for (qsizetype i = 0; i < plan.points.size(); ++i) {
            PointPlan& pp = plan.points[i];
            Work& w = work[size_t(i)];
            const int point = pp.number;
            place_ = kPlace;
            const double sum = core::ListSum(c_, point);
            GrrWriter file = BeginGrrFile(header, w.point, folder, sum);

            place_ = kPlaceLines;
            // Raised once for each fiscal point, with a Null counting as 0. A receipt printed by
            // an earlier try counts here too, because that try's raise was undone with its
            // transaction.
            if (pp.fiscal)
                c_.execute(core::Statement(c_, core::statements::UpdateFirstSettingsRow)
                               .arg(QStringLiteral("next_doc_number=coalesce(next_doc_number,0)+1")));
            for (; !w.lines.eof(); w.lines.moveNext()) {
                WriteGrrLine(file, w.lines);
                const double kol = number(w.lines.value(QStringLiteral("kol")));
                const double price = number(w.lines.value(QStringLiteral("cena_rozn")));
                pp.lines.append(PointPlan::Line{textOf(w.lines.value(QStringLiteral("tovar_name"))),
                                                text::general(kol), text::general(price)});
                if (pp.fiscal) {
                    // Price and quantity are rounded before they are multiplied, so that the
                    // payment is the sum of exactly what FpSale receives. Halves go to the even
                    // digit: a price of 2.125 becomes 2.12, and with a quantity of 0.5 adds 1.06
                    // to fiscalSum.
                    const PointPlan::Sale item{number(w.lines.value(QStringLiteral("reestr_number"))),
                                               text::roundHalfEven(price, 2), text::roundHalfEven(kol, 3),
                                               textOf(w.lines.value(QStringLiteral("tovar_name"))).left(46),
                                               textOf(w.lines.value(QStringLiteral("izmer_name"))).left(4)};
                    pp.fiscalSum += item.price * item.quantity;
                    pp.sales.append(item);
                }
            }
            CloseGrrFile(file);

            place_ = kPlaceNaklArh;
            // One archive header per point: nakl_number_master keeps the check's number and so
            // ties the rows together. The time is cut to whole seconds, so 14:05:09.730 is stored
            // as 14:05:09.
            c_.execute(QStringLiteral("insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, osn, "
                                      "articl_number, sum_rozn, user_number, fiscal_document, nakl_time, nakl_type, "
                                      "discount_percent, nakl_number_master) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                       {point, header.value(QStringLiteral("point2_number")), header.value(QStringLiteral("date_utv")),
                        header.value(QStringLiteral("date_utv")), QStringLiteral(" "),
                        header.value(QStringLiteral("articl_number")), sum, headerUser,
                        GrrFiscalMark(header, w.point), QTime(now.hour(), now.minute(), now.second()), 0, discount,
                        check});

            place_ = kPlaceDesks;
            // coalesce is needed because Null plus a sum stays Null in SQL; with it, the first
            // sale of 150 on an empty balance gives 150.
            c_.execute(w.fiscalPoint ? QStringLiteral("update point_access set rest_kassa_fiscal="
                                                      "coalesce(rest_kassa_fiscal,0)+?, cashier=? where point_number=?")
                                     : QStringLiteral("update point_access set rest_kassa=coalesce(rest_kassa,0)+?, "
                                                      "cashier=? where point_number=?"),
                       {sum, cashier, point});
        }

        place_ = kPlaceArchive;
        // The join on the point number gives each line the nakl_number of its own point's archive
        // header. It must therefore run after the loop has inserted those headers and before
        // ReplaceWithNewCheck empties list.
        c_.execute(QStringLiteral("insert into list_arh (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, "
                                  "reestr_number, tovar_code_number, point_number, nakl_number) "
                                  "select list.tovar_bar_code, list.tovar_name, list.izmer_name, list.kol, "
                                  "list.cena_rozn, list.reestr_number, list.tovar_code_number, list.point_number, "
                                  "nakl_arh.nakl_number from list inner join nakl_arh on "
                                  "list.point_number=nakl_arh.point1_number where nakl_arh.nakl_number_master=?"),
                   {check});

        place_ = kPlaceSlip;
        // A width outside 0 to 2 means no slip, just like the switch. Only the rows are fetched
        // here; printing waits until after the commit, so a slip that fails cannot undo the sale.
        if (settings.printSlips && settings.slipWidth >= 0 && settings.slipWidth <= 2) {
            plan.slip.emplace();
            plan.slip->open(QStringLiteral("select * from ShopSlip_Query"), c_);
            plan.slipWidth = settings.slipWidth;
            plan.marginLeft = settings.marginLeft;
        }
        // The new check.
        ReplaceWithNewCheck(c_, settings.point2Number, settings.articlNumber, cashier, today);

        // The receipts last, each on record before it begins and after it ends.
        place_ = kPlaceFiscal;
        // Stays empty until a receipt is really to be printed, so a check without one does not ask
        // the printer for its count. The value is then carried from point to point.
        std::optional<qint64> lastClosed;
        for (const PointPlan& pp : plan.points) {
            if (!pp.fiscal || pp.printed) continue;
            printReceipt(pp, record, lastClosed);
        }

        place_ = kPlace;
        // If the commit fails once receipts are out, record still lists them as printed; the
        // handler keeps the record and asks for the check to be posted again.
        tx.commit();
    } catch (const std::exception& ex) {
        const Error e = core::asError(ex);
        // The files are written again by the booking that follows.
        for (const PointPlan& pp : plan.points)
            QFile::remove(pp.base + QStringLiteral(".tmp"));
        const bool printed = recorded && record.anyPrinted();
        // A receipt out (or perhaps out) keeps the record for the booking to come.
        if (recorded && !printed && record.undecided().isEmpty()) {
            // An exception leaving this handler would skip the message, the report and the abort
            // below, so a failed close is dropped here.
            try {
                sale::CloseRecord();
            } catch (const std::exception&) {
            }
        }
        showPostingError(e);
        core::WriteErrorReport(place_, core::errorText(e));
        if (printed)
            ui::msgBox(QStringLiteral("Фискальный чек напечатан, но чек не проведен. Проведите этот чек еще раз: "
                                      "уже напечатанный фискальный чек повторно не печатается."),
                       ui::Buttons::OK, ui::Icon::Critical, kTitle);
        // Unmarking the header does not make a check with a printed receipt ordinary: the next
        // posting learns from the record that it is fiscal.
        abort(check);
        return false;
    }
    afterBooking(plan, recorded);
    return true;
}

// Prints one point's receipt between two entries in the record, MarkIntended before BegChk and
// MarkPrinted after EndChk. If the program stops between them, the receipt is undecided, and the
// next booking has DecideReceipts settle it before anything is printed.
void CheckPosting::printReceipt(const PointPlan& p, sale::PostingRecord& record, std::optional<qint64>& lastClosed) {
    if (!printer_) printer_ = makeDriver_();
    Driver& d = *printer_;
    // Set when an earlier receipt could be neither finished nor cancelled. It is cancelled now,
    // before another one is begun on the same printer.
    if (receiptLeftOpen_) {
        try {
            d.FpCancelReceipt();
        } catch (const std::exception&) {
        }
        receiptLeftOpen_ = false;
    }
    // The printer's count before the first receipt; each closed one adds one.
    if (!lastClosed) lastClosed = d.FpReceiptStatus().lastClosed;
    // Stores the count from before this receipt. If the printer's last closed one is 56, the first
    // point is marked 56 and closes as 57, and the next point is marked 57. A count still at 56
    // later would mean that the receipt did not close.
    sale::MarkIntended(record, p.number, *lastClosed);
    QString answer;
    try {
        d.FpCommand(QStringLiteral("BegChk"), 0, QString(), answer);
    } catch (const std::exception&) {
        record.intended.remove(p.number);  // refused: nothing begun
        throw;
    }
    try {
        for (const PointPlan::Sale& s : p.sales) {
            QString name = s.name, none, unit = s.unit;
            d.FpSale(s.code, s.price, s.quantity, 1, 1, 1, name, none, unit);
        }
        d.FpPayment(0, p.fiscalSum);
        d.FpCommand(QStringLiteral("EndChk"), 0, QString(), answer);
    } catch (const std::exception&) {
        // Nothing of the check is booked, so its receipt must not stand.
        try {
            // Once cancelled, the receipt loses its intended entry, so it is not left undecided.
            // If the cancel fails too, the entry stays: book then keeps the record, and the next
            // receipt starts with another try to cancel.
            d.FpCancelReceipt();
            record.intended.remove(p.number);
        } catch (const std::exception&) {
            receiptLeftOpen_ = true;
        }
        throw;
    }
    *lastClosed += 1;
    record.printed.insert(p.number, *lastClosed);  // out, whether or not its mark reaches the record
    sale::MarkPrinted(record, p.number, *lastClosed);
}

// The rows of the sale's journal lines; `named` the exchange files that have their name.
QList<QStringList> CheckPosting::journalRows(const Plan& plan, const QStringList& named) const {
    QList<sale::JournalPoint> points;
    for (const PointPlan& pp : plan.points) {
        // A file that did not get its final name is passed as an empty string, so the journal
        // names no exchange file that is not there.
        const QString grr = pp.base + QStringLiteral(".grr");
        points.append({pp.lines, named.contains(grr) ? grr : QString()});
    }
    // one moment for the lines of one posting
    return sale::SaleJournalRows(plan.check, plan.event, plan.client, points, sale::JournalTime(clock_.time()));
}

// Runs after the commit, when the sale stands whatever happens here. Errors caught in these steps
// are therefore reported and the next step still runs. plan is not const because the slip's
// recordset is handed to the report.
void CheckPosting::afterBooking(Plan& plan, bool recorded) {
    QStringList named, unpublished;
    for (PointPlan& pp : plan.points) {
        try {
            text::commitTemp(pp.base + QStringLiteral(".tmp"), pp.base + QStringLiteral(".grr"), false);
            named << pp.base + QStringLiteral(".grr");
        } catch (const std::exception& e) {
            core::WriteErrorReport(kPlaceLines, core::errorText(core::asError(e)));
            unpublished << pp.base + QStringLiteral(".grr");
        }
    }
    // The bases are built from one output folder, so the first gives the folder for the others.
    // The sync comes before the record is closed, because a rename is sure to last only when its
    // folder has reached the disk.
    if (!plan.points.isEmpty()) text::syncFolder(QFileInfo(plan.points.first().base).absolutePath());
    core::WriteStringsToFile(plan.user, journalRows(plan, named));
    // The record goes once every file has its name; the next resume names the rest.
    if (recorded && unpublished.isEmpty()) {
        try {
            sale::CloseRecord();
        } catch (const std::exception& e) {
            core::WriteErrorReport(kPlaceLines, core::errorText(core::asError(e)));
        }
    }
    if (!unpublished.isEmpty())
        ui::msgBox(QStringLiteral("Чек проведен, но файл обмена не удалось сохранить:\r\n") +
                       unpublished.join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\nФайл будет сохранен при следующем проведении чека."),
                   ui::Buttons::OK, ui::Icon::Exclamation, kTitle);

    if (plan.slip) {
        try {
            // A null layout prints nothing. ReportPrint takes over the layout, so the connection,
            // the rows and the margin have to be set before it.
            if (std::unique_ptr<SlipLayout> slip = CreateSlipLayout(plan.slipWidth)) {
                platform::report::ReportBindConnection(*slip, c_);
                platform::report::ReportSetRecordset(*slip, *plan.slip);
                platform::report::ReportSetLeftMargin(*slip, float(plan.marginLeft));
                platform::report::ReportPrint(std::move(slip));
            }
        } catch (const std::exception& e) {
            core::WriteErrorReport(kPlaceSlip, core::errorText(core::asError(e)));
        }
    }
    // The header table now holds the new check's row. It is read again before newCheckShown, so
    // that the window's handler finds the new check and not the booked one.
    try {
        requeryHeader();
        if (window.newCheckShown) window.newCheckShown();
    } catch (const std::exception& e) {
        core::WriteErrorReport(kPlaceSlip, core::errorText(core::asError(e)));
    }
}

// Settles what an interrupted posting left. At start-up the hook lets the check be booked from its
// record; from post no hook is given, as the posting that follows books it through carried_. The
// driver is passed as it is and may be null, and an exception is reported and answered with Kept.
sale::Resumed CheckPosting::resume(bool atStart) {
    sale::ResumeHooks hooks;
    hooks.printer = printer_.get();
    qint64 finished = 0;
    if (atStart)
        hooks.book = [this, &finished](sale::PostingRecord& r) {
            finished = r.check;
            // The check is booked as fiscal without asking again. storedMark_ is false so that a
            // failed attempt leaves the mark in the header alone.
            fiscal_ = true;
            storedMark_ = false;
            return book(r.check, &r, r.cashier);
        };
    try {
        const sale::Resumed done = sale::ResumePosting(c_, hooks);
        if (done == sale::Resumed::Finished)
            ui::msgBox(QStringLiteral("Проведение чека № %1 было прервано после печати фискального чека. Чек "
                                      "проведен; напечатанный фискальный чек повторно не печатался.")
                           .arg(finished),
                       ui::Buttons::OK, ui::Icon::Information, kTitle);
        return done;
    } catch (const std::exception& e) {
        core::WriteErrorReport(kPlace, core::errorText(core::asError(e)));
        return sale::Resumed::Kept;
    }
}

// True means that no posting is waiting, which includes the case where resume answers Kept but no
// record is found. False means that the record is still there or could not be read.
bool CheckPosting::resumePending() {
    if (resume(true) != sale::Resumed::Kept) return true;
    // The check stays open for the posting that finishes it.
    std::optional<sale::PostingRecord> r;
    try {
        r = sale::ReadRecord();
    } catch (const std::exception&) {
        return false;
    }
    if (!r) return true;
    // This message is for a receipt the printer has not confirmed; other leftovers just return
    // false.
    if (!r->undecided().isEmpty())
        ui::msgBox(QStringLiteral("Проведение чека № %1 было прервано, и его не удалось завершить: фискальный "
                                  "регистратор не ответил, напечатан ли фискальный чек. Чек оставлен открытым; "
                                  "проведите его, когда регистратор будет подключен.")
                       .arg(r->check),
                   ui::Buttons::OK, ui::Icon::Exclamation, kTitle);
    return false;
}

}  // namespace cashier
