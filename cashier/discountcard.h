#pragma once
// The discount card window's OK without the window: a card code makes its
// holder the open check's buyer.
#include <QString>

namespace cashier {

enum class CardWindow { StaysOpen, Closes };

// The code as typed. The buyer goes into the open check's header (saved by
// the re-pricing that follows the window).
CardWindow EnterDiscountCard(const QString& code);

}  // namespace cashier
