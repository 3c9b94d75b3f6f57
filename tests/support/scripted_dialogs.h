#pragma once
// Test double of the dialogs port: answers from a script, records every box,
// and fails the test on any box it did not expect. Installs itself while alive.
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

#include <QDialog>
#include <QList>
#include <deque>
#include <functional>
#include <optional>

namespace testsupport {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Message;

class ScriptedDialogs : public platform::ui::Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // The next box must show exactly this text; it is answered with `a`.
    ScriptedDialogs& expect(const QString& text, Answer a = Answer::OK);
    // The next box must match text, buttons and icon (and the title unless empty).
    ScriptedDialogs& expect(const Message& m, Answer a);
    // The next box is answered by a function (to act while it is shown).
    ScriptedDialogs& expectWith(std::function<Answer(const Message&)> f);
    // The next input box gets this answer (nothing: Cancel).
    ScriptedDialogs& expectInput(std::optional<QString> answer, const QString& prompt = {});
    // The next modal window is run by this function, which returns its result.
    ScriptedDialogs& expectModal(std::function<int(QDialog&)> f);

    Answer message(const Message& m) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    int runModal(QDialog& dialog) override;

    // Everything shown, in order.
    QList<Message> shown;
    QStringList inputsShown;
    QStringList modalsShown;  // objectName or class name of each modal window
    bool done() const { return script_.empty(); }

private:
    struct Step {
        enum Kind { Box, Input, Modal } kind;
        std::function<Answer(const Message&)> box;
        std::optional<QString> inputAnswer;
        QString prompt;
        std::function<int(QDialog&)> modal;
    };
    std::deque<Step> script_;
    platform::ui::ThrowingEndProgram ender_;
};

// A fixed clock installed while alive.
class ClockScope {
public:
    explicit ClockScope(const QDateTime& t) : clock_(t) { platform::ui::setClock(&clock_); }
    ~ClockScope() { platform::ui::setClock(nullptr); }
    platform::ui::FixedClock& clock() { return clock_; }

private:
    platform::ui::FixedClock clock_;
};

QString describe(const Message& m);

}  // namespace testsupport
