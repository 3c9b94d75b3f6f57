#include "platform/text/rounding.h"

#include <cmath>

#include "platform/error.h"
#include "platform/text/decimal.h"

namespace platform::text {

namespace {

double roundOn(detail::Digits (*digits)(double), double x, int decimals, detail::Tie tie) {
    if (!std::isfinite(x) || x == 0)
        return x;
    auto d = digits(x);
    detail::roundAt(d, decimals, tie);
    return detail::toDouble(d);
}

}  // namespace

double cents(double amount) { return roundOn(detail::shownDigits, amount, 2, detail::Tie::Even); }
double centsHalfUp(double amount) { return roundOn(detail::shownDigits, amount, 2, detail::Tie::Up); }

double roundHalfEven(double x, int decimals) { return roundOn(detail::exactDigits, x, decimals, detail::Tie::Even); }

double roundHalfUp(double x, int decimals) { return roundOn(detail::exactDigits, x, decimals, detail::Tie::Up); }

qint64 toWhole(double x) {
    const double r = roundHalfEven(x, 0);
    // 2^63 is exact as a double; every double below it in magnitude fits.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw overflowError();
    return static_cast<qint64>(r);
}

}  // namespace platform::text
