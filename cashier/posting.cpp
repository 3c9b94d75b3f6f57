#include "cashier/posting.h"

#include "cashier/newcheck.h"
#include "cashier/grrfile.h"
#include "cashier/slips.h"
#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "core/lookups.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/users.h"
#include "core/values.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/error.h"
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
namespace ui = platform::ui;
namespace text = platform::text;

namespace {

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
    if (rs.eof()) return s;
    s.fpEnable = isTrue(rs.value(QStringLiteral("fp_enable")));
    s.printSlips = isTrue(rs.value(QStringLiteral("print_slips")));
    s.point2Number = whole(rs.value(QStringLiteral("point2_number")));
    s.articlNumber = whole(rs.value(QStringLiteral("articl_number")));
    s.slipWidth = whole(rs.value(QStringLiteral("slip_width")));
    s.marginLeft = whole(rs.value(QStringLiteral("margin_left")));
    return s;
}

void showPostingError(const Error& e) { ui::msgBox(core::MaskPasswords(e.description()) + QStringLiteral(" ErrorCommand = ")); }

void requeryHeader() {
    Recordset& header = core::form1State().Form1Data;
    if (header.isOpen()) header.requery();
}

}  // namespace

// The notes of what postings left to finish. Memory holds the truth; the
// file follows: new notes are appended (flushed), the file is emptied when
// none is left and written whole when a note went while others stay.
struct CheckPosting::Pending {
    struct Entry {
        QString kind;  // "publish", "receipt", "committed"
        qint64 check = 0;
        QString rest;  // the user and the base name; the point
        bool onDisk = false;
    };
    QList<Entry> entries;
    bool loaded = false;
    bool removed = false;  // the file holds notes that memory dropped

    static QString path() { return core::programPath() + pendingFileName(); }
    static QString line(const Entry& e) {
        return e.kind + u' ' + QString::number(e.check) + (e.rest.isEmpty() ? QString() : u' ' + e.rest);
    }

    void load() {
        if (loaded) return;
        entries.clear();
        if (QFileInfo::exists(path())) {
            for (const QString& l : text::readLines(path())) {
                const QStringList parts = l.split(u' ');
                if (parts.size() < 2) continue;
                entries.append(Entry{parts[0], parts[1].toLongLong(), parts.mid(2).join(u' '), true});
            }
        }
        loaded = true;
    }

    void keep(const QString& kind, qint64 check, const QString& rest = {}) {
        entries.append(Entry{kind, check, rest, false});
    }
    bool unsaved() const {
        for (const Entry& e : entries)
            if (!e.onDisk) return true;
        return false;
    }

    // Brings the file to what memory holds; a failure is reported and the
    // next change tries again.
    void settle(const QString& place) {
        try {
            if (entries.isEmpty()) {
                QFile f(path());
                if (f.exists() && f.size() > 0 && !f.resize(0))
                    throw Error(platform::errnum::PERMISSION_DENIED, QStringLiteral("Нет доступа к файлу: ") + path());
            } else if (removed) {
                QStringList lines;
                for (const Entry& e : entries)
                    lines << line(e);
                text::writeFileAtomic(path(), lines);
            } else if (unsaved()) {
                QStringList lines;
                for (const Entry& e : entries)
                    if (!e.onDisk) lines << line(e);
                text::appendLines(path(), lines, true);
            }
            removed = false;
            for (Entry& e : entries)
                e.onDisk = true;
        } catch (const std::exception& e) {
            core::WriteErrorReport(place, core::errorText(core::asError(e)));
        }
    }

    bool has(const QString& kind, qint64 check, const QString& rest = {}) const {
        for (const Entry& e : entries)
            if (e.kind == kind && e.check == check && (rest.isEmpty() || e.rest == rest)) return true;
        return false;
    }
    void remove(const QString& kind, qint64 check, const QString& rest = {}) {
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            const Entry& e = entries[i];
            if (e.kind != kind || e.check != check || (!rest.isEmpty() && e.rest != rest)) continue;
            removed |= e.onDisk;
            entries.removeAt(i);
        }
    }
    bool hasReceipt(qint64 check, int point) const {
        return has(QStringLiteral("receipt"), check, QString::number(point));
    }
};

