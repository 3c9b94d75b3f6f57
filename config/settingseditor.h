#pragma once
// What the settings window does with the settings row, apart from the
// window: the values it shows, Save with its checks in their order, the
// connection change and the journal lines of opening and closing. Values put
// into the row stay in it until a store commits them, as the window works on
// one row for its whole life.
#include "core/openrecordset.h"

#include <QString>
#include <QVariant>

namespace config {

// The window's controls as values. Check boxes hold 0, 1 or 2 (grey); only
// 1 counts as checked. A list index is -1 when nothing is selected.
struct SettingsForm {
    QString MyBasePath;  // the connection string, passwords masked
    QVariant point2;     // the receiver combo's bound value; empty: none
    QVariant articl;
    QString path_grr;
    QString TextShopName;
    QString TextShopAddress;
    int CheckSlip = 0;
    int ComboWidthSlip = -1;
    QString txtLeftMargin;
    int CheckFP = 0;
    int cmbFiscModel = -1;
    int cmbCOM = -1;
    int CheckAllowDel = 0;
    int CheckCD = 0;
    int chkMinus = 0;
};

// The list items of the three fixed combos.
QStringList SlipWidthItems();
QStringList FiscalModelItems();
QStringList ComPortItems();
// An index that the list cannot show selects nothing.
int ListIndex(int index, int count);

// The margin bar's range and step (twips).
constexpr int kMarginMax = 330;
constexpr int kMarginStep = 10;

enum class SaveOutcome { Stay, Close };

class SettingsEditor {
public:
    // The administrator who opened the window, as typed at the login.
    QString LoginSetSucceedUser;

    // Opens the row and the served points, and gives the controls' values
    // from the getters. Errors go to the caller.
    SettingsForm RestoreSettings();

    // The journal lines of opening and closing the window.
    void WriteLoadJournal();
    void WriteUnloadJournal();

    // Save in its order; shows its refusals and the restart question. Yes
    // to that question ends the program. Errors are trapped and reported.
    SaveOutcome Save(const SettingsForm& form);

    // The connection change with the string the connection dialog left:
    // asks, then stores it, frees every desk and ends the program. Nothing
    // happens when it equals the open back office's string.
    void ChangeConnection(const QString& edited);
    static QString ConnectionChangeQuestion();

    // The close of the window: the journal line, then the end of the
    // program in the settings-only mode.
    void Unload();

    platform::db::Recordset& rstSettings() { return rstSettings_; }
    platform::db::Recordset& rstPointAccess() { return rstPointAccess_; }

private:
    platform::db::Recordset rstSettings_;
    platform::db::Recordset rstPointAccess_;

    // Steps 2-4: true when the combo's choice exists; stores it when changed.
    bool checkAndStore(const QVariant& bound, const char* table, const char* column, const char* setting,
                       const QString& refusal, bool& restart);
    void writeJournal(const QString& event, const QString& client);
};

// A client-side static recordset opened directly on the connection (the
// combos' and the grid's sources: no reconnection).
platform::db::Recordset OpenDirect(const QString& sql, platform::db::Connection& c);
// The receiver combo's source (open counterparties that are not trading
// points) and the article combo's, by name.
platform::db::Recordset OpenPoint2Combo();
platform::db::Recordset OpenArticlCombo();

// The number a combo's bound value stands for: 0 when it is empty; a value
// that is no whole number fails as a conversion.
int BoundNumber(const QVariant& bound);

}  // namespace config
