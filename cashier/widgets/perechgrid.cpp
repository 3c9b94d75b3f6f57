/*
 * Keeps a table view and a CheckGrid in step, with the model having the last word on edits and on
 * the cursor. Typing passes through the delegate to setEditText(), and Enter to commitEdit(); the
 * model's signals come back to close the editor, replace its text or move the current cell. Two
 * flags, syncing_ and delegateCommit_, stop these two directions from answering each other.
 */
#include "cashier/widgets/perechgrid.h"

#include "platform/keys/virtualkeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace cashier {

// Ends an edit the way the grid model wants: Enter goes to the model itself,
// a released key is the grid's key up, and the editor shows what the model
// puts into the cell.
class PerechDelegate : public QStyledItemDelegate {
public:
    explicit PerechDelegate(PerechGrid* view) : QStyledItemDelegate(view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        // textEdited fires for the user's typing but not for setText(), so text pushed in by the
        // model is not echoed back to it.
        connect(e, &QLineEdit::textEdited, view_, [this](const QString& t) {
            if (view_->grid_) view_->grid_->setEditText(t);
        });
        view_->editor_ = e;
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* e = static_cast<QLineEdit*>(editor);
        // During an edit the model's working text is shown, which may differ from the value stored
        // in the cell.
        if (!view_->grid_ || !view_->grid_->editing()) e->setText(index.data(Qt::EditRole).toString());
        else e->setText(view_->grid_->editText());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // If setData() raises editEnded, the flag keeps bind()'s handler from closing the editor
        // in the middle of the delegate's commit.
        view_->delegateCommit_ = true;
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
        view_->delegateCommit_ = false;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        CheckGrid* grid = view_->grid_;
        if (editor && grid && event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // The latest text goes in before the commit. Returning true then keeps the base
                // delegate from committing and closing the editor a second time.
                grid->setEditText(editor->text());
                grid->commitEdit();
                return true;
            }
        }
        const bool handled = QStyledItemDelegate::eventFilter(object, event);
        if (editor && grid && event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            // The shift moves Qt's modifier bits down to small numbers: Shift gives 1, Ctrl 2, Alt
            // 4, so Ctrl+Shift arrives as 3.
            grid->keyUp(platform::keys::virtualKeyOf(*k), int(k->modifiers() >> 25));
        }
        return handled;
    }

private:
    PerechGrid* view_;
};

PerechGrid::PerechGrid(QWidget* parent) : platform::ui::DataGrid(parent) {
    setItemDelegate(new PerechDelegate(this));
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(false);
}

void PerechGrid::bind(CheckGrid* grid) {
    // Drops every connection from the previous model, so it can no longer move this view's cursor
    // or change its footers.
    if (grid_) disconnect(grid_, nullptr, this, nullptr);
    grid_ = grid;
    if (!grid) return;
    setModel(grid);
    connect(grid, &CheckGrid::currentCellChanged, this, &PerechGrid::followCursor);
    // A reset clears the view's current cell, so it is taken again from the model's cursor.
    connect(grid, &CheckGrid::modelReset, this, [this] { followCursor(grid_->row(), grid_->col()); });
    connect(grid, &CheckGrid::editEnded, this, [this] {
        if (!delegateCommit_) closeOwnEditor();
    });
    connect(grid, &CheckGrid::editTextReplaced, this, [this](const QString& text) {
        if (auto* e = qobject_cast<QLineEdit*>(editor_.data())) e->setText(text);
    });
    connect(grid, &CheckGrid::footerChanged, this, [this](int col, const QString& text) { setColumnFooter(col, text); });
    // footerChanged reports later changes only; the footers that already exist are copied once
    // here.
    for (int c = 0; c < grid->columnCount(); ++c) setColumnFooter(c, grid->footer(c));
    followCursor(grid->row(), grid->col());
}

void PerechGrid::closeOwnEditor() {
    if (QWidget* e = editor_.data()) {
        editor_ = nullptr;
        // Naming the QTableView version bypasses the override below, which would cancel an edit
        // the model still reports as open.
        QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
        setFocus();
    }
}

void PerechGrid::followCursor(int row, int col) {
    if (!grid_) return;
    const QModelIndex i = grid_->index(row, col);
    if (i == currentIndex()) return;
    // setCurrentIndex() calls currentChanged() before it returns; the flag keeps that move from
    // going back to the model as the user's.
    syncing_ = true;
    setCurrentIndex(i);
    syncing_ = false;
}

void PerechGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    platform::ui::DataGrid::currentChanged(current, previous);
    if (syncing_ || !grid_ || !current.isValid()) return;
    grid_->setCurrentCell(current.row(), current.column());
    // The model may settle on another cell than the one asked for, so the view is moved to
    // wherever its cursor now is.
    followCursor(grid_->row(), grid_->col());
}

bool PerechGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Requests that cannot start an edit go straight to the base class, so the model does not hear
    // of them. AllEditTriggers is what Qt passes for an edit started from code, and it gets
    // through.
    if (!grid_ || !index.isValid() || state() == EditingState ||
        (trigger != AllEditTriggers && !(editTriggers() & trigger)))
        return platform::ui::DataGrid::edit(index, trigger, event);
    // The model is asked first because setEditorData() reads its edit text. If the view then opens
    // no editor, cancelEdit() keeps the model from staying in an edit with nothing on screen.
    if (!grid_->beginEdit(index.row(), index.column())) return false;
    if (platform::ui::DataGrid::edit(index, trigger, event)) return true;
    grid_->cancelEdit();
    return false;
}

void PerechGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_.data()) editor_ = nullptr;
    platform::ui::DataGrid::closeEditor(editor, hint);
    // Esc or a click elsewhere without the model ending the edit.
    if (grid_ && grid_->editing() && !delegateCommit_) grid_->cancelEdit();
}

void PerechGrid::keyPressEvent(QKeyEvent* event) {
    if (grid_ && event->key() == Qt::Key_Delete && state() != EditingState) {
        grid_->deleteRow();
        event->accept();
        return;
    }
    platform::ui::DataGrid::keyPressEvent(event);
}

void PerechGrid::keyReleaseEvent(QKeyEvent* event) {
    platform::ui::DataGrid::keyReleaseEvent(event);
    // Releases during an edit are reported by the delegate instead, and auto-repeat releases are
    // dropped, so a held key counts once.
    if (grid_ && state() != EditingState && !event->isAutoRepeat())
        grid_->keyUp(platform::keys::virtualKeyOf(*event), int(event->modifiers() >> 25));
}

}  // namespace cashier
