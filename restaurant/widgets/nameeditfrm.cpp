/*
 * Puts an OrderLineEditor on screen in a frameless dialog. The grid view shows the editor's own
 * grid, and each touch goes back to the editor, which decides whether the dialog closes. The order
 * is passed by reference, so it has to outlive the dialog.
 */
#include "restaurant/widgets/nameeditfrm.h"

#include "platform/ui/twips.h"
#include "platform/widgets/controls.h"
#include "restaurant/colours.h"
#include "restaurant/widgets/gridview.h"

namespace restaurant {

using platform::ui::twipsRect;
using platform::ui::twipsToPixels;

NameEditFrm::NameEditFrm(Restouran& order, const TouchedLine& line, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), editor(order, line) {
    setObjectName("NameEditFrm");
    setFixedSize(twipsToPixels(OrderLineEditor::Width), twipsToPixels(OrderLineEditor::Height));
    VSFlexGrid4 = new GridView(this);
    VSFlexGrid4->setObjectName("VSFlexGrid4");
    VSFlexGrid4->setGeometry(twipsRect(90, 90, OrderLineEditor::GridWidth, OrderLineEditor::GridHeight));
    QFont f = VSFlexGrid4->font();
    f.setPointSizeF(12);
    f.setBold(true);
    VSFlexGrid4->setFont(f);
    VSFlexGrid4->setGridModel(&editor.grid);
    connect(VSFlexGrid4, &GridView::cellTouched, this, &NameEditFrm::VSFlexGrid4_Click);

    const QColor workspace = qColor(systemColour(SystemColour::AppWorkspace));
    // Right and bottom lines sit 3 pixels in from the size: a width of 400 puts the right one at
    // 397.
    const int w = width() - 3;
    const int h = height() - 3;
    for (const QLine& l : {QLine(2, 2, w, 2), QLine(2, h, w, h), QLine(2, 2, 2, h), QLine(w, 2, w, h)}) {
        auto* line = new platform::ui::FrameLine(this);
        line->setColor(workspace);
        line->setLine(l);
    }
}

void NameEditFrm::VSFlexGrid4_Click(int row, int column) {
    setCursor(Qt::WaitCursor);
    // The editor's answer is kept until the wait cursor is gone; true closes the dialog, false
    // leaves it open for more touches.
    const bool close = editor.touch(row, column);
    unsetCursor();
    if (close) accept();
}

}  // namespace restaurant
