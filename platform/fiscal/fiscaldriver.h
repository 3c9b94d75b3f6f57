#pragma once
// The fiscal printer driver as the program calls it. Every operation but
// FpConnected reports failure by throwing platform::Error (a number and a
// description); the program ignores whatever else a device might answer.
#include <QString>
#include <QtGlobal>

namespace platform::fiscal {

class FiscalPrinterDriver {
public:
    virtual ~FiscalPrinterDriver() = default;

    virtual void FpOpenPort(qint16 port) = 0;
    // Sent right after FpOpenPort with "1" and "0".
    virtual void FpSetup(const QString& first, const QString& second) = 0;
    // command: "SmenBegin" (parameter "0"), "BegChk", "EndChk", "CopyChk"
    // (empty parameter); number is always 0. The answer is passed in empty
    // and never read.
    virtual void FpCommand(const QString& command, int number, const QString& parameter, QString& answer) = 0;
    // One line of the open receipt: price to 2 decimals and quantity to 3,
    // rounded half to even; the three whole numbers are always 1; name is at
    // most 46 characters, unit at most 4, text is passed empty.
    virtual void FpSale(double code, double price, double quantity, int first, int second, int third,
                        QString& name, QString& text, QString& unit) = 0;
    // kind is always 0.
    virtual void FpPayment(int kind, double amount) = 0;
    // 0 when the printer is not connected.
    virtual qint16 FpConnected() = 0;
    virtual void FpClose() = 0;
    // Drops a receipt begun with "BegChk" and not ended with "EndChk".
    virtual void FpCancelReceipt() = 0;

    // What the device holds: the number of the last receipt closed by
    // "EndChk" (0 before the first) and whether one is open. The device
    // keeps both across a restart of the program, so a posting that died
    // between "BegChk" and its record's mark is decided by this answer.
    struct ReceiptStatus {
        qint64 lastClosed = 0;
        bool open = false;
    };
    virtual ReceiptStatus FpReceiptStatus() = 0;
};

}  // namespace platform::fiscal
