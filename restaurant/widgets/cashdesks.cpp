#include "restaurant/widgets/cashdesks.h"

#include "platform/ui/dialogs.h"

namespace restaurant {

void openCashDesks(QWidget*) { platform::ui::msgBox(QStringLiteral("Окно кассы пока недоступно.")); }

}  // namespace restaurant