struct CheckPosting::PointPlan {
    struct Sale {
        double code, price, quantity;
        QString name, unit;
    };
    struct Line {
        QString goods, quantity, price;
    };
    int number = 0;
    bool fiscal = false;   // a fiscal receipt belongs to this point
    bool printed = false;  // printed by an earlier try of this check
    QList<Sale> sales;
    double fiscalSum = 0;  // of the rounded line amounts
    QList<Line> lines;     // for the journal
    QString base;          // the exchange file without its ending
    bool published = false;
};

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

QString CheckPosting::pendingFileName() { return QStringLiteral("posting_pending.txt"); }

CheckPosting::CheckPosting(platform::db::Connection& connection, std::unique_ptr<Driver>& printer,
                           DriverFactory makeDriver, platform::ui::Clock& clock)
    : c_(connection), printer_(printer), makeDriver_(std::move(makeDriver)), clock_(clock),
      pending_(std::make_unique<Pending>()) {}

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

void CheckPosting::setFiscalMark(qint64 check, bool fiscal) {
    if (check > 0)
        c_.execute(QStringLiteral("update nakl set fiscal_document=? where nakl_number=?"), {fiscal, check});
    else
        c_.execute(QStringLiteral("update nakl set fiscal_document=?"), {fiscal});
    requeryHeader();
}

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

