#pragma once
// The dialogs port shown as real Qt boxes with Russian button texts, and the
// one way window code runs a window modally.
#include "platform/ui/dialogs.h"

class QDialog;

namespace platform::widgets {

class QtDialogs : public ui::Dialogs {
public:
    ui::Answer message(const ui::Message& m) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    int runModal(QObject& window, const std::function<int()>& exec) override;
};

// Runs the dialog through the dialogs port (tests script it).
int runModal(QDialog& dialog);

// Installs the Qt dialogs and the default printer into the platform's context.
void installQtPorts();

}  // namespace platform::widgets
