#pragma once
// The order line editor over the touch window's order: minus, plus, OK,
// and a touch on the line to delete it. Its logic is OrderLineEditor.
#include "restaurant/lineeditor.h"

#include <QDialog>

namespace restaurant {

class GridView;

class NameEditFrm : public QDialog {
    Q_OBJECT
public:
    NameEditFrm(Restouran& order, const TouchedLine& line, QWidget* parent = nullptr);

    OrderLineEditor editor;
    GridView* VSFlexGrid4;

    void VSFlexGrid4_Click(int row, int column);
};

}  // namespace restaurant
