#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {

namespace {
QtDialogs& qtDialogs() {
    static QtDialogs d;
    return d;
}
Dialogs* installed = nullptr;
QString& title() {
    static QString t = QStringLiteral("Brovenal");
    return t;
}
}  // namespace

Dialogs& dialogs() { return installed ? *installed : qtDialogs(); }
void setDialogs(Dialogs* d) { installed = d; }

QString applicationTitle() { return title(); }
void setApplicationTitle(const QString& t) { title() = t; }

void msgBox(const QString& text) { dialogs().message(Message{text, {}, Buttons::OK, Icon::None, 1}); }

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& t, int defaultButton) {
    return dialogs().message(Message{text, t, buttons, icon, defaultButton});
}

Answer QtDialogs::message(const Message& m) {
    QMessageBox box;
    box.setWindowTitle(m.title.isEmpty() ? applicationTitle() : m.title);
    box.setText(m.text);
    switch (m.icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    struct B { QString text; QMessageBox::ButtonRole role; Answer answer; };
    QList<B> bs;
    switch (m.buttons) {
    case Buttons::OK: bs = {{"OK", QMessageBox::AcceptRole, Answer::OK}}; break;
    case Buttons::OKCancel:
        bs = {{"OK", QMessageBox::AcceptRole, Answer::OK}, {"Отмена", QMessageBox::RejectRole, Answer::Cancel}};
        break;
    case Buttons::AbortRetryIgnore:
        bs = {{"Стоп", QMessageBox::RejectRole, Answer::Abort},
              {"Повтор", QMessageBox::AcceptRole, Answer::Retry},
              {"Пропустить", QMessageBox::AcceptRole, Answer::Ignore}};
        break;
    case Buttons::YesNoCancel:
        bs = {{"Да", QMessageBox::YesRole, Answer::Yes}, {"Нет", QMessageBox::NoRole, Answer::No},
              {"Отмена", QMessageBox::RejectRole, Answer::Cancel}};
        break;
    case Buttons::YesNo:
        bs = {{"Да", QMessageBox::YesRole, Answer::Yes}, {"Нет", QMessageBox::NoRole, Answer::No}};
        break;
    case Buttons::RetryCancel:
        bs = {{"Повтор", QMessageBox::AcceptRole, Answer::Retry},
              {"Отмена", QMessageBox::RejectRole, Answer::Cancel}};
        break;
    }
    QList<QPushButton*> pushed;
    for (const B& b : bs) pushed << box.addButton(b.text, b.role);
    int def = std::clamp(m.defaultButton, 1, static_cast<int>(pushed.size())) - 1;
    box.setDefaultButton(pushed[def]);
    // Escape answers Cancel or No where there is one, as the classic boxes do.
    for (int i = bs.size() - 1; i >= 0; --i)
        if (bs[i].answer == Answer::Cancel || bs[i].answer == Answer::No) { box.setEscapeButton(pushed[i]); break; }
    box.exec();
    for (int i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i]) return bs[i].answer;
    return bs.size() > 1 ? bs.back().answer : bs.front().answer;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& t, const QString& defaultText) {
    QInputDialog dlg;
    dlg.setWindowTitle(t.isEmpty() ? applicationTitle() : t);
    dlg.setLabelText(prompt);
    dlg.setTextValue(defaultText);
    dlg.setOkButtonText("OK");
    dlg.setCancelButtonText("Отмена");
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

int QtDialogs::runModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace platform::ui
