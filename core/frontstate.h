#pragma once
// The public state of the two front-end windows, kept apart from the windows
// so that it exists (and the login can set it) while a window is never made.
#include "core/notification.h"
#include "platform/db/recordset.h"

#include <cstdint>

namespace core {

// What the cashier window `Form1` shares with the other windows.
struct CashierState {
    platform::db::Recordset Form1Data;  // the open `nakl` row
    platform::db::Recordset r;          // stock batches found for the barcode just entered
    int UserNumber = 0;                 // the logged-in user, 0 before a login
    bool LoginSucceeded = false;
    bool LoginSettingsSucceeded = false;
    bool OnlyCashReportAccess = false;
    bool OnlyAdministration = false;
    bool MayApprovNakl = false;
    // The window's two controls that the settings change; the window
    // subscribes while it exists.
    Notification<bool> btnClearEnabled;
    Notification<bool> printCopyChkEnabled;
};

// What the touch window `DeskTopFrm` shares.
struct DeskTopState {
    std::int16_t KlientNumber = 0;  // persons at start; the set-up makes it 1
    bool LoginSucceeded = false;
};

CashierState& form1State();
DeskTopState& deskTopState();

}  // namespace core
