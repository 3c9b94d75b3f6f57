#pragma once
// The touch window of the restaurant mode: a borderless 1024 x 768 window at
// the screen's top-left corner with the category path, the tiles, the open
// order and a bottom bar of page buttons, labelled frames and pay buttons.
// What it shares with other windows lives in core::deskTopState().
#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform::ui {
class FrameLine;
}

namespace restaurant {

class DeskTopFrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

    explicit DeskTopFrm(QWidget* parent = nullptr);

    QTableWidget* VSFlexGrid;   // category path
    QTableWidget* VSFlexGrid1;  // tiles
    QTableWidget* VSFlexGrid2;  // open order

    QPushButton* CmdApproveFiscal;
    QPushButton* CmdApprove;
    std::array<QPushButton*, 3> CmdNext;  // first, previous, next page

    QGroupBox* Frame1;  // "СТРАНИЦА": Lbl(0), the page shown
    QGroupBox* Frame2;  // " ПЕРСОН ": Lbl(2), the persons
    QGroupBox* Frame3;  // "ПОСЛЕДНЯЯ": Lbl(1), the page count
    QGroupBox* Frame4;  // "   ИТОГО К ОПЛАТЕ   ": Lbl(3), the order total
    QGroupBox* Frame5;  // "НАЧАЛО": Lbl(4), "1"
    // Control arrays are named "Lbl(0)" ... "Lbl(4)" and "CmdNext(0)" ... "CmdNext(2)".
    std::array<QLabel*, 5> Lbl;

    platform::ui::FrameLine* Line1;  // top edge
    platform::ui::FrameLine* Line2;  // bottom edge
    platform::ui::FrameLine* Line3;  // left edge
    platform::ui::FrameLine* Line4;  // between tiles and order
    platform::ui::FrameLine* Line5;  // right edge
    platform::ui::FrameLine* Line6;  // under the path

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildGrids();
    void buildBottomBar();
    void buildLines();
    void Form_Resize();
};

}  // namespace restaurant
