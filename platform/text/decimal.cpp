#include "platform/text/decimal.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace platform::text::detail {

Digits exactDigits(double x) {
    Digits d;
    d.negative = std::signbit(x);
    const double a = std::fabs(x);
    // a = M * 2^(e-53) with a whole M, so 53 - e fractional digits hold it exactly.
    int e = 0;
    std::frexp(a, &e);
    const int precision = a == 0 ? 0 : std::max(0, 53 - e);
    std::vector<char> buf(static_cast<size_t>(precision) + 320);
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, precision);
    const std::string text(buf.data(), res.ptr);
    const auto dot = text.find('.');
    if (dot == std::string::npos) {
        d.digits = text;
        d.point = static_cast<int>(text.size());
    } else {
        d.digits = text.substr(0, dot) + text.substr(dot + 1);
        d.point = static_cast<int>(dot);
    }
    return d;
}

Digits shownDigits(double x) {
    Digits d = exactDigits(x);
    if (d.isZero()) {
        d.digits = "0";
        d.point = 1;
        return d;
    }
    const int magnitude = d.point - 1 - static_cast<int>(d.digits.find_first_not_of('0'));
    roundAt(d, 14 - magnitude, Tie::Even);
    trim(d, 0);
    return d;
}

void shift(Digits& d, int n) {
    d.point += n;
    if (d.point > static_cast<int>(d.digits.size()))
        d.digits.append(static_cast<size_t>(d.point) - d.digits.size(), '0');
    if (d.point < 1) {
        d.digits.insert(0, static_cast<size_t>(1 - d.point), '0');
        d.point = 1;
    }
}

void roundAt(Digits& d, int decimals, Tie tie) {
    const int size = static_cast<int>(d.digits.size());
    const int keep = d.point + decimals;
    if (keep >= size) {
        d.digits.append(static_cast<size_t>(keep - size), '0');
        return;
    }
    bool up = false;
    if (keep >= 0) {
        const char next = d.digits[static_cast<size_t>(keep)];
        if (next > '5') {
            up = true;
        } else if (next == '5') {
            const bool restNonZero =
                d.digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
            const bool lastOdd = keep > 0 && (d.digits[static_cast<size_t>(keep) - 1] - '0') % 2 == 1;
            up = restNonZero || tie == Tie::AwayFromZero || (tie == Tie::Up && !d.negative) ||
                 (tie == Tie::Even && lastOdd);
        }
    }
    d.digits.resize(static_cast<size_t>(std::max(keep, 0)));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    const int want = d.point + std::max(decimals, 0);
    if (static_cast<int>(d.digits.size()) < want)
        d.digits.append(static_cast<size_t>(want) - d.digits.size(), '0');
    if (d.point < 1) {  // rounded away entirely
        d.digits.insert(0, static_cast<size_t>(1 - d.point), '0');
        d.point = 1;
    }
}

void trim(Digits& d, int minDecimals) {
    size_t lead = 0;
    while (d.point > 1 && d.digits[lead] == '0') {
        ++lead;
        --d.point;
    }
    d.digits.erase(0, lead);
    size_t end = d.digits.size();
    while (static_cast<int>(end) > d.point + minDecimals && d.digits[end - 1] == '0')
        --end;
    d.digits.resize(end);
}

double toDouble(const Digits& d) {
    if (d.isZero())
        return 0.0;  // never -0
    std::string text = d.digits.substr(0, static_cast<size_t>(d.point));
    if (static_cast<int>(d.digits.size()) > d.point)
        text += '.' + d.digits.substr(static_cast<size_t>(d.point));
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return d.negative ? -v : v;
}

}  // namespace platform::text::detail
