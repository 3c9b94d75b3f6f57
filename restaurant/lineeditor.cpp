/*
 * Edits one line of the order through a small touch grid. lineAtRow takes the line's text and key
 * from the order grid, the constructor puts them into the editor's cells, and touch() runs act(),
 * which reads the record afresh from the local list table before it changes anything. The record
 * and the order's running total are moved by the same amount, and the result tells the caller
 * whether to close the editor.
 */
#include "restaurant/lineeditor.h"

#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/error.h"
#include "platform/text/rounding.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "restaurant/order.h"

namespace restaurant {

using core::NullToDefault;
using platform::ui::Answer;
using platform::ui::Buttons;
using platform::ui::Icon;
using platform::ui::msgBox;

namespace {

qint32 whole(double x) { return static_cast<qint32>(platform::text::toWhole(x)); }

const QString Attention = QStringLiteral("Внимание!");

// The key as a bound whole number; a text that is none is refused.
qint64 keyOf(const QString& text) {
    bool ok = false;
    const qint64 key = text.trimmed().toLongLong(&ok);
    if (!ok) throw platform::Error(platform::errnum::TYPE_MISMATCH, QStringLiteral("Несоответствие типа"));
    return key;
}

}  // namespace

std::optional<TouchedLine> lineAtRow(const CellGrid& g, int row) {
    if (row < 0 || row >= g.rowCount()) return std::nullopt;
    if (g.text(row, 0).isEmpty() || g.text(row, 1).isEmpty()) return std::nullopt;
    // A line takes an even row and the odd row below it, with the text in the upper and the number
    // in the lower. Touching row 4 or row 5 therefore reads the text from row 4 and the number
    // from row 5.
    if (row % 2 == 0) return TouchedLine{g.text(row, 0), g.text(row + 1, 2)};
    return TouchedLine{g.text(row - 1, 0), g.text(row, 2)};
}

int editorTop(int gridTop, int row, int firstVisibleRow, int rowHeight) {
    // The + 1 reaches the row's lower edge. With the grid at 0, rows of 500 and the third visible
    // row this is 1500 - 930 = 570; the first visible row gives -430 and falls back to 5 pixels.
    const int top = gridTop + (row - firstVisibleRow + 1) * rowHeight - OrderLineEditor::Height / 2;
    return top < 0 ? platform::ui::pixelsToTwips(5) : top;
}

OrderLineEditor::OrderLineEditor(Restouran& order, const TouchedLine& line) : grid(3, 3), order_(order) {
    // Two rows of 840 and three columns of 1460 twips fill the grid, leaving no height for row 2.
    for (int r : {0, 1}) grid.setRowHeight(r, whole(GridHeight / 2.0));
    grid.setRowHeight(2, 0);
    for (int c = 0; c < 3; ++c) grid.setColumnWidth(c, whole(GridWidth / 3.0));
    auto& text = grid.cell(0, 0);
    text.text = line.text;
    text.alignment = Qt::AlignCenter;
    grid.setSpan(0, 0, 1, 3);
    // act() goes by the column and not by the picture: column 0 takes a portion off, column 1 adds
    // one.
    grid.cell(1, 0).picture = QStringLiteral("interface/Right.jpg");
    grid.cell(1, 1).picture = QStringLiteral("interface/Left.jpg");
    grid.cell(1, 2).picture = QStringLiteral("interface/Ok.jpg");
    // act() finds the record through this cell, so it must keep the list number as long as the
    // editor is open.
    grid.setText(2, 2, line.listNumber);
    grid.publish();
}

bool OrderLineEditor::touch(int row, int column) {
    // An error is shown here and goes no further; the editor then stays open.
    try {
        return act(row, column);
    } catch (const std::exception& e) {
        core::ShowError(core::asError(e));
    }
    return false;
}

bool OrderLineEditor::act(int row, int column) {
    auto& local = core::LocalConnection();
    const qint64 key = keyOf(grid.text(2, 2));
    Recordset line = core::OpenStatic(QStringLiteral("select * from list where list_number=?"), local, {key});
    if (line.eof()) return false;  // the line is gone: nothing to change
    // A null quantity or price counts as 0, so the sums below still work.
    const double kol = NullToDefault(line.value(QStringLiteral("kol")), 0).toDouble();
    const double cena = NullToDefault(line.value(QStringLiteral("cena_rozn")), 0).toDouble();
    const QString name = NullToDefault(line.value(QStringLiteral("tovar_name")), QString()).toString();

    if (row == 0) {
        grid.cell(0, 0).picture = QStringLiteral("interface/Delete.jpg");
        grid.publish();
        if (msgBox(QStringLiteral("Удалить блюдо?"), Buttons::OKCancel, Icon::None, Attention) != Answer::OK)
            return false;
        // The record goes first: if the delete throws, the total is left as it was. Deleting 3
        // portions at 150 takes 450 off.
        local.execute(QStringLiteral("delete from list where list_number=?"), {key});
        order_.OrderTotal -= kol * cena;
        order_.setTotalText(totalLabelText(order_.OrderTotal));
        grid.cell(0, 0).picture.clear();
        order_.RefreshOrder();
        return true;
    }
    if (row != 1) return false;
    switch (column) {
    case 0:
        // 2 portions become 1, but 1 stays 1, since removing the last portion is left to the
        // delete question.
        if (kol > 1) {
            line.setValue(QStringLiteral("kol"), kol - 1);
            line.update();
            order_.OrderTotal -= cena;
            // The cast drops a fraction from the shown text only; the record keeps it.
            grid.cell(0, 0).text = QString::number(static_cast<qint64>(kol - 1)) + TimesSign + name;
            grid.publish();
        } else {
            msgBox(QStringLiteral("Менее 1 порции заказать нельзя!\nМожете  удалить блюдо из заказа"), Buttons::OK,
                   Icon::Critical, Attention);
        }
        return false;
    case 1:
        // 98 portions become 99, and at 99 the line stays as it is.
        if (kol < 99) {
            line.setValue(QStringLiteral("kol"), kol + 1);
            line.update();
            order_.OrderTotal += cena;
            grid.cell(0, 0).text = QString::number(static_cast<qint64>(kol + 1)) + TimesSign + name;
            grid.publish();
            order_.RefreshOrder();
        } else {
            msgBox(QStringLiteral("Не слишком ли много заказано?"), Buttons::OK, Icon::Critical, Attention);
        }
        return false;
    case 2:
        // The quantity is saved already: OK only shows the order again.
        order_.RefreshOrder();
        return true;
    default: return false;
    }
}

}  // namespace restaurant
