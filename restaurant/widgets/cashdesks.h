#pragma once
// The way from the touch window to the cash desks window.
class QWidget;

namespace restaurant {

// Opens the cash desks window modally over `parent`.
void openCashDesks(QWidget* parent);

}  // namespace restaurant
