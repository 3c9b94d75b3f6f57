/*
 * Carries out the end of the cashier window and two input helpers for it: keypad translation and
 * the termination signal. Form_QueryUnload decides whether the window may close and must run
 * before Form_Unload, which writes the journal line, closes the fiscal printer and starts the
 * companion program. The two share writeJournal_, which is cleared when the question itself
 * failed. A SIGTERM is passed through a socket pair into Qt's event loop, where ordinary code can
 * handle it.
 */
#include "cashier/closing.h"

#include "cashier/cashierstart.h"
#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/values.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cashier {

namespace ui = platform::ui;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

// Codes 0 and 1 read as a regular end, the others as an irregular one. An unlisted code keeps its
// number in the text: 9 gives "Код 9 (неопределен)".
QString ClosingReasonText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("Завершение работы Brovenal (штатное). Код 0 (The user chose the Close command from the "
                              "Control menu on the form)");
    case 1:
        return QStringLiteral("Завершение работы Brovenal (штатное). Код 1 (The Unload statement is invoked from code)");
    case 2:
        return QStringLiteral("Нештатное завершение работы. Код 2 (The current Microsoft Windows operating environment "
                              "session is ending)");
    case 3:
        return QStringLiteral(
            "Нештатное завершение работы. Код 3 (The Microsoft Windows Task Manager is closing the application)");
    case 4:
        return QStringLiteral(
            "Нештатное завершение работы. Код 4 (An MDI child form is closing because the MDI form is closing)");
    case 5:
        return QStringLiteral(
            "Нештатное завершение работы. Код 5 (A form is closing because its owner is closing)");
    default:
        return QStringLiteral("Нештатное завершение работы. Код ") + QString::number(code) +
               QStringLiteral(" (неопределен)");
    }
}

// The first name that is an existing file wins. Folder and name are joined as they are, so
// programPath() has to end with a separator.
QString CompanionProgram() {
    const QString folder = core::programPath();
    for (const char* name : {"jev_close", "jev_close.exe"}) {
        const QFileInfo f(folder + QLatin1String(name));
        if (f.isFile()) return f.filePath();
    }
    return {};
}

// A missing companion is passed over in silence, while one that is found but can't be started
// throws. It runs detached and so outlives this program; the title is its only argument.
void StartCompanion(const QString& title) {
    const QString program = CompanionProgram();
    if (program.isEmpty()) return;
    if (!QProcess::startDetached(program, {title}))
        throw platform::Error(platform::errnum::FILE_NOT_FOUND,
                              QStringLiteral("Не удается запустить ") + QFileInfo(program).fileName());
}

bool WindowClosing::Form_QueryUnload(int code, const std::function<bool()>& checkHasLines) {
    // Set anew at each attempt, so a failure in an earlier, abandoned close doesn't suppress the
    // journal line of a later one.
    writeJournal_ = true;
    try {
        // Only a close by the user or by the program can be refused; for other codes no dialog is
        // shown, even with lines in the check.
        if (code != CloseByUser && code != CloseByProgram) return true;
        if (checkHasLines()) {
            ui::msgBox(QStringLiteral("Сначала необходимо сохранить (утвердить) открытый чек либо очистить его."),
                       Buttons::OK, Icon::Critical, QStringLiteral("Brovenal"));
            return false;
        }
        return ui::msgBox(QStringLiteral("Завершить работу Brovenal?"), Buttons::YesNo, Icon::Question,
                          QStringLiteral("Brovenal")) == Answer::Yes;
    } catch (const std::exception& e) {
        // The window still closes, but without its journal line.
        core::WriteErrorReport(QStringLiteral("Form1: Form_QueryUnload"), core::errorText(core::asError(e)));
        writeJournal_ = false;
        return true;
    }
}

void WindowClosing::Form_Unload(int code, platform::fiscal::FiscalPrinterDriver* printer) {
    if (writeJournal_) {
        // A journal failure is swallowed here so that the printer is still closed and the
        // companion still started.
        try {
            WriteForm1Journal(ClosingReasonText(code), core::CheckJournalOwner().document);
        } catch (...) {
        }
    }
    core::TrapVoid(QStringLiteral("Form1: Form_Unload"), [&] {
        if (core::fp_en_or_dis() && printer) printer->FpClose();
        StartCompanion(ui::applicationTitle());
    });
}

int KeypadKeyDown(int virtualKey) {
    switch (virtualKey) {
    case 111: return 113;  // "/" → F2
    case 106: return 122;  // "*" → F11
    case 107: return 120;  // "+" → F9
    case 109: return 27;   // "-" → Esc
    default: return virtualKey;
    }
}

// Works because each translated key gets a code different from its own.
bool IsKeypadKey(int virtualKey) { return KeypadKeyDown(virtualKey) != virtualKey; }

// The minus key gives None, although IsKeypadKey(109) is true: it acts only through its
// translation to Esc.
KeypadAction KeypadKeyUp(int virtualKey) {
    switch (virtualKey) {
    case 111: return KeypadAction::Approve;
    case 106: return KeypadAction::ApproveFiscal;
    case 107: return KeypadAction::DiscountCard;
    default: return KeypadAction::None;
    }
}

namespace {
// The signal handler writes to end 1 and the notifier reads end 0. The pair belongs to the whole
// process: it is made once, stays open and is reused by a later TerminationSignal.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe calls are allowed in a signal handler, which rules out Qt; write() is one
// of them.
void onTerm(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}
}  // namespace

TerminationSignal::TerminationSignal(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // Without the pair no handler is installed and SIGTERM keeps the action it had. The writing
    // end is made non-blocking so that a full buffer can't hang the handler.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char c;
        // One byte is taken per activation, so the notifier fires again while more are waiting,
        // and onSignal_ runs once for each byte.
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
        if (onSignal_) onSignal_();
    });
    // Installed last, when the pair and its notifier are ready to receive. SA_RESTART lets
    // interrupted system calls that support it resume instead of failing with EINTR.
    struct sigaction sa {};
    sa.sa_handler = onTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

// The default action returns, so a later SIGTERM ends the process at once instead of writing to a
// pair nobody reads.
TerminationSignal::~TerminationSignal() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace cashier