void CheckPosting::post(bool fiscalButton) {
    core::SettingsScope settingsRead;  // one read of the row for the whole posting
    resumePending();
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

CheckPosting::Stop CheckPosting::prepare(qint64& check, bool fiscalButton) {
    // The edit in progress first, so that the total tested is the one booked.
    if (window.savePendingEdit) {
        bool saved = false;
        try {
            saved = window.savePendingEdit();
        } catch (const std::exception&) {
        }
        if (!saved) return Stop::Abort;
    }

    place_ = kPlace;
    pending_->load();
    Recordset header;
    header.open(QStringLiteral("select nakl_number, user_number, fiscal_document from nakl"), c_);
    check = header.value(QStringLiteral("nakl_number")).toLongLong();
    const QString user = textOf(header.value(QStringLiteral("user_number")));
    const QString document = QString::number(check);
    storedMark_ = isTrue(header.value(QStringLiteral("fiscal_document")));
    bool fiscal = storedMark_ || fiscalButton;

    const double total = core::ListSum(c_, 0);
    if (total < 0.01) {
        ui::msgBox(QStringLiteral("Сумма чека равна 0. Утверждение чека невозможно."), ui::Buttons::OK,
                   ui::Icon::Exclamation, QStringLiteral("Отмена операции"));
        return Stop::Abort;
    }

    // The clock may stay as it is when the server cannot be asked.
    try {
        const QDateTime before = clock_.now();
        const QDateTime server = window.serverTime ? window.serverTime() : core::GetServerDateTime();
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
    const bool paid = window.approvePayment && window.approvePayment(text::format(total, QStringLiteral("###0.00")));
    if (!paid) return Stop::Abort;

    // A check whose receipt is printed already is booked as fiscal, whichever button.
    fiscal_ = fiscal || pending_->has(QStringLiteral("receipt"), check);

    const QString question = fiscal_ ? QStringLiteral("Утвердить чек как фискальный?") : QStringLiteral("Утвердить чек?");
    if (ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Question, kTitle) != ui::Answer::Yes) return Stop::Abort;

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

void CheckPosting::book(qint64 check) {
    Plan plan;
    plan.check = check;
    try {
        platform::db::Transaction tx(c_);
        place_ = kPlace;
        const QDate today = clock_.today();
        const QTime now = clock_.time();
        const int cashier = core::form1State().UserNumber;
        c_.execute(QStringLiteral("update nakl set date_utv=?, fiscal_document=? where nakl_number=?"),
                   {today, fiscal_, check});
        Recordset header;
        header.open(QStringLiteral("select * from nakl where nakl_number=?"), c_, {check});
        const BookingSettings settings = readSettings(c_);
        const QVariant headerUser = header.value(QStringLiteral("user_number"));
        const int buyer = whole(header.value(QStringLiteral("point2_number")));
        const bool fiscalCheck = isTrue(header.value(QStringLiteral("fiscal_document")));
        plan.user = textOf(headerUser);
        plan.client = buyerName(buyer);
        plan.event = QStringLiteral("Утв. по ") + (fiscalCheck ? QStringLiteral("F11") : QStringLiteral("F2"));
        const double discount = core::GetDiscountPercent(buyer);

        const QString folder = core::PathToOutput();
        Recordset points;
        points.open(QStringLiteral("select * from point_access"), c_);
        for (; !points.eof(); points.moveNext()) {
            place_ = kPlace;
            const int point = whole(points.value(QStringLiteral("point_number")));
            Recordset lines;
            lines.open(QStringLiteral("select * from list where point_number=?"), c_, {point});
            if (lines.eof()) continue;

            place_ = kPlaceLines;
            plan.points.append(PointPlan{});
            PointPlan& pp = plan.points.last();
            pp.number = point;
            const bool fiscalPoint = fiscalCheck && isTrue(points.value(QStringLiteral("fiscal_print")));
            pp.printed = pending_->hasReceipt(check, point);
            pp.fiscal = pp.printed || (fiscalPoint && settings.fpEnable);
            if (pp.fiscal)
                c_.execute(QStringLiteral("update settings set next_doc_number=coalesce(next_doc_number,0)+1 "
                                          "where rowid=(select rowid from settings limit 1)"));
            const double sum = core::ListSum(c_, point);

            GrrWriter file = BeginGrrFile(header, points, folder, sum);
            pp.base = file.baseName();
            for (; !lines.eof(); lines.moveNext()) {
                WriteGrrLine(file, lines);
                const double kol = number(lines.value(QStringLiteral("kol")));
                const double price = number(lines.value(QStringLiteral("cena_rozn")));
                pp.lines.append(PointPlan::Line{textOf(lines.value(QStringLiteral("tovar_name"))),
                                                text::general(kol), text::general(price)});
                if (pp.fiscal) {
                    const PointPlan::Sale sale{number(lines.value(QStringLiteral("reestr_number"))),
                                               text::roundHalfEven(price, 2), text::roundHalfEven(kol, 3),
                                               textOf(lines.value(QStringLiteral("tovar_name"))).left(46),
                                               textOf(lines.value(QStringLiteral("izmer_name"))).left(4)};
                    pp.fiscalSum += sale.price * sale.quantity;
                    pp.sales.append(sale);
                }
            }
            CloseGrrFile(file);

            place_ = kPlaceNaklArh;
            c_.execute(QStringLiteral("insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, osn, "
                                      "articl_number, sum_rozn, user_number, fiscal_document, nakl_time, nakl_type, "
                                      "discount_percent, nakl_number_master) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                       {point, header.value(QStringLiteral("point2_number")), header.value(QStringLiteral("date_utv")),
                        header.value(QStringLiteral("date_utv")), QStringLiteral(" "),
                        header.value(QStringLiteral("articl_number")), sum, headerUser,
                        GrrFiscalMark(header, points), QTime(now.hour(), now.minute(), now.second()), 0, discount,
                        check});

            place_ = kPlaceDesks;
            c_.execute(fiscalPoint ? QStringLiteral("update point_access set rest_kassa_fiscal="
                                                    "coalesce(rest_kassa_fiscal,0)+?, cashier=? where point_number=?")
                                   : QStringLiteral("update point_access set rest_kassa=coalesce(rest_kassa,0)+?, "
                                                    "cashier=? where point_number=?"),
                       {sum, cashier, point});
        }

        place_ = kPlaceArchive;
        c_.execute(QStringLiteral("insert into list_arh (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, "
                                  "reestr_number, tovar_code_number, point_number, nakl_number) "
                                  "select list.tovar_bar_code, list.tovar_name, list.izmer_name, list.kol, "
                                  "list.cena_rozn, list.reestr_number, list.tovar_code_number, list.point_number, "
                                  "nakl_arh.nakl_number from list inner join nakl_arh on "
                                  "list.point_number=nakl_arh.point1_number where nakl_arh.nakl_number_master=?"),
                   {check});

        place_ = kPlaceSlip;
        if (settings.printSlips && settings.slipWidth >= 0 && settings.slipWidth <= 2) {
            plan.slip.emplace();
            plan.slip->open(QStringLiteral("select * from ShopSlip_Query"), c_);
            plan.slipWidth = settings.slipWidth;
            plan.marginLeft = settings.marginLeft;
        }
        // The new check.
        ReplaceWithNewCheck(c_, settings.point2Number, settings.articlNumber, cashier, today);

        place_ = kPlaceFiscal;
        for (const PointPlan& pp : plan.points) {
            if (!pp.fiscal || pp.printed) continue;
            printReceipt(pp);
            // Kept at once: from here on no failure may print it again.
            pending_->keep(QStringLiteral("receipt"), check, QString::number(pp.number));
        }

        // What must outlive a failed commit or a stop right after it, in one
        // flushed append: the receipts printed, and the complete files, which
        // are published later should the commit go through and their
        // publishing not. A failure here is reported; the commit goes on.
        for (const PointPlan& pp : plan.points)
            pending_->keep(QStringLiteral("publish"), check, plan.user + u' ' + pp.base);
        pending_->settle(kPlaceLines);

        place_ = kPlace;
        tx.commit();
    } catch (const std::exception& ex) {
        const Error e = core::asError(ex);
        for (const PointPlan& pp : plan.points)
            QFile::remove(pp.base + QStringLiteral(".tmp"));
        pending_->remove(QStringLiteral("publish"), check);
        pending_->settle(place_);
        showPostingError(e);
        core::WriteErrorReport(place_, core::errorText(e));
        bool printed = false;
        for (const PointPlan& pp : plan.points)
            printed |= pending_->hasReceipt(check, pp.number);
        if (printed)
            ui::msgBox(QStringLiteral("Фискальный чек напечатан, но чек не проведен. Проведите этот чек еще раз: "
                                      "уже напечатанный фискальный чек повторно не печатается."),
                       ui::Buttons::OK, ui::Icon::Critical, kTitle);
        abort(check);
        return;
    }
    afterBooking(plan);
}

void CheckPosting::printReceipt(const PointPlan& p) {
    if (!printer_) printer_ = makeDriver_();
    Driver& d = *printer_;
    if (receiptLeftOpen_) {
        try {
            d.FpCancelReceipt();
        } catch (const std::exception&) {
        }
        receiptLeftOpen_ = false;
    }
    QString answer;
    d.FpCommand(QStringLiteral("BegChk"), 0, QString(), answer);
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
            d.FpCancelReceipt();
        } catch (const std::exception&) {
            receiptLeftOpen_ = true;
        }
        throw;
    }
}

