/*
 * Runs one posting or one start of the shop or the restaurant on a given folder and can end the
 * process abruptly at a chosen step. runChild picks the routine, which builds a Program to open
 * the folder's two databases, then resets the counter and arms the hooks. Printer commands, steps
 * on the local connection and file steps all lead to step(), which counts them and exits at the
 * target. With a target of 0 the run finishes and leaves its count in steps.txt, which gives the
 * range of usable targets. The restaurant's start is never armed.
 */
#include "crash_child.h"

#include "cashier/cashierstart.h"
#include "cashier/newcheck.h"
#include "cashier/posting.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "core/settings.h"
#include "fixtures/program_folder.h"
#include "platform/context.h"
#include "platform/db/transaction.h"
#include "platform/fiscal/emulator.h"
#include "restaurant/order.h"
#include "restaurant/posting.h"
#include "sale/resume.h"
#include "support/hooked_printer.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace crashtest {

namespace {

using platform::fiscal::FiscalPrinterDriver;

// Kept at file level because the hooks call a plain function with no object of its own. This
// allows one run at a time in a process.
int steps = 0;
// Counted from 1; at 0 the steps are counted but nothing ends the process.
int target = 0;

// Every step of the posting passes here; at its target the process ends
// as a power cut ends it: no unwinding, no buffers flushed.
void step() {
    // Counting comes before the test, so with a target of 3 the third call exits and the work that
    // would follow it is not done.
    ++steps;
    // No destructor runs after this, so a crashed run adds nothing to shown.txt and writes no
    // steps.txt.
    if (target > 0 && steps == target) ::_exit(kCrashed);
}

// The emulator with a crash point before each command.
class CrashPrinter : public testsupport::HookedPrinter {
public:
    explicit CrashPrinter(const QString& folder) : HookedPrinter(folder, step) {}
};

// The process state of a program started on the folder.
struct Program {
    testsupport::ScriptedDialogs dialogs;
    testsupport::ClockScope clock;
    QString folder;

    Program(const QString& f, const QDateTime& now) : clock(now), folder(f) {
        dialogs.lenient = true;
        core::setProgramFolder(folder);
        core::LocalConnection().open(testsupport::fileConnectionString(folder + "/ShopTmp.mdb"));
        core::MainConnection().open(testsupport::fileConnectionString(folder + "/db_gate.mdb"));
    }
    ~Program() {
        // Messages are appended, so several finished runs on one folder add up in the same file.
        QFile shown(folder + "/shown.txt");
        if (shown.open(QIODevice::Append)) {
            for (const platform::ui::Message& m : dialogs.shown) shown.write(m.text.toUtf8() + "\n");
        }
    }
    // Called after the set-up, so opening the databases is not counted. Only the local connection
    // and the file operations are hooked here; the printer has its own hook, and the main
    // connection has none.
    void arm(int at) {
        target = at;
        core::LocalConnection().faults().onStep = step;
        platform::context().fileSeam.onStep = step;
    }
    void writeSteps() const {
        // Opened for writing from the start, so the file holds the count of the last finished run
        // only.
        QFile f(folder + "/steps.txt");
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(steps));
    }
};

// Fixed times keep dates and receipts the same in each run, so runs that end at different steps
// can be compared.
const QDateTime kShopNow(QDate(2010, 1, 28), QTime(14, 5, 9));
const QDateTime kRestaurantNow(QDate(2011, 2, 14), QTime(12, 30, 5));

int postShop(const QString& folder, bool fiscal, int at) {
    Program p(folder, kShopNow);
    platform::context().separators = platform::text::Separators{u',', QChar(), u'.'};
    core::form1State().UserNumber = 7;
    std::unique_ptr<FiscalPrinterDriver> printer = std::make_unique<CrashPrinter>(folder);
    QString answer;
    printer->FpOpenPort(3);
    printer->FpSetup("1", "0");
    printer->FpCommand("SmenBegin", 0, "0", answer);
    cashier::CheckPosting posting(
        core::LocalConnection(), printer, [&] { return std::make_unique<CrashPrinter>(folder); }, p.clock.clock());
    posting.window.approvePayment = [](const QString&) { return true; };
    posting.window.serverTime = [&] { return p.clock.clock().now(); };
    // The printer's hook has already counted the port, set-up and shift commands above, with the
    // target still 0. Resetting here makes step 1 the first step of the posting itself.
    steps = 0;
    p.arm(at);
    if (fiscal)
        posting.btnApproveFiscal_Click();
    else
        posting.btnApprove_Click();
    p.writeSteps();
    return 0;
}

