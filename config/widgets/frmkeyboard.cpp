/*
 * Builds a fixed window of 34 key buttons and ties each to the slot of the same number in a key
 * map held in memory. Clicks, right clicks and released keys arrive as signals from the buttons
 * and change the map through Bind or Remove, after which showBinding redraws the button concerned.
 * The map is loaded once in the constructor and written by SaveData, on OK or before a printout.
 * The row table, Command1 and map.keys share one numbering and must stay in step.
 */
#include "config/widgets/frmkeyboard.h"

#include "core/errortrap.h"
#include "platform/keys/virtualkeys.h"
#include "platform/ui/twips.h"
#include "platform/widgets/preview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

namespace config {

using platform::keys::KeyCaption;

namespace {

QString place(const char* routine) { return QStringLiteral("frmKeyboard: ") + QLatin1String(routine); }

constexpr int kKey = 56;     // a square key, pixels
constexpr int kGap = 6;
constexpr int kTop = 30;     // below the menu
constexpr int kLeft = 12;

// The keyboard rows: first index, count and indent in key widths.
struct Row {
    int first, count;
    double indent;
};
// Indexes 0 to 32 run through the rows without a gap: 0-11, 12-22, 23-32. Index 33, the wide key,
// is added separately in the constructor.
constexpr Row kRows[] = {{0, 12, 0}, {12, 11, 0.5}, {23, 10, 1}};

}  // namespace

KeyButton::KeyButton(int i, QWidget* parent) : QPushButton(KeyCaption(i), parent), index(i) {
    setObjectName(QStringLiteral("Command1(%1)").arg(i));
    setAutoDefault(false);
}

void KeyButton::keyPressEvent(QKeyEvent* e) { e->accept(); }

// A held key sends repeated releases marked as auto-repeat. They are swallowed, so holding a key
// down asks for one binding, when it is finally let go.
void KeyButton::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (!e->isAutoRepeat()) Q_EMIT keyReleased(platform::keys::virtualKeyOf(*e));
}

void KeyButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        Q_EMIT rightClicked();
        return;
    }
    QPushButton::mouseReleaseEvent(e);
}

