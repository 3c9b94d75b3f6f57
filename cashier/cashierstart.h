#pragma once
// The start of the cashier window: the login, the fiscal printer, a new
// check, the checks of buyer, sale article, rights and exchange folder, the
// mode of work and the desks held by another cashier. The window hands in
// what it shows and opens; every end of the start ends the program.
#include "platform/fiscal/fiscaldriver.h"

#include <QString>
#include <functional>
#include <memory>

namespace cashier {

// The no-connection message of the fiscal printer.
QString NoFiscalConnectionText();
void ShowNoFiscalConnection();

// A line of the cashier's journal: the file of the open check's user, the
// current time.
void WriteForm1Journal(const QString& event, const QString& document, const QString& client = {},
                       const QString& barcode = {}, const QString& goods = {});

// The cash desks of the menu and of the cash-totals mode: refused without
// the right to the cash totals; otherwise the window, then the journal line.
void OpenCashDesks(const std::function<void()>& showMoneyMovingGrid);

class CashierStart {
public:
    struct Window {
        std::function<bool()> login;  // the cashier login, modal; LoginSucceeded
        std::function<std::unique_ptr<platform::fiscal::FiscalPrinterDriver>()> makeDriver;
        std::function<void(bool)> printCopyChkEnabled;
        // What an earlier posting left, finished or cleaned up; false: the
        // open check must stay (no new check).
        std::function<bool()> resumePending;
        std::function<void()> createNewGIN;
        std::function<void()> openListData;  // ListData opened and shown in the grid
        std::function<void(const QString&)> showBuyer, showArticle, showUser, showNaklNumber;
        std::function<void()> resetLayout;   // RebindGrid and the sizes of the last layout
        std::function<void()> afterUpdate;   // the total
        std::function<void(bool)> btnClearEnabled;
        std::function<void()> moneyMovingGrid;  // the cash desks window, modal
        std::function<void()> show;             // maximised, focus in the barcode column
    };

    CashierStart(Window window, std::unique_ptr<platform::fiscal::FiscalPrinterDriver>& printer)
        : w_(std::move(window)), printer_(printer) {}

    // The whole start; `handle` is the number put after the application's
    // title. Returns once the window is shown; every other end ends the program.
    void Form_Load(quint64 handle);

private:
    Window w_;
    std::unique_ptr<platform::fiscal::FiscalPrinterDriver>& printer_;

    void step(const std::function<void()>& body);
    void offerSettingsAndEnd(const QString& firstLine, const QString& title);
    void checkExchangeFolder();
};

}  // namespace cashier
