#pragma once
// The one way the program asks or tells the user something. The Qt
// implementation shows real boxes; tests install a scripted one.
#include <QString>
#include <functional>
#include <optional>

class QDialog;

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

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual Answer message(const Message& m) = 0;
    // Input box: the typed text, or nothing on Cancel.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
    // Runs a window modally and returns its result code (QDialog::exec()).
    virtual int runModal(QDialog& dialog) = 0;
};

// The installed port (the Qt one unless a test installed another).
Dialogs& dialogs();
void setDialogs(Dialogs* d);  // nullptr: back to the Qt implementation

// The application's title, shown by boxes that have none of their own.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// Shorthands.
// A plain box: OK alone, no icon, the application's title.
void msgBox(const QString& text);
Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title = {},
              int defaultButton = 1);

// The Qt implementation, with Russian button texts.
class QtDialogs : public Dialogs {
public:
    Answer message(const Message& m) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    int runModal(QDialog& dialog) override;
};

}  // namespace platform::ui