frmKeyboard::frmKeyboard(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmKeyboard"));
    setWindowTitle(QStringLiteral("Закрепление штрихкодов за кнопками"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    menu = new QMenuBar(this);
    QMenu* print = menu->addMenu(QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("PrintMenu"));
    // The inner lambda copies the item value, because the parameter is gone by the time the menu
    // action is triggered.
    auto item = [&](KeyMapPrintout which) {
        QAction* a = print->addAction(KeyMapPrintoutCaption(which));
        a->setObjectName(QLatin1String(KeyMapPrintoutName(which)));
        connect(a, &QAction::triggered, this, [this, which] { printout(which); });
        return a;
    };
    TovarUnsort = item(KeyMapPrintout::TovarUnsort);
    TovarSortedAlphavit = item(KeyMapPrintout::TovarSortedAlphavit);
    Print80 = item(KeyMapPrintout::Print80);
    Print80woempty = item(KeyMapPrintout::Print80woempty);
    TovarAsKeyboard = item(KeyMapPrintout::TovarAsKeyboard);

    int y = kTop;
    for (const Row& row : kRows) {
        for (int k = 0; k < row.count; ++k) {
            const int i = row.first + k;
            auto* b = new KeyButton(i, this);
            // One key step is 62 pixels, so the second row, with its indent of 0.5, starts at 12 +
            // 31 = 43.
            b->setGeometry(kLeft + int((row.indent + k) * (kKey + kGap)), y, kKey, kKey);
            Command1[i] = b;
        }
        y += kKey + kGap;
    }
    auto* space = new KeyButton(33, this);
    space->setGeometry(kLeft + 3 * (kKey + kGap), y, 6 * (kKey + kGap) - kGap, kKey);
    Command1[33] = space;
    y += kKey + 2 * kGap;
    // Command1 has no initial values, so every slot must be filled before this loop follows its
    // pointers.
    for (KeyButton* b : Command1) {
        connect(b, &QPushButton::clicked, this, [this, b] { Command1_Click(b->index); });
        connect(b, &KeyButton::keyReleased, this, &frmKeyboard::Command1_KeyUp);
        connect(b, &KeyButton::rightClicked, this, [this, b] { Command1_MouseUp(b->index); });
    }

    const int width = kLeft * 2 + 12 * (kKey + kGap) - kGap;
    const QStringList hints{QStringLiteral("Нажмите любую из представленных кнопок и закрепите за ней штрихкод"),
                            QStringLiteral("Щелчок правой кнопкой мыши на кнопке - удаление привязки ШК"),
                            QStringLiteral("Задержите курсор мыши над кнопкой, чтобы увидеть наименование "
                                           "закрепленного товара")};
    for (int i = 0; i < hints.size(); ++i) {
        auto* l = new QLabel(hints[i], this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setGeometry(kLeft, y, width - 2 * kLeft, 20);
        y += 20;
    }
    y += kGap;
    Command2 = new QPushButton(QStringLiteral("ОК"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setDefault(true);
    Command2->setGeometry(width - kLeft - 196, y, 94, 28);
    Command3 = new QPushButton(QStringLiteral("Отмена"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(width - kLeft - 94, y, 94, 28);
    y += 28;
    connect(Command2, &QPushButton::clicked, this, &frmKeyboard::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmKeyboard::Command3_Click);
    setFixedSize(width, y + kGap * 2);
    menu->setGeometry(0, 0, width, menu->sizeHint().height());

    map.Load();
    for (int i = 0; i < 34; ++i) showBinding(i);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void frmKeyboard::showBinding(int i) {
    KeyButton* b = Command1[i];
    const KeyBinding& k = map.keys[i];
    b->setToolTip(k.tooltip);
    QFont f = b->font();
    f.setPointSize(k.bound() ? 24 : 18);
    f.setUnderline(k.bound());
    b->setFont(f);
}

void frmKeyboard::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Key releases go to the widget with the focus, so a key button must hold it for typing to
    // reach Command1_KeyUp.
    Command1[33]->setFocus();
}

void frmKeyboard::Command1_Click(int index) {
    if (map.Bind(index)) showBinding(index);
}

void frmKeyboard::Command1_KeyUp(int virtualKey) {
    core::TrapVoid(place("Command1_KeyUp"), [&] {
        // The typed key picks the button, whichever one has the focus. 255 stands for a key
        // without a button and must be caught before it serves as an index.
        const int index = platform::keys::KeycodeToIndex(virtualKey);
        if (index == 255) return;
        Command1[index]->setFocus();
        Command1_Click(index);
    });
}

void frmKeyboard::Command1_MouseUp(int index) {
    if (map.Remove(index)) showBinding(index);
}

void frmKeyboard::Command2_Click() {
    map.SaveData();
    close();
}

// Closes without SaveData, so later changes to the map are dropped; those made before a printout
// were already handed to SaveData there.
void frmKeyboard::Command3_Click() { close(); }

QWidget* frmKeyboard::printout(KeyMapPrintout item) {
    map.SaveData();  // reports its own error; the printout still shows
    // Cleared first, so that a printout that fails to open does not return the window of the one
    // before.
    lastPreview_ = nullptr;
    core::TrapVoid(place((QByteArray(KeyMapPrintoutName(item)) + "_Click").constData()),
                   [&] { lastPreview_ = platform::report::ReportShow(MakeKeyMapPrintout(item)); });
    return lastPreview_;
}

frmKeyboard* ShowKeyboardWindow(QWidget* owner) {
    // The QPointer turns null once the window is deleted, which WA_DeleteOnClose brings about on
    // closing; the next call then builds a new window and loads the map afresh. While one is open,
    // the owner passed in is ignored.
    static QPointer<frmKeyboard> open;
    if (open) {
        open->raise();
        open->activateWindow();
        return open;
    }
    open = new frmKeyboard(owner);
    open->setAttribute(Qt::WA_DeleteOnClose);
    open->show();
    return open;
}

}  // namespace config
