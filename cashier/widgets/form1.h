#pragma once
// The cashier's sales window: its controls, its menu and the layout rule that
// keeps the check grid and the bottom bar with the window's edges. What the
// window shares with other windows lives in core::form1State().
#include "cashier/checkgrid.h"
#include "cashier/closing.h"
#include "cashier/salescheck.h"
#include "platform/db/recordset.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace platform::ui {
class DataGrid;
}
namespace cashier {
class PerechGrid;
}

namespace platform::fiscal {
class FiscalPrinterDriver;
}

namespace cashier {

class CheckPosting;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // Outer size of the window at design, in twips; the layout moves controls
    // by the difference to it. The client area at design is 11580 x 6585.
    static constexpr int DesignWidth = 11735;
    static constexpr int DesignHeight = 7500;
    static constexpr int DesignClientWidth = 11580;
    static constexpr int DesignClientHeight = 6585;

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Header.
    QLabel* Label2;
    QLabel* point2_name;
    QLabel* Label3;
    QLabel* user_name;
    QLabel* Label1;
    QLabel* skidka;
    QLabel* Label8;
    QLabel* nakl_number;
    QLabel* Label4;
    QLabel* articl_name;
    // The open check's lines.
    platform::ui::DataGrid* perech;
    // Bottom bar.
    QPushButton* btnApprove;
    QPushButton* btnApproveFiscal;
    QPushButton* btnClear;
    QLabel* Label10;
    QLabel* Label5;
    QLabel* Label9;
    QWidget* Picture1;
    QLabel* RedSumma;
    QTimer* Timer1;

    // Menu "Касса".
    QMenu* mnuKassa;
    QAction* kassa;  // the one item of its control array
    QAction* mnuGINs;
    QMenu* mnuFR;
    QAction* printCopyChk;
    QAction* lbl1;
    QAction* mnuQuit;
    // Menu "Чек".
    QMenu* mnuCheck;
    QAction* mnuApprove;
    QAction* mnuApproveFiscal;
    QAction* lblCheck1;
    QAction* mnuClearCheck;
    QAction* lblCheck2;
    QAction* mnuDiscountCard;
    // Menu "Настройки".
    QMenu* mnuSettings;
    QAction* Settings;
    QAction* Keyboard;
    // Menu "Справка".
    QMenu* mnuHelp;
    QAction* Contents;
    QAction* LineHelp;
    QAction* About;

    // Shared by the window's parts.
    platform::db::Recordset ListData;  // "select * from list", the source of `perech`
    bool RebindGrid = false;

    // ---- The open check: lines, totals, the discount card ----
    // The grid's model and the check's logic; NewLineKol, NewLineTovarCode
    // and CheckTotal live in sales().
    CheckGrid& checkGrid() { return *checkGrid_; }
    SalesCheck& sales() { return *sales_; }
    // Shows ListData in the grid again (after it was opened or re-read).
    void perech_Rebind();
    void CreateNewGIN();
    void PoluchCalc();
    void perech_AfterUpdate();
    void Timer1_Timer();
    void btnClear_Click();
    void mnuDiscountCard_Click();
    // ---- end of the open check ----

    // Puts the grid's design (hidden columns, widths, footers) on whatever
    // model it shows now; the columns must stand in the order of perechColumns().
    void applyPerechDesign();

    // --- Posting (F2, F11) ---
    // The window's one fiscal printer driver; a reconnect replaces it.
    std::unique_ptr<platform::fiscal::FiscalPrinterDriver> FiscalPrinter;
    // The posting of the open check; the grid, the calculator and the new
    // check's labels plug into its `window` seams.
    CheckPosting& posting();
    void btnApprove_Click();
    void btnApproveFiscal_Click();
    // --- end of posting ---

    // ---- Start, menu and closing ----
    // The start of a cashier's work; shows the window, or ends the program.
    void Form_Load();
    void Kassa_Click();
    void mnuGINs_Click();
    void printCopyChk_Click();
    void Settings_Click();
    void Keyboard_Click();
    void Contents_Click();
    void About_Click();
    void mnuQuit_Click();
    // Closes the window for the given reason (CloseReason).
    void closeFor(int reason);
    // A termination signal, from the start on, whatever box is open: the
    // closing steps of code 3, then the end of the process.
    void Form_Terminate();
    // ---- end of start, menu and closing ----

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* client_;
    int btnClearSubscription_ = 0;
    int printCopyChkSubscription_ = 0;
    // Outer size at the last layout, twips.
    int LastWidth = DesignWidth;
    int LastHeight = DesignHeight;

    void buildHeader();
    void buildGrid();
    void buildBottomBar();
    void buildMenu();
    void Form_Resize();

    // The open check.
    std::unique_ptr<CheckGrid> checkGrid_;
    std::unique_ptr<SalesCheck> sales_;
    void bindCheck();
    void showCheck();

    std::unique_ptr<CheckPosting> posting_;
    void connectPosting();

    WindowClosing closing_;
    std::optional<int> closeReason_;
    bool closed_ = false;  // the closing steps have run
    void connectMenu();
    void Form_Activate();
    // The window sees every key first: the keypad's keys and the grid's
    // keys with Shift, Ctrl or Alt. True: the key is used up.
    bool previewKey(QObject* watched, QKeyEvent* event);
};

}  // namespace cashier
