/*
 * Drives the fiscal printer emulator call by call and checks three things after each run: the
 * error number raised, the state held in memory and the text tape written to disk. Small helpers
 * wrap the calls into a start, a sale and a whole receipt, and the tests compose them into longer
 * runs. Each emulator lives on a temporary folder, so its tape and its kept state belong to that
 * folder, and a second emulator on the same folder stands for a restarted process. Order matters
 * throughout: the port opens first, then a receipt is begun, filled, paid and ended.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/error.h"
#include "platform/fiscal/emulator.h"
#include "platform/text/textfile.h"
#include "support/errors.h"

using platform::fiscal::FiscalEmulator;
namespace fperr = platform::fiscal::fperr;
using testsupport::errorNumberOf;

namespace {

using Step = std::function<void(FiscalEmulator&)>;

// The printer's answer is dropped here; tests look at the tape, the state or the error raised
// instead.
void command(FiscalEmulator& fp, const QString& name, const QString& parameter = {}) {
    QString answer;
    fp.FpCommand(name, 0, parameter, answer);
}

// The three ones and the empty text are fixed, and they show on the tape as "1 1 1" and as the
// empty quotes between name and unit.
void sell(FiscalEmulator& fp, double code, double price, double quantity, QString name, QString unit) {
    QString text;
    fp.FpSale(code, price, quantity, 1, 1, 1, name, text, unit);
}

// The start's sequence: port, setup, shift.
void start(FiscalEmulator& fp) {
    // Must come first, since setup and SmenBegin are refused while the port is closed. These three
    // calls also give the three leading tape lines that later mid(3) offsets skip.
    fp.FpOpenPort(3);
    fp.FpSetup("1", "0");
    command(fp, "SmenBegin", "0");
}

// Pays the plain product of price and quantity, so use figures that need no rounding: the device
// sums rounded values, and EndChk is refused if the payment falls below that sum.
void receipt(FiscalEmulator& fp, double price, double quantity) {
    command(fp, "BegChk");
    sell(fp, 1, price, quantity, "Товар", "шт");
    fp.FpPayment(0, price * quantity);
    command(fp, "EndChk");
}

// A file that can't be opened reads as empty, which lets a before-and-after comparison work even
// when no tape has been created yet.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList tapeOf(const FiscalEmulator& fp) {
    return QFile::exists(fp.tapePath()) ? platform::text::readLines(fp.tapePath()) : QStringList();
}

// The folder is declared before the emulator because members are built in that order and destroyed
// in reverse: the path exists when the emulator takes it, and outlives it.
class Fiscal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FiscalEmulator fp{dir.path()};
};

}  // namespace

TEST_F(Fiscal, ReceiptGoesOnTheTapeAsLinesOfItsCalls) {
    start(fp);
    command(fp, "BegChk");
    // The inner quotes come out doubled on the tape. In the next sale's name, CR and LF each
    // become a space, so a name can't break its line in two.
    sell(fp, 1234, 12.5, 2, "Кефир \"Домик\"", "шт");
    // Not yet rounded: half to even gives 0.12 and 1.062; the amount is exact.
    sell(fp, 77, 0.125, 1.0625, "Сыр\r\nвесовой", "кг");
    fp.FpPayment(0, 12.5 * 2 + 0.12 * 1.062);  // as a caller sums it, binary noise and all
    command(fp, "EndChk");

    // Amounts keep up to five decimals but at least two: 12.50 * 2.000 gives 25.00, while 0.12 *
    // 1.062 gives 0.12744. The total is 25.12744, and the noisy payment is rounded to that same
    // figure.
    const QStringList expected = {
        "OpenPort 3",
        "Setup \"1\" \"0\"",
        "SmenBegin 0 \"0\"",
        "BegChk 0 \"\"",
        "Sale 1234 12.50 2.000 1 1 1 \"Кефир \"\"Домик\"\"\" \"\" \"шт\" amount=25.00",
        "Sale 77 0.12 1.062 1 1 1 \"Сыр  весовой\" \"\" \"кг\" amount=0.12744",
        "Payment 0 25.12744",
        "EndChk 0 \"\" total=25.12744 paid=25.12744 no=1",
    };
    // Compares raw bytes, so the 1251 encoding, the CRLF ends and the one after the last line are
    // all checked, which a line-by-line read could hide.
    EXPECT_EQ(bytesOf(fp.tapePath()), platform::text::encode1251(expected.join("\r\n") + "\r\n"));

    // Drops the three start lines; a completed receipt runs from BegChk to EndChk, both included.
    const QStringList block = expected.mid(3);
    EXPECT_EQ(platform::fiscal::completedReceipts(fp.tapePath()), QList<QStringList>{block});
    const auto& s = fp.state();
    EXPECT_TRUE(s.portOpen);
    EXPECT_TRUE(s.shiftOpen);
    EXPECT_FALSE(s.receiptOpen);
    EXPECT_EQ(s.lastReceipt, block);
    EXPECT_EQ(fp.FpConnected(), 1);

    fp.FpClose();
    EXPECT_EQ(tapeOf(fp).last(), "ClosePort");
    EXPECT_FALSE(fp.state().portOpen);
}

TEST_F(Fiscal, RefusesWhatTheDeviceWouldRefuseAndChangesNothing) {
    const Step none = [](FiscalEmulator&) {};
    const Step opened = [](FiscalEmulator& f) { start(f); };
    // Leaves a receipt open and unpaid with a total of 0.12744, the figure the short payment case
    // below misses by one last digit (0.12743).
    const Step inReceipt = [](FiscalEmulator& f) {
        start(f);
        command(f, "BegChk");
        sell(f, 1, 0.12, 1.062, "Сыр", "кг");  // 0.12744
    };
    const Step afterReceipt = [](FiscalEmulator& f) {
        start(f);
        receipt(f, 10, 1);
    };
    const Step paperOut = [](FiscalEmulator& f) { f.setPaperOut(true); };
    const Step sale = [](FiscalEmulator& f) { sell(f, 1, 1, 1, "Хлеб", "шт"); };
    // The steps in before must succeed, as nothing catches their errors; only refused is expected
    // to raise number.
    struct Case {
        const char* name;
        std::vector<Step> before;
        Step refused;
        long number;
    };
    // Some cases fix which check wins. A sale on a fresh emulator has neither port nor receipt,
    // yet must report PORT_CLOSED. In the EndChk case without paper the payment of 1 covers
    // 0.12744, so lack of paper is the only reason left to refuse.
    const Case cases[] = {
        {"setup, port closed", {none}, [](FiscalEmulator& f) { f.FpSetup("1", "0"); }, fperr::PORT_CLOSED},
        {"shift, port closed", {none}, [](FiscalEmulator& f) { command(f, "SmenBegin", "0"); }, fperr::PORT_CLOSED},
        {"sale, port closed", {none}, sale, fperr::PORT_CLOSED},
        {"cancel, port closed", {none}, [](FiscalEmulator& f) { f.FpCancelReceipt(); }, fperr::PORT_CLOSED},
        {"sale after the port closed mid-receipt", {inReceipt, [](FiscalEmulator& f) { f.FpClose(); }}, sale,
         fperr::PORT_CLOSED},
        {"sale, no receipt", {opened}, sale, fperr::RECEIPT_NOT_OPEN},
        {"payment, no receipt", {opened}, [](FiscalEmulator& f) { f.FpPayment(0, 1); }, fperr::RECEIPT_NOT_OPEN},
        {"EndChk, no receipt", {opened}, [](FiscalEmulator& f) { command(f, "EndChk"); }, fperr::RECEIPT_NOT_OPEN},
        {"cancel, no receipt", {afterReceipt}, [](FiscalEmulator& f) { f.FpCancelReceipt(); },
         fperr::RECEIPT_NOT_OPEN},
        {"second BegChk", {inReceipt}, [](FiscalEmulator& f) { command(f, "BegChk"); }, fperr::RECEIPT_OPEN},
        {"CopyChk inside a receipt", {afterReceipt, [](FiscalEmulator& f) { command(f, "BegChk"); }},
         [](FiscalEmulator& f) { command(f, "CopyChk"); }, fperr::RECEIPT_OPEN},
        {"EndChk unpaid", {inReceipt}, [](FiscalEmulator& f) { command(f, "EndChk"); }, fperr::PAYMENT_SHORT},
        {"EndChk paid 0.00001 short", {inReceipt, [](FiscalEmulator& f) { f.FpPayment(0, 0.12743); }},
         [](FiscalEmulator& f) { command(f, "EndChk"); }, fperr::PAYMENT_SHORT},
        {"CopyChk before any receipt", {opened}, [](FiscalEmulator& f) { command(f, "CopyChk"); },
         fperr::NO_LAST_RECEIPT},
        {"unknown command", {opened}, [](FiscalEmulator& f) { command(f, "ZReport"); }, fperr::UNKNOWN_COMMAND},
        {"command names are exact", {opened}, [](FiscalEmulator& f) { command(f, "begchk"); },
         fperr::UNKNOWN_COMMAND},
        {"sale, paper out", {inReceipt, paperOut}, sale, fperr::NO_PAPER},
        {"EndChk, paper out", {inReceipt, [](FiscalEmulator& f) { f.FpPayment(0, 1); }, paperOut},
         [](FiscalEmulator& f) { command(f, "EndChk"); }, fperr::NO_PAPER},
        {"CopyChk, paper out", {afterReceipt, paperOut}, [](FiscalEmulator& f) { command(f, "CopyChk"); },
         fperr::NO_PAPER},
        {"sale, link lost", {inReceipt, [](FiscalEmulator& f) { f.setConnected(false); }}, sale, fperr::NO_LINK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, since state is kept on disk and would otherwise carry over from
        // one case to the next.
        QTemporaryDir caseDir;
        FiscalEmulator f(caseDir.path());
        for (const Step& step : c.before)
            step(f);
        // Taken by value: a reference could follow the emulator's own state and make the later
        // comparison pass by itself.
        const auto state = f.state();
        const QByteArray tape = bytesOf(f.tapePath());
        const long calls = f.callCount();
        EXPECT_EQ(errorNumberOf([&] { c.refused(f); }), c.number);
        EXPECT_EQ(f.state(), state);
        EXPECT_EQ(bytesOf(f.tapePath()), tape);
        // A refused call still counts as a call, which failCall numbering relies on in the fault
        // test below.
        EXPECT_EQ(f.callCount(), calls + 1);
    }
}

TEST_F(Fiscal, NotConnectedPrinterFailsToOpenAndCanBeReconnected) {
    EXPECT_EQ(fp.FpConnected(), 0);  // port closed: no error, just 0
    fp.FpClose();                    // nothing to close, nothing said
    fp.setConnected(false);
    EXPECT_EQ(errorNumberOf([&] { fp.FpOpenPort(3); }), fperr::NO_LINK);
    EXPECT_EQ(fp.FpConnected(), 0);
    EXPECT_FALSE(fp.state().portOpen);
    // An open that fails must not even create the tape.
    EXPECT_FALSE(QFile::exists(fp.tapePath()));

    fp.setConnected(true);
    start(fp);
    EXPECT_EQ(fp.FpConnected(), 1);
    fp.setConnected(false);
    EXPECT_EQ(fp.FpConnected(), 0);
    fp.FpClose();  // closing needs no link
    // Neither the FpConnected queries nor the close of a port that was not open leave a line.
    EXPECT_EQ(tapeOf(fp), (QStringList{"OpenPort 3", "Setup \"1\" \"0\"", "SmenBegin 0 \"0\"", "ClosePort"}));
}

TEST_F(Fiscal, PaperOutStopsPrintingButNotPaymentOrCancel) {
    start(fp);
    command(fp, "BegChk");
    sell(fp, 1, 5, 1, "Хлеб", "шт");
    fp.setPaperOut(true);
    // Payment is accepted without paper, so the EndChk that follows can fail only for the paper,
    // and needs no second payment once paper is back.
    fp.FpPayment(0, 5);
    EXPECT_EQ(errorNumberOf([&] { command(fp, "EndChk"); }), fperr::NO_PAPER);
    fp.setPaperOut(false);
    command(fp, "EndChk");  // paper back: the same receipt ends
    ASSERT_EQ(platform::fiscal::completedReceipts(fp.tapePath()).size(), 1);

    command(fp, "BegChk");
    fp.setPaperOut(true);
    fp.FpCancelReceipt();
    EXPECT_FALSE(fp.state().receiptOpen);
}

TEST_F(Fiscal, CopyChkRepeatsTheLastReceiptAndCancelDropsOne) {
    start(fp);
    receipt(fp, 10, 1);
    command(fp, "CopyChk");
    receipt(fp, 2.5, 2);
    // A copy made now, so that the cancelled receipt and the CopyChk below can be checked against
    // it.
    const QStringList second = fp.state().lastReceipt;
    command(fp, "BegChk");
    sell(fp, 1, 7, 1, "Отменённый", "шт");
    fp.FpCancelReceipt();
    EXPECT_FALSE(fp.state().receiptOpen);
    command(fp, "CopyChk");  // a cancelled receipt is not the last one

    const QStringList tape = tapeOf(fp);
    const QStringList first = {
        "BegChk 0 \"\"",
        "Sale 1 10.00 1.000 1 1 1 \"Товар\" \"\" \"шт\" amount=10.00",
        "Payment 0 10.00",
        "EndChk 0 \"\" total=10.00 paid=10.00 no=1",
    };
    const QStringList firstCopy = {
        "CopyChk 0 \"\"",
        "Copy BegChk 0 \"\"",
        "Copy Sale 1 10.00 1.000 1 1 1 \"Товар\" \"\" \"шт\" amount=10.00",
        "Copy Payment 0 10.00",
        "Copy EndChk 0 \"\" total=10.00 paid=10.00 no=1",
    };
    const QStringList cancelled = {
        "BegChk 0 \"\"",
        "Sale 1 7.00 1.000 1 1 1 \"Отменённый\" \"\" \"шт\" amount=7.00",
        "Cancel",
    };
    EXPECT_EQ(tape.mid(3, 9), first + firstCopy);
    EXPECT_EQ(tape.mid(12, 7), second + cancelled);
    QStringList copy{"CopyChk 0 \"\""};
    for (const QString& line : second)
        copy << "Copy " + line;
    EXPECT_EQ(tape.mid(19), copy);
    // Copies and the cancelled receipt are no sales.
    EXPECT_EQ(platform::fiscal::completedReceipts(fp.tapePath()), (QList<QStringList>{first, second}));

    command(fp, "BegChk");  // the cancel left the device ready for the next receipt
}

TEST_F(Fiscal, TapeThatCannotBeWrittenRefusesTheCommand) {
    // The folder is never created. Building the emulator on it raises nothing; the error comes
    // with the first call that has to write.
    FiscalEmulator lost(dir.filePath("no such folder"));
    EXPECT_EQ(errorNumberOf([&] { lost.FpOpenPort(3); }), platform::errnum::PATH_NOT_FOUND);
    EXPECT_FALSE(lost.state().portOpen);
}

// Every call of a posting-like run fails once in turn: the failed call leaves
// state and tape as they were, and its retry ends in the tape of a clean run.
TEST(FiscalFaults, EachFailedCallChangesNothingAndItsRetrySucceeds) {
    // Each step must make exactly one counted call, because the loop below uses the call number to
    // pick the step that fails. A step with two calls would be retried from its start and repeat
    // the first one.
    const std::vector<Step> steps = {
        [](FiscalEmulator& f) { f.FpOpenPort(1); },
        [](FiscalEmulator& f) { f.FpSetup("1", "0"); },
        [](FiscalEmulator& f) { command(f, "SmenBegin", "0"); },
        [](FiscalEmulator& f) { EXPECT_EQ(f.FpConnected(), 1); },
        [](FiscalEmulator& f) { command(f, "BegChk"); },
        [](FiscalEmulator& f) { sell(f, 5, 3.2, 1.5, "Яблоки", "кг"); },
        [](FiscalEmulator& f) { sell(f, 6, 40, 2, "Сок", "шт"); },
        [](FiscalEmulator& f) { f.FpPayment(0, 3.2 * 1.5 + 40 * 2); },
        [](FiscalEmulator& f) { command(f, "EndChk"); },
        [](FiscalEmulator& f) { command(f, "CopyChk"); },
        [](FiscalEmulator& f) { f.FpClose(); },
    };
    QTemporaryDir cleanDir;
    FiscalEmulator clean(cleanDir.path());
    for (const Step& step : steps)
        step(clean);
    const long n = clean.callCount();
    // An assert, as the runs below mean nothing if steps and calls don't match one to one.
    ASSERT_EQ(n, static_cast<long>(steps.size()));
    const QByteArray cleanTape = bytesOf(clean.tapePath());

    for (long i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        QTemporaryDir runDir;
        FiscalEmulator f(runDir.path());
        // Calls are numbered from 1. Even FpConnected, which otherwise answers 0 or 1, raises the
        // error when its turn comes.
        f.failCall(i, platform::Error(777, "Сбой обмена"));
        for (const Step& step : steps) {
            const auto state = f.state();
            const QByteArray tape = bytesOf(f.tapePath());
            const long number = errorNumberOf([&] { step(f); });
            // Zero means the step raised nothing, so it has already done its work and must not be
            // run again.
            if (number == 0)
                continue;
            EXPECT_EQ(number, 777);
            EXPECT_EQ(f.callCount(), i);
            EXPECT_EQ(f.state(), state);
            EXPECT_EQ(bytesOf(f.tapePath()), tape);
            step(f);  // the retry
        }
        // One more than the clean run: the failed call and its retry both count.
        EXPECT_EQ(f.callCount(), n + 1);
        EXPECT_EQ(bytesOf(f.tapePath()), cleanTape);
        EXPECT_EQ(f.state(), clean.state());
    }
}

namespace {

// A new process finds the device as the last one left it: its receipts
// numbered on, the last one for a copy, the shift, a receipt left open;
// only the port is closed.
TEST_F(Fiscal, TheDeviceKeepsItsReceiptsAcrossARestart) {
    start(fp);
    receipt(fp, 10, 1);
    receipt(fp, 2.5, 2);
    EXPECT_EQ(fp.FpReceiptStatus().lastClosed, 2);

    // Opened on the same folder with no FpClose before it, so what it finds must have been saved
    // during the earlier calls, not at closing.
    FiscalEmulator again(dir.path());
    EXPECT_FALSE(again.state().portOpen);
    // Reading the receipt status needs an open port, though state() can be read without one.
    EXPECT_EQ(errorNumberOf([&] { again.FpReceiptStatus(); }), fperr::PORT_CLOSED);
    again.FpOpenPort(3);
    EXPECT_EQ(again.FpReceiptStatus().lastClosed, 2);
    EXPECT_FALSE(again.FpReceiptStatus().open);
    EXPECT_TRUE(again.state().shiftOpen);
    EXPECT_EQ(again.state().lastReceipt, fp.state().lastReceipt);

    // Killed inside a receipt: the next one finds it open, with what was sold.
    command(again, "BegChk");
    sell(again, 1, 7, 1.5, "Товар", "шт");
    again.FpPayment(0, 4);
    FiscalEmulator third(dir.path());
    third.FpOpenPort(3);
    EXPECT_TRUE(third.FpReceiptStatus().open);
    // Sums are whole units of 0.00001: 7 * 1.5 = 10.50 is held as 1050000, and the payment of 4 as
    // 400000.
    EXPECT_EQ(third.state().total, 1050000);
    EXPECT_EQ(third.state().paid, 400000);
    EXPECT_EQ(errorNumberOf([&] { command(third, "BegChk"); }), fperr::RECEIPT_OPEN);
    third.FpCancelReceipt();
    receipt(third, 1, 1);
    // The cancelled receipt used up no number, so the next one to end follows 2 with 3.
    EXPECT_EQ(third.FpReceiptStatus().lastClosed, 3);
    EXPECT_TRUE(tapeOf(third).last().endsWith(" no=3"));
    EXPECT_EQ(platform::fiscal::completedReceipts(third.tapePath()).size(), 3);
}

}  // namespace
