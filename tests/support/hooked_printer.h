/*
 * Passes each driver command overridden here to an emulator with its arguments unchanged, after
 * running one callback shared by them all. The callback is not told which command is coming, so a
 * test that wants a certain one has to count calls. If the callback throws, the emulator never
 * gets that command.
 */
#pragma once
// The fiscal emulator with a hook of the test's run before each command
// reaches it: a fault to arm, a crash point to count.
#include "platform/fiscal/emulator.h"

#include <functional>
#include <utility>

namespace testsupport {

class HookedPrinter : public platform::fiscal::FiscalPrinterDriver {
public:
    HookedPrinter(const QString& folder, std::function<void()> before) : emu(folder), before_(std::move(before)) {}
    platform::fiscal::FiscalEmulator emu;

    void FpOpenPort(qint16 port) override { before_(), emu.FpOpenPort(port); }
    void FpSetup(const QString& a, const QString& b) override { before_(), emu.FpSetup(a, b); }
    void FpCommand(const QString& c, int n, const QString& p, QString& answer) override {
        before_(), emu.FpCommand(c, n, p, answer);
    }
    void FpSale(double code, double price, double qty, int a, int b, int c, QString& name, QString& text,
                QString& unit) override {
        before_(), emu.FpSale(code, price, qty, a, b, c, name, text, unit);
    }
    void FpPayment(int kind, double amount) override { before_(), emu.FpPayment(kind, amount); }
    // The comma runs the hook first and yields the right operand, so the caller gets the
    // emulator's own answer.
    qint16 FpConnected() override { return before_(), emu.FpConnected(); }
    void FpClose() override { before_(), emu.FpClose(); }
    void FpCancelReceipt() override { before_(), emu.FpCancelReceipt(); }
    ReceiptStatus FpReceiptStatus() override { return before_(), emu.FpReceiptStatus(); }

private:
    std::function<void()> before_;
};

}  // namespace testsupport
