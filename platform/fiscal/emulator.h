#pragma once
// A fiscal printer emulated in memory, the one driver of this build. It keeps
// the device's state, refuses what the device would refuse, and writes every
// command it accepts to its tape, "fiscal_tape.txt" in the program folder
// (Windows-1251, CR LF; one call, one line, except the copy of a receipt).
// The tape is the device's memory: a new emulator reads its receipts, their
// numbers, the shift and a receipt left open back from it (the port starts
// closed). The tape is flushed to disk at "EndChk" and at a cancel, once per
// receipt, as a device's journal would be.
//
// Tape lines, arguments in call order, texts in double quotes (a quote inside
// doubled, line breaks turned into blanks):
//   OpenPort 3
//   Setup "1" "0"
//   SmenBegin 0 "0"                      any FpCommand: name, number, parameter
//   BegChk 0 ""
//   Sale 1234 12.50 2.000 1 1 1 "Молоко" "" "шт" amount=25.00
//   Payment 0 30.00
//   EndChk 0 "" total=25.00 paid=30.00 no=1  receipts numbered from 1
//   Cancel                               the receipt begun is dropped
//   CopyChk 0 ""                         then the last closed receipt, BegChk
//   Copy BegChk 0 ""                     to EndChk, each line after "Copy "
//   ClosePort
// Prices have 2 decimals and quantities 3, rounded half to even; an amount is
// price times quantity exactly, so it has 2 to 5 decimals ("25.00", "0.40959"),
// and a payment is taken to 5 decimals. The point is always ".".
// A completed receipt is the block from a line "BegChk" to a line "EndChk".
//
// Checks, in this order: the fault knob; the port (FpConnected and FpClose
// never fail on a closed port: the first gives 0, the second does nothing);
// the link; the order of commands; the paper (FpSale, "EndChk", "CopyChk").
// A refused or failed call changes nothing and writes nothing.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/error.h"
#include "platform/fiscal/fiscaldriver.h"

namespace platform::fiscal {

// The emulator's error numbers.
namespace fperr {
constexpr long PORT_CLOSED = 9001;           // "Порт фискального регистратора не открыт"
constexpr long NO_LINK = 9002;               // "Нет связи с фискальным регистратором"
constexpr long NO_PAPER = 9003;              // "В фискальном регистраторе закончилась бумага"
constexpr long RECEIPT_NOT_OPEN = 9004;      // "Чек не открыт"
constexpr long RECEIPT_OPEN = 9005;          // "Чек уже открыт" (BegChk, SmenBegin, CopyChk)
constexpr long PAYMENT_SHORT = 9006;         // "Оплата меньше суммы чека"
constexpr long NO_LAST_RECEIPT = 9007;       // "Нет чека для печати копии"
constexpr long UNKNOWN_COMMAND = 9008;       // "Неизвестная команда: " + the command
}  // namespace fperr

// Money in the device: 1 = 0.00001 (kopecks times thousandths).
using Units = qint64;

struct EmulatorState {
    bool portOpen = false;
    bool shiftOpen = false;
    bool receiptOpen = false;
    QStringList receipt;      // the open receipt's tape lines so far
    Units total = 0;          // of the open receipt's sales
    Units paid = 0;           // towards it
    QStringList lastReceipt;  // the last receipt closed by "EndChk", BegChk to EndChk
    qint64 lastNumber = 0;    // of the last receipt closed
    bool operator==(const EmulatorState&) const = default;
};

class FiscalEmulator : public FiscalPrinterDriver {
public:
    // folder: where the tape is written (the program folder).
    explicit FiscalEmulator(const QString& folder);

    void FpOpenPort(qint16 port) override;
    void FpSetup(const QString& first, const QString& second) override;
    void FpCommand(const QString& command, int number, const QString& parameter, QString& answer) override;
    void FpSale(double code, double price, double quantity, int first, int second, int third,
                QString& name, QString& text, QString& unit) override;
    void FpPayment(int kind, double amount) override;
    qint16 FpConnected() override;
    void FpClose() override;
    void FpCancelReceipt() override;
    ReceiptStatus FpReceiptStatus() override;

    const EmulatorState& state() const { return state_; }
    const QString& tapePath() const { return tapePath_; }

    // Test knobs.
    // Not connected: FpConnected gives 0, everything else but FpClose fails
    // with NO_LINK.
    void setConnected(bool connected) { connected_ = connected; }
    void setPaperOut(bool paperOut) { paperOut_ = paperOut; }
    // The call-th call of this object (counting every call from 1, refused
    // ones and FpConnected too) throws error instead, once.
    void failCall(long call, const Error& error);
    // Calls made so far.
    long callCount() const { return calls_; }

private:
    void enter();
    void requirePort() const;
    void requireReceipt(const EmulatorState& s) const;
    void requireNoReceipt(const EmulatorState& s) const;
    void requirePaper() const;
    // Writes the lines, then takes the new state: a failed write changes nothing.
    void commit(EmulatorState next, const QStringList& lines, bool durable = false);
    void restore();

    QString tapePath_;
    EmulatorState state_;
    bool connected_ = true;
    bool paperOut_ = false;
    long calls_ = 0;
    long failAt_ = 0;
    std::optional<Error> failWith_;
};

// The completed receipts on a tape, each its lines from "BegChk" to "EndChk";
// cancelled receipts and copies are left out. No tape: none.
QList<QStringList> completedReceipts(const QString& tapePath);

}  // namespace platform::fiscal
