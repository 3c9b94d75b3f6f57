#pragma once
// The open order of the touch front end: its header in `nakl`, its lines in
// `list`, the order grid's cells and the total. One object lives as long as
// the touch window; the keypad, the line editor and the posting work on it.
#include "platform/db/recordset.h"
#include "restaurant/cellgrid.h"

#include <QString>
#include <functional>

namespace restaurant {

using platform::db::Recordset;

// The order grid's sizes in twips (its visible width and height).
struct OrderGridSize {
    int width = 4410;
    int height = 10245;
};

// " х  " between the quantity and the name (a blank, Cyrillic ha, two blanks).
inline const QString TimesSign = QStringLiteral(" \u0445  ");

class Restouran {
public:
    Restouran();

    qint32 OrderRows = 32;
    double OrderTotal = 0;
    double RowHeightSlack = 0;
    qint16 KolDotState = 0;
    bool KolPersonsMode = false;
    Recordset NaklData;   // the open order's header, current row
    Recordset ReestrData;  // the batches found by the last AddTovarToList

    CellGrid orderGrid;     // VSFlexGrid2: two rows a line, the key in column 2
    OrderGridSize gridSize;
    QString totalText() const { return totalText_; }  // Lbl(3)
    QString lastError;  // the description of CreateNewGIN2's last failure
    // Called with the total label's new text.
    std::function<void(const QString&)> onTotalText;

    // Opens NaklData over "select * from nakl"; throws.
    void OpenNaklData();
    // Drops the open order and starts a new one as one transaction; a
    // failure shows "CreateNewGIN2" and the description and gives False.
    bool CreateNewGIN2();
    // The same without its own box: throws. Inside a caller's transaction
    // it is a savepoint of it.
    void startNewOrder();
    // NaklData back on the stored header (after a rolled-back change).
    void reloadHeader();

    // Sets the dish with the persons count as quantity and shows the order.
    bool AddDish(qint32 tovarNumber, const QString& personsText);
    // The list_number of the line set, 0 when refused or failed.
    qint32 AddTovarToList(qint32 tovarNumber, qint32 quantity);
    // Refills the grid and the total from `list`.
    void RefreshOrder();
    void FormatOrderGrid();
    // The pay buttons' fiscal mark on the open header; throws.
    void MarkFiscal(bool fiscal);

    void setTotalText(const QString& text);

private:
    qint32 addTovarToList(qint32 tovarNumber, qint32 quantity);
    void refreshOrder();
    QString totalText_;
};

// The total label's form.
QString totalLabelText(double total);

}  // namespace restaurant