void CheckPosting::publish(Plan& plan) {
    for (PointPlan& pp : plan.points) {
        try {
            text::commitTemp(pp.base + QStringLiteral(".tmp"), pp.base + QStringLiteral(".grr"), false);
            pp.published = true;
            pending_->remove(QStringLiteral("publish"), plan.check, plan.user + u' ' + pp.base);
        } catch (const std::exception& e) {
            core::WriteErrorReport(kPlaceLines, core::errorText(core::asError(e)));
        }
    }
    if (!plan.points.isEmpty()) text::syncFolder(QFileInfo(plan.points.first().base).absolutePath());
    pending_->remove(QStringLiteral("receipt"), plan.check);
    if (pending_->has(QStringLiteral("publish"), plan.check)) pending_->keep(QStringLiteral("committed"), plan.check);
    pending_->settle(kPlaceLines);
}

void CheckPosting::afterBooking(Plan& plan) {
    publish(plan);
    const QString document = QString::number(plan.check);
    const QString time = timeText(clock_.time());  // one moment for the lines of one posting
    QList<QStringList> rows;
    QStringList unpublished;
    for (const PointPlan& pp : plan.points) {
        for (const PointPlan::Line& l : pp.lines)
            rows.append({time, document, plan.event, plan.client, QString(), l.goods, l.quantity, l.price, QString()});
        if (pp.published)
            rows.append({time, document, QStringLiteral("Сохранен файл:"), pp.base + QStringLiteral(".grr"), QString(),
                         QString(), QString(), QString(), QString()});
        else
            unpublished << pp.base + QStringLiteral(".grr");
    }
    core::WriteStringsToFile(plan.user, rows);
    if (!unpublished.isEmpty())
        ui::msgBox(QStringLiteral("Чек проведен, но файл обмена не удалось сохранить:\r\n") +
                       unpublished.join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\nФайл будет сохранен при следующем проведении чека."),
                   ui::Buttons::OK, ui::Icon::Exclamation, kTitle);

    if (plan.slip) {
        try {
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
    try {
        requeryHeader();
        if (window.newCheckShown) window.newCheckShown();
    } catch (const std::exception& e) {
        core::WriteErrorReport(kPlaceSlip, core::errorText(core::asError(e)));
    }
}

void CheckPosting::resumePending() {
    try {
        pending_->load();
        if (pending_->entries.isEmpty() && !pending_->removed) return;
        Recordset open;
        open.open(QStringLiteral("select nakl_number from nakl"), c_);
        const qint64 openCheck = open.eof() ? 0 : open.value(QStringLiteral("nakl_number")).toLongLong();

        QSet<qint64> checks;
        for (const Pending::Entry& e : pending_->entries)
            checks.insert(e.check);
        for (const qint64 check : checks) {
            bool booked = pending_->has(QStringLiteral("committed"), check);
            if (!booked) {
                Recordset docs;
                docs.open(QStringLiteral("select count(*) as n from nakl_arh where nakl_number_master=?"), c_,
                          {check});
                booked = docs.value(QStringLiteral("n")).toLongLong() > 0;
            }
            const QList<Pending::Entry> entries = pending_->entries;
            for (const Pending::Entry& e : entries) {
                if (e.check != check || e.kind != u"publish") continue;
                const QString user = e.rest.section(u' ', 0, 0);
                const QString base = e.rest.section(u' ', 1);
                const QString tmp = base + QStringLiteral(".tmp");
                if (booked && QFileInfo::exists(tmp)) {
                    try {
                        text::commitTemp(tmp, base + QStringLiteral(".grr"));
                    } catch (const std::exception& ex) {
                        core::WriteErrorReport(kPlaceLines, core::errorText(core::asError(ex)));
                        continue;
                    }
                    journal(user, QString::number(check), QStringLiteral("Сохранен файл:"),
                            base + QStringLiteral(".grr"));
                }
                // The ".tmp" of a check not booked is never published; it is
                // left in place, as an abandoned file is (no booked sale's file
                // is ever deleted on a guess).
                pending_->remove(QStringLiteral("publish"), check, e.rest);
            }
            if (!pending_->has(QStringLiteral("publish"), check)) pending_->remove(QStringLiteral("committed"), check);
            // A printed receipt matters only while its check is still open and unbooked.
            if (booked || check != openCheck) pending_->remove(QStringLiteral("receipt"), check);
        }
        pending_->settle(kPlace);
    } catch (const std::exception& e) {
        core::WriteErrorReport(kPlace, core::errorText(core::asError(e)));
    }
}

}  // namespace cashier
