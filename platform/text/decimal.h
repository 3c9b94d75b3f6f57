#pragma once
// The exact decimal value of a double as a digit string, and decimal rounding
// on it. A double such as 1.005 is really 1.00499999999999989..., so rounding
// decided on these digits never turns a value below a half into one above it.
#include <string>

namespace platform::text::detail {

enum class Tie { Even, AwayFromZero, Up };  // Up: towards +infinity

struct Digits {
    bool negative = false;
    std::string digits;  // no sign, no point; at least one digit
    int point = 1;       // count of whole digits at the front of `digits`

    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
};

// Finite values only.
Digits exactDigits(double x);
// The value as it is shown: its first 15 significant digits (the exact
// value rounded there, ties to even), trailing zeros dropped. 0.751 * 95 is
// 71.3449999999999989... exactly and 71.345 here.
Digits shownDigits(double x);
// Multiplies by 10^n, exactly.
void shift(Digits& d, int n);
// Rounds to `decimals` places after the point (negative: to tens, hundreds...).
// Afterwards `digits` holds exactly point + max(decimals, 0) digits.
void roundAt(Digits& d, int decimals, Tie tie);
// Drops leading zeros of the whole part (keeps one) and, down to `minDecimals`,
// trailing zeros of the fraction.
void trim(Digits& d, int minDecimals);
double toDouble(const Digits& d);

}  // namespace platform::text::detail
