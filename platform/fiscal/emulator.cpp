/*
 * Plays a fiscal printer that remembers through a text tape. A command that changes state is
 * checked, applied to a copy, and written by commit() as a tape line before the copy becomes
 * state_, so a refused command changes neither. On construction restore() replays the tape to find
 * the open receipt, its sums and the last receipt number. The line formats written by the Fp
 * methods and read by restore() and completedReceipts() must therefore change together. Sums are
 * whole Units of 1/100000.
 */
#include "platform/fiscal/emulator.h"

#include <QDir>
#include <QFileInfo>

#include "platform/text/rounding.h"
#include "platform/text/textfile.h"

namespace platform::fiscal {

namespace {

const QString kTapeName = QStringLiteral("fiscal_tape.txt");
const QString kCopyPrefix = QStringLiteral("Copy ");

// Wants the whole word: "Sale" and "Sale 1" match, "Sales" does not. A line that starts with the
// token without equalling it is longer, so at() stays in range.
bool isLine(const QString& line, const QString& token) {
    return line == token || (line.startsWith(token) && line.at(token.size()) == u' ');
}

QString quoted(QString text) {
    // A line break in a name would split one command into two tape lines, so it becomes a blank.
    // Inner quotes are doubled: a"b is written as "a""b".
    text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// value / 10^decimals with "." as the point, trailing zeros dropped down to minDecimals.
QString fixedPoint(qint64 value, int decimals, int minDecimals) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the smallest qint64, whose positive value does
    // not fit a qint64.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString fraction = QString::number(magnitude % scale).rightJustified(decimals, u'0');
    // For 1875000 with 5 decimals and at least 2, the fraction "75000" is cut to "75" and the
    // result is "18.75"; 1250000 keeps a zero and gives "12.50".
    while (fraction.size() > minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = QString::number(magnitude / scale);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return negative ? u'-' + text : text;
}

QString money(Units u) { return fixedPoint(u, 5, 2); }

// x rounded half to even to `decimals`, as a whole count of those decimals.
qint64 scaled(double x, int decimals) {
    double factor = 1;
    for (int i = 0; i < decimals; ++i)
        factor *= 10;
    // Rounding comes before scaling: 0.125 to two decimals gives 0.12 and so 12.
    return text::toWhole(text::roundHalfEven(x, decimals) * factor);
}

Units checkedProduct(qint64 a, qint64 b) {
    Units r;
    // Signed overflow is undefined in C++, so the builtin detects it and the command fails before
    // anything is written.
    if (__builtin_mul_overflow(a, b, &r))
        throw overflowError();
    return r;
}

Units checkedSum(Units a, Units b) {
    Units r;
    if (__builtin_add_overflow(a, b, &r))
        throw overflowError();
    return r;
}

// Units written by money(): digits with an optional point and up to 5 decimals.
Units unitsOf(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // Pads or cuts the fraction to five digits: "18.75" gives 18 and "75000", that is 1875000.
    fraction = fraction.leftJustified(5, u'0', true);
    // The sign is taken off the text first because the whole part of "-0.50" is "-0", which loses
    // it as a number.
    const bool negative = whole.startsWith(u'-');
    if (negative) whole.remove(0, 1);
    const Units u = whole.toLongLong() * 100000 + fraction.toLongLong();
    return negative ? -u : u;
}

QString valueAfter(const QString& line, const QString& key) {
    // The last match is taken because a quoted name earlier in the line may itself hold "
    // amount="; the real one is written after it.
    const qsizetype at = line.lastIndexOf(u' ' + key);
    if (at < 0) return {};
    const qsizetype from = at + 1 + key.size();
    const qsizetype end = line.indexOf(u' ', from);
    return line.mid(from, end < 0 ? -1 : end - from);
}

}  // namespace

FiscalEmulator::FiscalEmulator(const QString& folder) : tapePath_(QDir(folder).filePath(kTapeName)) { restore(); }

void FiscalEmulator::restore() {
    if (!QFileInfo::exists(tapePath_)) return;
    // Built apart and assigned at the end, so an exception while reading leaves state_ as it was.
    // No branch sets the port flag: it keeps its default whatever the tape says.
    EmulatorState s;
    qint64 closed = 0;
    for (const QString& line : text::readLines(tapePath_)) {
        if (line.startsWith(kCopyPrefix)) continue;
        if (isLine(line, QStringLiteral("SmenBegin"))) {
            s.shiftOpen = true;
        } else if (isLine(line, QStringLiteral("BegChk"))) {
            s.receiptOpen = true;
            s.receipt = QStringList{line};
            s.total = s.paid = 0;
        } else if (!s.receiptOpen) {
            continue;
        } else if (isLine(line, QStringLiteral("Cancel"))) {
            s.receiptOpen = false;
            s.receipt.clear();
            s.total = s.paid = 0;
        } else if (isLine(line, QStringLiteral("EndChk"))) {
            s.receipt.append(line);
            s.lastReceipt = s.receipt;
            ++closed;
            const QString no = valueAfter(line, QStringLiteral("no="));
            // A closing line without "no=" is numbered by its place on the tape: the third EndChk
            // gets 3.
            s.lastNumber = no.isEmpty() ? closed : no.toLongLong();
            s.receipt.clear();
            s.receiptOpen = false;
            s.total = s.paid = 0;
        } else {
            s.receipt.append(line);
            if (isLine(line, QStringLiteral("Sale"))) s.total += unitsOf(valueAfter(line, QStringLiteral("amount=")));
            // Field 2 of "Payment 1 18.75", counted from 0, is the sum.
            if (isLine(line, QStringLiteral("Payment"))) s.paid += unitsOf(line.section(u' ', 2, 2));
        }
    }
    state_ = s;
}

void FiscalEmulator::failCall(long call, const Error& error) {
    // Compared with the running count in calls_, not counted from here, so a call already made
    // cannot be chosen.
    failAt_ = call;
    failWith_ = error;
}

// Runs first in every Fp method, so an injected failure comes before their checks, tape lines and
// state changes. The error is copied out before the reset, which makes it fire once.
void FiscalEmulator::enter() {
    ++calls_;
    if (failWith_ && calls_ == failAt_) {
        const Error e = *failWith_;
        failWith_.reset();
        throw e;
    }
}

// A closed port is reported ahead of a lost link when both hold.
void FiscalEmulator::requirePort() const {
    if (!state_.portOpen)
        throw Error(fperr::PORT_CLOSED, QStringLiteral("Порт фискального регистратора не открыт"));
    if (!connected_)
        throw Error(fperr::NO_LINK, QStringLiteral("Нет связи с фискальным регистратором"));
}

void FiscalEmulator::requireReceipt(const EmulatorState& s) const {
    if (!s.receiptOpen)
        throw Error(fperr::RECEIPT_NOT_OPEN, QStringLiteral("Чек не открыт"));
}

void FiscalEmulator::requireNoReceipt(const EmulatorState& s) const {
    if (s.receiptOpen)
        throw Error(fperr::RECEIPT_OPEN, QStringLiteral("Чек уже открыт"));
}

void FiscalEmulator::requirePaper() const {
    if (paperOut_)
        throw Error(fperr::NO_PAPER, QStringLiteral("В фискальном регистраторе закончилась бумага"));
}

void FiscalEmulator::commit(EmulatorState next, const QStringList& lines, bool durable) {
    // The tape goes first: if the append throws, state_ still holds what was accepted before.
    text::appendLines(tapePath_, lines, durable);
    state_ = std::move(next);
}

void FiscalEmulator::FpOpenPort(qint16 port) {
    enter();
    // Only the link is checked, since requirePort() would refuse a port not yet open. Opening an
    // open port is accepted and logged again.
    if (!connected_)
        throw Error(fperr::NO_LINK, QStringLiteral("Нет связи с фискальным регистратором"));
    EmulatorState next = state_;
    next.portOpen = true;
    commit(std::move(next), {QStringLiteral("OpenPort ") + QString::number(port)});
}

void FiscalEmulator::FpSetup(const QString& first, const QString& second) {
    enter();
    requirePort();
    commit(state_, {QStringLiteral("Setup ") + quoted(first) + u' ' + quoted(second)});
}

void FiscalEmulator::FpCommand(const QString& command, int number, const QString& parameter, QString& answer) {
    enter();
    requirePort();
    QString line = command + u' ' + QString::number(number) + u' ' + quoted(parameter);
    EmulatorState next = state_;
    if (command == u"SmenBegin") {
        requireNoReceipt(next);
        next.shiftOpen = true;
    } else if (command == u"BegChk") {
        requireNoReceipt(next);
        next.receiptOpen = true;
        next.receipt = QStringList{line};
        next.total = next.paid = 0;
    } else if (command == u"EndChk") {
        requireReceipt(next);
        // Paying more than the total is accepted, and both sums go on the closing line.
        if (next.paid < next.total)
            throw Error(fperr::PAYMENT_SHORT, QStringLiteral("Оплата меньше суммы чека"));
        requirePaper();
        // Raised before the line is built because restore() reads the number back from "no=", as
        // in "total=18.75 paid=20.00 no=8".
        ++next.lastNumber;
        line += QStringLiteral(" total=") + money(next.total) + QStringLiteral(" paid=") + money(next.paid) +
                QStringLiteral(" no=") + QString::number(next.lastNumber);
        next.receipt.append(line);
        next.lastReceipt = next.receipt;
        next.receipt.clear();
        next.receiptOpen = false;
        next.total = next.paid = 0;
        commit(std::move(next), {line}, true);
        return;
    } else if (command == u"CopyChk") {
        requireNoReceipt(next);
        if (next.lastReceipt.isEmpty())
            throw Error(fperr::NO_LAST_RECEIPT, QStringLiteral("Нет чека для печати копии"));
        requirePaper();
        // The prefix on the copied lines keeps their BegChk and EndChk from reading as a new
        // receipt when the tape is read again.
        QStringList lines{line};
        for (const QString& l : next.lastReceipt)
            lines.append(kCopyPrefix + l);
        commit(std::move(next), lines);
        return;
    } else {
        throw Error(fperr::UNKNOWN_COMMAND, QStringLiteral("Неизвестная команда: ") + command);
    }
    commit(std::move(next), {line});
}

void FiscalEmulator::FpSale(double code, double price, double quantity, int first, int second, int third,
                            QString& name, QString& text, QString& unit) {
    enter();
    requirePort();
    requireReceipt(state_);
    requirePaper();
    const qint64 kopecks = scaled(price, 2);
    const qint64 thousandths = scaled(quantity, 3);
    // Two decimals times three give the five of Units, so the product needs no rounding: 12.50
    // times 1.5 is 1250 * 1500 = 1875000, or 18.75.
    const Units amount = checkedProduct(kopecks, thousandths);
    EmulatorState next = state_;
    next.total = checkedSum(next.total, amount);
    // One arg() call with all nine values fills the places in one go, so a "%1" inside a name is
    // kept as text. The amount stands last, where valueAfter() looks for it.
    const QString line = QStringLiteral("Sale %1 %2 %3 %4 %5 %6 %7 %8 %9 amount=")
                             .arg(QString::number(code, 'g', 15), fixedPoint(kopecks, 2, 2),
                                  fixedPoint(thousandths, 3, 3), QString::number(first), QString::number(second),
                                  QString::number(third), quoted(name), quoted(text), quoted(unit)) +
                         money(amount);
    next.receipt.append(line);
    commit(std::move(next), {line});
}

void FiscalEmulator::FpPayment(int kind, double amount) {
    enter();
    requirePort();
    requireReceipt(state_);
    // Rounded to Units before adding; money() drops only zeros, so the sum replayed from the tape
    // equals this one.
    const Units units = scaled(amount, 5);
    EmulatorState next = state_;
    next.paid = checkedSum(next.paid, units);
    const QString line = QStringLiteral("Payment ") + QString::number(kind) + u' ' + money(units);
    next.receipt.append(line);
    commit(std::move(next), {line});
}

qint16 FiscalEmulator::FpConnected() {
    enter();
    // A closed port or a lost link gives 0 instead of an error; only an injected failure throws
    // here.
    return state_.portOpen && connected_ ? 1 : 0;
}

void FiscalEmulator::FpClose() {
    enter();
    // The link is not checked, so the port can be closed after the link is lost. An open receipt
    // stays open.
    if (!state_.portOpen)
        return;  // nothing reaches the device
    EmulatorState next = state_;
    next.portOpen = false;
    commit(std::move(next), {QStringLiteral("ClosePort")});
}

void FiscalEmulator::FpCancelReceipt() {
    enter();
    requirePort();
    requireReceipt(state_);
    EmulatorState next = state_;
    // lastNumber and lastReceipt are left alone, so a cancelled receipt uses up no number and
    // CopyChk still prints the one before it.
    next.receiptOpen = false;
    next.receipt.clear();
    next.total = next.paid = 0;
    commit(std::move(next), {QStringLiteral("Cancel")}, true);
}

FiscalPrinterDriver::ReceiptStatus FiscalEmulator::FpReceiptStatus() {
    enter();
    requirePort();
    // The number rises only with an accepted EndChk, so a caller unsure whether closing went
    // through can compare it with the earlier one.
    return ReceiptStatus{state_.lastNumber, state_.receiptOpen};
}

QList<QStringList> completedReceipts(const QString& tapePath) {
    QList<QStringList> receipts;
    if (!QFileInfo::exists(tapePath))
        return receipts;
    // No value means outside a receipt, where lines such as Setup or a copy are skipped. A new
    // BegChk drops an unfinished receipt, and one still open at the end is not returned.
    std::optional<QStringList> open;
    for (const QString& line : text::readLines(tapePath)) {
        if (isLine(line, QStringLiteral("BegChk")))
            open = QStringList{};
        if (!open)
            continue;
        if (isLine(line, QStringLiteral("Cancel"))) {
            open.reset();
            continue;
        }
        // The BegChk line gets here too, so a receipt holds both its opening and closing lines.
        open->append(line);
        if (isLine(line, QStringLiteral("EndChk"))) {
            receipts.append(*open);
            open.reset();
        }
    }
    return receipts;
}

}  // namespace platform::fiscal
