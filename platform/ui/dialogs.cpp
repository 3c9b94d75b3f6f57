#include "platform/ui/dialogs.h"

#include "platform/context.h"

#include <QObject>
#include <cstdio>

namespace platform::ui {

namespace {
// No user to ask: the box's default answer, and a trace on stderr so that the
// text is not lost.
class NoDialogs : public Dialogs {
public:
    Answer message(const Message& m) override {
        std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
        const QList<Answer> answers = answersOf(m.buttons);
        const int i = std::clamp(m.defaultButton, 1, static_cast<int>(answers.size())) - 1;
        return answers[i];
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    int runModal(QObject&, const std::function<int()>&) override { return 0; }
};
}  // namespace

QList<Answer> answersOf(Buttons b) {
    switch (b) {
    case Buttons::OK: return {Answer::OK};
    case Buttons::OKCancel: return {Answer::OK, Answer::Cancel};
    case Buttons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    }
    return {Answer::OK};
}

Dialogs& dialogs() {
    static NoDialogs none;
    Dialogs* d = context().dialogs;
    return d ? *d : none;
}
void setDialogs(Dialogs* d) { context().dialogs = d; }

QString applicationTitle() { return context().applicationTitle; }
void setApplicationTitle(const QString& t) { context().applicationTitle = t; }

void msgBox(const QString& text) { dialogs().message(Message{text, {}, Buttons::OK, Icon::None, 1}); }

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& t, int defaultButton) {
    return dialogs().message(Message{text, t, buttons, icon, defaultButton});
}

}  // namespace platform::ui
