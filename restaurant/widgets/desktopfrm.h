#pragma once
// The touch window of the restaurant mode: a borderless 1024 x 768 window at
// the screen's top-left corner with the category path, the tiles, the open
// order and a bottom bar of page buttons, labelled frames and pay buttons.
// What it shares with other windows lives in core::deskTopState().
#include "restaurant/widgets/keypresses.h"

#include <QWidget>
#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace platform::ui {
class FrameLine;
}

namespace restaurant {

struct GridSizes;
class GridView;
class Menu;
class Restouran;

class DeskTopFrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

    // Builds and lays out the controls; the database is first read by Form_Load.
    explicit DeskTopFrm(QWidget* parent = nullptr);
    ~DeskTopFrm() override;

    GridView* VSFlexGrid;   // category path
    GridView* VSFlexGrid1;  // tiles
    GridView* VSFlexGrid2;  // open order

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

    // The open order and the tile menu the window shows.
    Restouran& order() { return *order_; }
    Menu& menu() { return *menu_; }
    // Hands waiting fiscal files over now and then; no wait for the cashier.
    QTimer* handOverTimer;
    static constexpr int HandOverIntervalMs = 3000;

    // The set-up: the new order, the home cell and the top level of the menu.
    void Form_Load();
    void Form_KeyUp(int keyCode);
    void CmdNext_Click(int index);
    void Lbl_Click(int index);
    void CmdApprove_Click();
    void CmdApproveFiscal_Click();
    void OpenKassa();
    void VSFlexGrid_Click(int row, int column);
    void VSFlexGrid1_Click(int row, int column);
    void VSFlexGrid2_Click(int row, int column);
    // The keypad: persons (true) or the amount received.
    void ShowKolFrm(bool kolPersonsMode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrids();
    void showTotal(const QString& text);
    void pay(bool fiscal);
    GridSizes gridSizes() const;
    void buildBottomBar();
    void buildLines();
    void Form_Resize();

    std::unique_ptr<Restouran> order_;
    std::unique_ptr<Menu> menu_;
    bool loaded_ = false;
    KeyPresses presses_;
};

}  // namespace restaurant
