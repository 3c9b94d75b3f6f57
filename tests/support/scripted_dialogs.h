#pragma once
// Test double of the dialogs port: answers from a script, records every box,
// and fails the test on any box it did not expect. Installs itself while alive.
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"

#include <QList>
#include <QObject>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <type_traits>
#include <optional>

namespace testsupport {

using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::Message;

template <class M>
struct FirstArg;
template <class C, class R, class A>
struct FirstArg<R (C::*)(A) const> {
    using type = A;
};
template <class C, class R, class A>
struct FirstArg<R (C::*)(A)> {
    using type = A;
};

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
    ScriptedDialogs& expectWindow(std::function<int(QObject&)> f);
    // The same for a function of the window's own class (window tests).
    template <class F>
    ScriptedDialogs& expectModal(F f) {
        using W = std::remove_reference_t<typename FirstArg<decltype(&F::operator())>::type>;
        if constexpr (std::is_same_v<std::remove_cv_t<W>, QObject>)
            return expectWindow(std::move(f));
        else
            return expectWindow([f](QObject& o) -> int {
                auto* w = dynamic_cast<W*>(&o);
                if (!w) {
                    ADD_FAILURE_AT(__FILE__, __LINE__) << "modal window of another class: " << o.metaObject()->className();
                    return 0;
                }
                return f(*w);
            });
    }
    template <class W>
    ScriptedDialogs& expectModal(int (*f)(W&)) {
        return expectModal([f](W& w) { return f(w); });
    }

    Answer message(const Message& m) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    int runModal(QObject& window, const std::function<int()>& exec) override;

    // Boxes beyond the script take their default answer instead of failing
    // the test (fault sweeps, where any step may report its error).
    bool lenient = false;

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
        std::function<int(QObject&)> modal;
    };
    std::deque<Step> script_;
    platform::ui::ThrowingEndProgram ender_;
    platform::ui::Dialogs* previousDialogs_;
    platform::ui::EndProgram* previousEnd_;
};

// A fixed clock installed while alive.
class ClockScope {
public:
    explicit ClockScope(const QDateTime& t) : clock_(t), previous_(&platform::ui::clock()) {
        platform::ui::setClock(&clock_);
    }
    ~ClockScope() { platform::ui::setClock(previous_ == &clock_ ? nullptr : previous_); }
    platform::ui::FixedClock& clock() { return clock_; }

private:
    platform::ui::FixedClock clock_;
    platform::ui::Clock* previous_;
};

QString describe(const Message& m);

}  // namespace testsupport
