#pragma once
// The closing of the cashier window: the reason codes with their journal
// texts, the question before an ordinary close, the fiscal printer's port and
// the companion program; and the ways a Linux desktop closes a program.
#include "platform/fiscal/fiscaldriver.h"

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace cashier {

// Who closes the window.
enum CloseReason : int {
    CloseByUser = 0,      // the close box or the window menu
    CloseByProgram = 1,   // menu "Выход"
    CloseBySession = 2,   // the desktop session ends
    CloseByTaskManager = 3,  // a termination signal
};

QString ClosingReasonText(int code);

// "jev_close" in the program folder (or "jev_close.exe"); empty when neither exists.
QString CompanionProgram();
// Starts the companion with the title as its one argument, detached and
// without a shell; nothing when it is missing.
void StartCompanion(const QString& title);

class WindowClosing {
public:
    // Before the close: for the user's and the program's own close, an open
    // check with lines refuses and otherwise the user is asked. True: it closes.
    bool Form_QueryUnload(int code, const std::function<bool()>& checkHasLines);
    // The close itself: the journal line, the printer's port, the companion.
    void Form_Unload(int code, platform::fiscal::FiscalPrinterDriver* printer);

private:
    bool writeJournal_ = true;
};

// What the window does on each key of the numeric keypad.
enum class KeypadAction { None, Approve, ApproveFiscal, DiscountCard };
// The key passed on to the focused control on key down (Windows key codes);
// the key itself for any key that is not one of the keypad's four.
int KeypadKeyDown(int virtualKey);
bool IsKeypadKey(int virtualKey);
KeypadAction KeypadKeyUp(int virtualKey);

// SIGTERM turned into a call on the event loop (a self-pipe), so that the
// window closes with its journal line as a task manager asks.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignal() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace cashier
