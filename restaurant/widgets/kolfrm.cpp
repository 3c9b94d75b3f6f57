/*
 * Turns touches and key releases into keypad actions and shows the keypad's state. Both kinds of
 * input go to the KolKeypad, and the KolAction it returns goes to act, which either closes the
 * dialog, after a callback or a message where one is due, or calls refresh. refresh rebuilds the
 * labels and the whole key grid from the keypad, so no display state needs tracking here. The
 * owner sets the callbacks before the dialog is used; one left unset is skipped.
 */
#include "restaurant/widgets/kolfrm.h"

#include "core/errortrap.h"
#include "platform/keys/virtualkeys.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "platform/widgets/controls.h"
#include "restaurant/colours.h"
#include "restaurant/widgets/gridview.h"

#include <QKeyEvent>
#include <QLabel>

namespace restaurant {

using platform::ui::pixelsToTwips;

namespace {

QFont keypadFont(double points, bool bold = true, bool italic = true) {
    QFont f;
    f.setFamilies({"Franklin Gothic Medium", "Liberation Sans Narrow", "Nimbus Sans Narrow", "DejaVu Sans Condensed"});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace

KolFrm::KolFrm(bool kolPersonsMode, const QString& totalText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      keypad(kolPersonsMode, totalText),
      keys(KolKeypad::Rows, KolKeypad::Columns) {
    setObjectName("KolFrm");
    setFixedSize(Width, Height);
    const QColor caption = qColor(systemColour(SystemColour::ActiveCaption));
    lbl1 = new QLabel(this);
    lbl1->setObjectName("lbl1");
    lbl1->setGeometry(6, 3, 294, 52);
    lbl1->setAlignment(Qt::AlignCenter);
    lbl1->setWordWrap(true);
    QPalette pal = lbl1->palette();
    pal.setColor(QPalette::WindowText, caption);
    lbl1->setPalette(pal);
    Lbl2 = new QLabel(QStringLiteral("ПОЛУЧЕНА СУММА"), this);
    Lbl2->setObjectName("Lbl2");
    Lbl2->setWordWrap(true);
    Lbl2->setFont(fittedFont(keypadFont(14.25), 14.25, Lbl2->text(), 99, true));
    Lbl2->setPalette(pal);
    Lbl2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Lbl2->setGeometry(Width, 6, 99, 46);  // beyond the right edge until the summary

    VSFlexGrid3 = new GridView(this);
    VSFlexGrid3->setObjectName("VSFlexGrid3");
    VSFlexGrid3->setGeometry(6, 57, 297, 312);
    VSFlexGrid3->setFont(keypadFont(48, false, false));  // the keys upright, unlike the labels
    VSFlexGrid3->setShowGrid(true);
    VSFlexGrid3->setGridModel(&keys);
    connect(VSFlexGrid3, &GridView::cellTouched, this, &KolFrm::VSFlexGrid3_Click);

    const QColor workspace = qColor(systemColour(SystemColour::AppWorkspace));
    for (const QLine& l : {QLine(3, 3, 3, 372), QLine(303, 3, 303, 372), QLine(3, 3, 303, 3), QLine(3, 372, 303, 372),
                           QLine(3, 54, 303, 54)}) {
        auto* line = new platform::ui::FrameLine(this);
        line->setColor(workspace);
        line->setLine(l);
    }
    refresh();
    // GridView refuses focus, so the dialog takes it and its own key handlers receive the keys.
    setFocus();
}

void KolFrm::refresh() {
    const bool summary = keypad.SummaryShown();
    lbl1->setText(keypad.entry());
    lbl1->setFont(keypadFont(keypad.PromptPending() ? KolKeypad::PromptPoints : keypad.entryPoints()));
    lbl1->setAlignment(summary ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
    // The label is hidden by position: x = 309 is just past the fixed width, while lbl1's x of 6
    // lays it over the left of lbl1, whose text moves right to make room.
    Lbl2->move(summary ? lbl1->x() : Width, Lbl2->y());

    keys.clear();
    // The sizes repeat the grid's geometry from the constructor and must change with it: 297
    // pixels over three columns is 99 a key, 312 over four rows is 78.
    const int keyWidth = pixelsToTwips(297) / 3;
    const int keyHeight = pixelsToTwips(312) / 4;
    keys.setColumnWidth(0, 1);
    keys.setRowHeight(0, 1);
    for (int c = 1; c < KolKeypad::Columns; ++c) keys.setColumnWidth(c, keyWidth);
    for (int r = 1; r < KolKeypad::Rows; ++r) keys.setRowHeight(r, keyHeight);
    for (int r = 1; r < KolKeypad::Rows; ++r)
        for (int c = 1; c < KolKeypad::Columns; ++c) {
            auto& cell = keys.cell(r, c);
            cell.text = keypad.cellText(r, c);
            cell.alignment = r <= 3 ? (Qt::AlignHCenter | Qt::AlignTop) : Qt::AlignCenter;
        }
    if (summary) {
        keys.setSpan(1, 2, 1, 2);
        keys.setSpan(2, 2, 1, 2);
        keys.setSpan(4, 1, 1, 3);
        // Row 2 takes the height of row 3, which shrinks to 1 twip, so the grid stays filled: 78 +
        // 156 + 78 = 312 pixels.
        keys.setRowHeight(2, 2 * keyHeight);
        keys.setRowHeight(3, 1);
        for (int r : {1, 2})
            for (int c = 1; c < KolKeypad::Columns; ++c) {
                auto& cell = keys.cell(r, c);
                cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
                cell.foreground = r == 1 ? DarkRed : DarkGreen;
                cell.bold = true;
                cell.points = c == 1 ? (r == 1 ? 14 : 22) : 34;
            }
        keys.cell(4, 1).bold = true;
    } else {
        // In persons mode key 2 of the bottom row spreads over column 3; otherwise both stay
        // separate and the keypad picks the colour of key 2.
        if (keypad.KolPersonsMode()) keys.setSpan(4, 2, 1, 2);
        else keys.cell(4, 2).foreground = keypad.separatorKeyColour();
    }
    keys.publish();
}

// Cases that break fall through to refresh; those that return have closed the dialog. Each closing
// path calls accept, so the dialog's result does not tell posting from a sum that was too small.
// If a callback throws, accept is not reached and the keypad stays open.
void KolFrm::act(KolAction action) {
    switch (action) {
    case KolAction::None: break;
    // Only the top changes. With the default 388 and a height of 378 the keypad ends at 766,
    // inside the 768-pixel touch window.
    case KolAction::ShowChange: move(x(), summaryTop); break;
    case KolAction::SetPersons:
        if (setPersons) setPersons(keypad.personsText());
        accept();
        return;
    case KolAction::Post:
        if (post) post();
        accept();
        return;
    case KolAction::TooLittle:
        platform::ui::msgBox(QStringLiteral("Сумма недостаточна для оплаты!"), platform::ui::Buttons::OK,
                             platform::ui::Icon::Critical, QStringLiteral("Внимание!"));
        accept();
        return;
    case KolAction::Close: accept(); return;
    }
    refresh();
}

void KolFrm::VSFlexGrid3_Click(int row, int column) {
    try {
        act(keypad.touch(row, column));
    } catch (const std::exception& e) {
        core::ShowError(core::asError(e));
    }
}

void KolFrm::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape would close the dialog here; the keypad acts on release.
    presses_.pressed(*event);
    event->accept();
}

void KolFrm::keyReleaseEvent(QKeyEvent* event) {
    // Drops the release of a key that was already down when the keypad opened, which would
    // otherwise count as input.
    if (!presses_.released(*event)) return;
    try {
        act(keypad.keyUp(platform::keys::virtualKeyOf(*event), event->isAutoRepeat()));
    } catch (const std::exception& e) {
        core::ShowError(core::asError(e));
    }
}

}  // namespace restaurant
