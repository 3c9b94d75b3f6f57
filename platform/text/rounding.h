#pragma once
// Decimal rounding decided on the exact binary value of a double: 1.005 is
// stored as 1.00499999999999989... and so rounds to 1.00 in either mode.
#include <QtGlobal>

namespace platform::text {

// Banker's rounding: a tie goes to the even digit (2.5 -> 2, 0.125 -> 0.12).
double roundHalfEven(double x, int decimals);
// floor(x * 10^decimals + 0.5) / 10^decimals on the exact value: a tie goes
// up, towards +infinity (0.125 -> 0.13, -0.125 -> -0.12).
double roundHalfUp(double x, int decimals);
// Money in cents as it is compared and shown: the amount rounded to 0.01 from
// its first 15 significant digits, so that 0.11 - 0.10 (0.00999...) is the
// cent it is shown as. `cents` ties to even, `centsHalfUp` (the shift
// reports') towards +infinity: 0.005 gives 0 and 0.01.
double cents(double amount);
double centsHalfUp(double amount);
// Whole number, ties to even; throws platform::Error (6, overflow) outside
// the 64-bit range or for NaN.
qint64 toWhole(double x);

}  // namespace platform::text
