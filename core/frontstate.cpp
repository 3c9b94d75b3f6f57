#include "core/frontstate.h"

namespace core {

namespace {
CashierState& cashier() {
    static CashierState s;
    return s;
}
DeskTopState& desk() {
    static DeskTopState s;
    return s;
}
}  // namespace

CashierState& form1State() { return cashier(); }
DeskTopState& deskTopState() { return desk(); }
void resetFrontState() {
    cashier() = CashierState{};
    desk() = DeskTopState{};
}

}  // namespace core
