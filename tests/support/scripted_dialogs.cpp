/*
 * Keeps one queue of expected steps for message boxes, input boxes and modal windows, so their
 * order relative to each other is checked too. The expect methods append to it, and the port's
 * methods take the front step when its kind fits. A call that does not fit leaves the step in
 * place and gets a refusing or default answer. Steps still queued at destruction fail the test.
 */
#include "scripted_dialogs.h"

#include "platform/context.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {
const char* buttonsName(Buttons b) {
    switch (b) {
    case Buttons::OK: return "OK";
    case Buttons::OKCancel: return "OKCancel";
    case Buttons::AbortRetryIgnore: return "AbortRetryIgnore";
    case Buttons::YesNoCancel: return "YesNoCancel";
    case Buttons::YesNo: return "YesNo";
    case Buttons::RetryCancel: return "RetryCancel";
    }
    return "?";
}
const char* iconName(Icon i) {
    switch (i) {
    case Icon::None: return "None";
    case Icon::Critical: return "Critical";
    case Icon::Question: return "Question";
    case Icon::Exclamation: return "Exclamation";
    case Icon::Information: return "Information";
    }
    return "?";
}
// An unexpected box gets the answer that stops a loop soonest.
Answer safeAnswer(Buttons b) {
    switch (b) {
    case Buttons::YesNo: return Answer::No;
    case Buttons::OKCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    default: return Answer::OK;
    }
}
}  // namespace

QString describe(const Message& m) {
    return QStringLiteral("[%1|%2|title=%3] %4").arg(buttonsName(m.buttons), iconName(m.icon), m.title, m.text);
}

// The previous ports are read before this object replaces them. The destructor puts them back, so
// nested instances must end in reverse order.
ScriptedDialogs::ScriptedDialogs()
    : previousDialogs_(platform::context().dialogs), previousEnd_(platform::context().endProgram) {
    platform::ui::setDialogs(this);
    platform::ui::setEndProgram(&ender_);
}

ScriptedDialogs::~ScriptedDialogs() {
    platform::ui::setDialogs(previousDialogs_);
    platform::ui::setEndProgram(previousEnd_);
    if (!script_.empty()) ADD_FAILURE() << script_.size() << " scripted dialog step(s) never came";
}

ScriptedDialogs& ScriptedDialogs::expect(const QString& text, Answer a) {
    return expectWith([text, a](const Message& m) {
        EXPECT_EQ(m.text.toStdString(), text.toStdString());
        return a;
    });
}

ScriptedDialogs& ScriptedDialogs::expect(const Message& want, Answer a) {
    return expectWith([want, a](const Message& m) {
        // An empty wanted title is filled with the title actually shown, so it compares equal. The
        // default button is not part of the description and is not compared.
        EXPECT_EQ(describe(m).toStdString(),
                  describe(Message{want.text, want.title.isEmpty() ? m.title : want.title, want.buttons,
                                   want.icon, want.defaultButton})
                      .toStdString());
        return a;
    });
}

ScriptedDialogs& ScriptedDialogs::expectWith(std::function<Answer(const Message&)> f) {
    script_.push_back(Step{Step::Box, std::move(f), std::nullopt, {}, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectInput(std::optional<QString> answer, const QString& prompt) {
    script_.push_back(Step{Step::Input, {}, std::move(answer), prompt, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectWindow(std::function<int(QObject&)> f) {
    script_.push_back(Step{Step::Modal, {}, std::nullopt, {}, std::move(f)});
    return *this;
}

Answer ScriptedDialogs::message(const Message& m) {
    shown << m;
    // Stops code that keeps opening boxes: the 201st one fails the test and ends the program, even
    // in lenient mode.
    if (shown.size() > 200) {
        ADD_FAILURE() << "too many boxes; last: " << describe(m).toStdString();
        platform::ui::End(99);
    }
    if (script_.empty() || script_.front().kind != Step::Box) {
        // The default button counts from 1: 2 picks index 1 of the answers, and a number outside
        // the list gives OK. Only message boxes are lenient; input boxes and modal windows still
        // fail the test.
        if (lenient) return platform::ui::answersOf(m.buttons).value(m.defaultButton - 1, Answer::OK);
        ADD_FAILURE() << "unexpected box: " << describe(m).toStdString();
        return safeAnswer(m.buttons);
    }
    // The step leaves the queue before its function runs, because that function may cause another
    // box, which must find the next step in front.
    Step s = std::move(script_.front());
    script_.pop_front();
    return s.box(m);
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString& title,
                                              const QString& defaultText) {
    inputsShown << prompt;
    if (script_.empty() || script_.front().kind != Step::Input) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return std::nullopt;
    }
    Step s = std::move(script_.front());
    script_.pop_front();
    // An empty prompt in the step means that any prompt is accepted.
    if (!s.prompt.isEmpty()) {
        EXPECT_EQ(prompt.toStdString(), s.prompt.toStdString());
    }
    return s.inputAnswer;
}

// The window's own exec function is ignored, so no event loop starts here; the scripted function
// works on the window and its return value is the result.
int ScriptedDialogs::runModal(QObject& dialog, const std::function<int()>&) {
    QString name = dialog.objectName().isEmpty() ? dialog.metaObject()->className() : dialog.objectName();
    modalsShown << name;
    if (script_.empty() || script_.front().kind != Step::Modal) {
        ADD_FAILURE() << "unexpected modal window: " << name.toStdString();
        return 0;  // rejected
    }
    Step s = std::move(script_.front());
    script_.pop_front();
    return s.modal(dialog);
}

}  // namespace testsupport
