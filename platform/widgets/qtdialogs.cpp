#include "platform/widgets/qtdialogs.h"

#include "platform/context.h"
#include "platform/widgets/printer.h"

#include <QCloseEvent>
#include <QDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace platform::widgets {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// A box whose question must be answered: no Esc, no close button.
class Box : public QMessageBox {
public:
    bool mustAnswer = false;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (mustAnswer && e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (mustAnswer && !clickedButton()) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

// The program's texts break lines with CR alone, CR LF or LF; a label
// breaks on LF only.
QString shownText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString buttonText(Answer a) {
    switch (a) {
    case Answer::OK: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Отмена");
    case Answer::Abort: return QStringLiteral("Стоп");
    case Answer::Retry: return QStringLiteral("Повтор");
    case Answer::Ignore: return QStringLiteral("Пропустить");
    case Answer::Yes: return QStringLiteral("Да");
    case Answer::No: return QStringLiteral("Нет");
    }
    return {};
}

QMessageBox::ButtonRole roleOf(Answer a) {
    switch (a) {
    case Answer::Cancel:
    case Answer::Abort: return QMessageBox::RejectRole;
    case Answer::Yes: return QMessageBox::YesRole;
    case Answer::No: return QMessageBox::NoRole;
    default: return QMessageBox::AcceptRole;
    }
}

}  // namespace

Answer QtDialogs::message(const ui::Message& m) {
    Box box;
    box.setWindowTitle(m.title.isEmpty() ? ui::applicationTitle() : m.title);
    box.setText(shownText(m.text));
    switch (m.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    const QList<Answer> answers = ui::answersOf(m.buttons);
    QList<QPushButton*> pushed;
    for (Answer a : answers) pushed << box.addButton(buttonText(a), roleOf(a));
    const int def = std::clamp(m.defaultButton, 1, static_cast<int>(pushed.size())) - 1;
    box.setDefaultButton(pushed[def]);
    // Esc answers Cancel where there is one; a box without Cancel (Yes/No)
    // waits for its answer. A box with OK alone closes with Esc as OK.
    const qsizetype cancel = answers.indexOf(Answer::Cancel);
    if (cancel >= 0) {
        box.setEscapeButton(pushed[cancel]);
    } else if (answers.size() == 1) {
        box.setEscapeButton(pushed[0]);
    } else {
        box.mustAnswer = true;
        box.setWindowFlags(box.windowFlags() & ~Qt::WindowCloseButtonHint);
    }
    for (;;) {
        box.exec();
        for (int i = 0; i < pushed.size(); ++i)
            if (box.clickedButton() == pushed[i]) return answers[i];
        if (!box.mustAnswer) return cancel >= 0 ? Answer::Cancel : answers.front();
    }
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& t, const QString& defaultText) {
    QInputDialog dlg;
    dlg.setWindowTitle(t.isEmpty() ? ui::applicationTitle() : t);
    dlg.setLabelText(shownText(prompt));
    dlg.setTextValue(defaultText);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Отмена"));
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

int QtDialogs::runModal(QObject&, const std::function<int()>& exec) { return exec(); }

int runModal(QDialog& dialog) {
    return ui::dialogs().runModal(dialog, [&dialog] { return dialog.exec(); });
}

void installQtPorts() {
    static QtDialogs qt;
    context().dialogs = &qt;
    context().printer = printOnDefaultPrinter;
}

}  // namespace platform::widgets
