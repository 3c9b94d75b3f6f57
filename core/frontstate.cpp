/*
 * Holds the one Workstation, made on first use; both state accessors return references into it.
 */
#include "core/frontstate.h"

#include "core/context.h"

namespace core {

Workstation& workstation() {
    static Workstation w;
    return w;
}

CashierState& form1State() { return workstation().cashier; }
DeskTopState& deskTopState() { return workstation().deskTop; }

}  // namespace core