int startShop(const QString& folder, int at) {
    Program p(folder, kShopNow);
    platform::context().separators = platform::text::Separators{u',', QChar(), u'.'};
    // Left empty on purpose: the start makes the driver through makeDriver, and posting is given
    // the same variable.
    std::unique_ptr<FiscalPrinterDriver> printer;
    cashier::CheckPosting posting(
        core::LocalConnection(), printer, [&] { return std::make_unique<CrashPrinter>(folder); }, p.clock.clock());
    posting.window.serverTime = [&] { return p.clock.clock().now(); };
    cashier::CashierStart::Window w;
    w.login = [] {
        core::form1State().UserNumber = 7;
        core::form1State().LoginSucceeded = true;
        return true;
    };
    w.makeDriver = [&]() -> std::unique_ptr<FiscalPrinterDriver> { return std::make_unique<CrashPrinter>(folder); };
    w.printCopyChkEnabled = [](bool) {};
    // Lets the start finish a posting that an earlier run left half done, through the same
    // CheckPosting object.
    w.resumePending = [&] { return posting.resumePending(); };
    // The sales window's new check.
    w.createNewGIN = [] {
        // The old check is replaced inside one transaction, and the form's data is read again only
        // after the commit, so it shows what was really stored.
        platform::db::Connection& c = core::LocalConnection();
        platform::db::Transaction tx(c);
        cashier::ReplaceWithNewCheck(c, core::GetPoint2Number(), core::GetArticlNumber(),
                                     core::form1State().UserNumber, platform::ui::clock().today());
        tx.commit();
        core::form1State().Form1Data.requery();
    };
    w.openListData = [] {};
    w.showBuyer = w.showArticle = w.showUser = w.showNaklNumber = [](const QString&) {};
    w.resetLayout = w.afterUpdate = w.moneyMovingGrid = w.show = [] {};
    w.btnClearEnabled = [](bool) {};
    cashier::CashierStart start(std::move(w), printer);
    steps = 0;
    p.arm(at);
    // An exception is swallowed so that the step count is still written below.
    try {
        start.Form_Load(1);
    } catch (...) {
        // an end of the start after the new check (the test's back office is small)
    }
    p.writeSteps();
    return 0;
}

int postRestaurant(const QString& folder, int at) {
    Program p(folder, kRestaurantNow);
    platform::context().separators = platform::text::Separators{u',', u' ', u'.'};
    restaurant::Restouran order;
    // Loaded before the counter is reset, so reading the order is not among the crash points.
    order.OpenNaklData();  // the order the test filled, with its mark
    steps = 0;
    p.arm(at);
    restaurant::PostCheck(order);
    p.writeSteps();
    return 0;
}

int startRestaurant(const QString& folder) {
    Program p(folder, kRestaurantNow);
    platform::context().separators = platform::text::Separators{u',', u' ', u'.'};
    restaurant::Restouran order;
    restaurant::StartOrder(order);
    // Called by hand, since no event loop runs here to fire the timer; it comes after StartOrder,
    // as it would in the window.
    restaurant::HandOverWaiting();  // the window's timer
    return 0;
}

}  // namespace

// Arguments are the scenario, the folder and the step. A missing or non-numeric step becomes 0, a
// run without a crash. The exit code is 0 for a finished run, kCrashed at the target and 2 for an
// unknown scenario.
int runChild(const QStringList& args) {
    const QString what = args.value(0);
    const QString folder = args.value(1);
    const int at = args.value(2).toInt();
    if (what == "shop-f11") return postShop(folder, true, at);
    if (what == "shop-f2") return postShop(folder, false, at);
    if (what == "shop-start") return startShop(folder, at);
    if (what == "restaurant") return postRestaurant(folder, at);
    if (what == "restaurant-start") return startRestaurant(folder);
    return 2;
}

}  // namespace crashtest
