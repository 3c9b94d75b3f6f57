#pragma once
// The check grid on screen: Qt's table view over the check grid model, with
// the model deciding every edit. A scanner is a keyboard: its digits open the
// barcode cell of the empty row and its Enter ends the edit.
#include "cashier/checkgrid.h"
#include "platform/widgets/controls.h"

#include <QPointer>

namespace cashier {

class PerechGrid : public platform::ui::DataGrid {
    Q_OBJECT
public:
    explicit PerechGrid(QWidget* parent = nullptr);

    // Shows this model (nullptr: none) and follows its cursor and footers.
    void bind(CheckGrid* grid);
    CheckGrid* checkGrid() const { return grid_; }
    QWidget* cellEditor() const { return editor_; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class PerechDelegate;
    CheckGrid* grid_ = nullptr;
    QPointer<QWidget> editor_;
    bool syncing_ = false;
    bool delegateCommit_ = false;

    void followCursor(int row, int col);
    void closeOwnEditor();
};

}  // namespace cashier
