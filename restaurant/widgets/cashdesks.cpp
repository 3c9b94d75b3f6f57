#include "restaurant/widgets/cashdesks.h"

#include "cashdesk/widgets/moneymovinggrid.h"
#include "platform/widgets/qtdialogs.h"

namespace restaurant {

// The cash desks window checks the user's right itself.
void openCashDesks(QWidget* parent) {
    cashdesk::MoneyMovingGrid desks(parent);
    platform::widgets::runModal(desks);
}

}  // namespace restaurant
