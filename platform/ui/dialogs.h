#pragma once
// The one way the program asks or tells the user something. The Qt
// implementation shows real boxes; tests install a scripted one.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace platform::ui {

enum class Buttons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { OK, Cancel, Abort, Retry, Ignore, Yes, No };

struct Message {
    QString text;
    QString title;  // empty: the application's title
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
    int defaultButton = 1;  // 1, 2 or 3, counted from the left
};

// The answers of a button set, from the left.
QList<Answer> answersOf(Buttons b);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& m) = 0;
    // Input box: the typed text, or nothing on Cancel.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
    // Runs a window modally: `exec` shows it and returns its result code.
    // The window side calls this through platform::widgets::runModal.
    virtual int runModal(QObject& window, const std::function<int()>& exec) = 0;
};

// The installed port. Without one (no window library) a box takes its
// default answer and an input box is cancelled.
Dialogs& dialogs();
void setDialogs(Dialogs* d);

// The application's title, shown by boxes that have none of their own.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// Shorthands.
// A plain box: OK alone, no icon, the application's title.
void msgBox(const QString& text);
Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title = {},
              int defaultButton = 1);

}  // namespace platform::ui
