/*
 * Converts decimal digits to the nearest double, and a double to at most six significant digits,
 * on exact integers of 32-bit limbs so that rounding happens once, at the end. Parsing builds a
 * fraction num / den, divides it bit by bit and rounds the quotient; formatting expands the
 * mantissa and binary exponent into all their decimal digits and rounds those. Zero is an empty
 * vector and high zero limbs are trimmed, which bitLength, lessThan and the emptiness tests rely
 * on.
 */
#include "Kernel/Decimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kaon {

namespace {

// Exact unsigned integers, low 32-bit limb first.
using Natural = std::vector<std::uint32_t>;

void multiplyAdd(Natural& n, std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : n) {
        // The sum fits 64 bits, as (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
        carry += std::uint64_t{limb} * factor;
        limb = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    if (carry) n.push_back(static_cast<std::uint32_t>(carry));
}

Natural shiftedLeft(const Natural& n, std::size_t bits) {
    Natural r(bits / 32, 0);
    const unsigned part = bits % 32;
    std::uint32_t spill = 0;
    for (const std::uint32_t limb : n) {
        r.push_back(limb << part | spill);
        // A 32-bit limb cannot be shifted by 32, hence the case for part 0. {1} shifted by 33
        // becomes {0, 2}.
        spill = part ? limb >> (32 - part) : 0;
    }
    r.push_back(spill);
    while (!r.empty() && r.back() == 0) r.pop_back();
    return r;
}

std::size_t bitLength(const Natural& n) { return n.empty() ? 0 : 32 * n.size() - std::countl_zero(n.back()); }

bool lessThan(const Natural& a, const Natural& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

void subtract(Natural& a, const Natural& b) {  // a >= b
    std::int64_t borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::int64_t d = std::int64_t{a[k]} - (k < b.size() ? b[k] : 0) - borrow;
        // {0, 1} - {1}: d = -1 is stored as 0xFFFFFFFF with a borrow, then 1 - 0 - 1 = 0 and the
        // trim leaves one limb.
        a[k] = static_cast<std::uint32_t>(d);
        borrow = d < 0;
    }
    while (!a.empty() && a.back() == 0) a.pop_back();
}

// n = n / divisor, returning the remainder.
std::uint32_t divideSmall(Natural& n, std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t k = n.size(); k-- > 0;) {
        // rest is below divisor here, so each quotient fits one limb.
        rest = rest << 32 | n[k];
        n[k] = static_cast<std::uint32_t>(rest / divisor);
        rest %= divisor;
    }
    while (!n.empty() && n.back() == 0) n.pop_back();
    return static_cast<std::uint32_t>(rest);
}

std::string decimalDigits(Natural n) {
    std::string digits;
    while (!n.empty()) {
        std::uint32_t chunk = divideSmall(n, 1'000'000'000u);
        // Lower chunks are padded to nine digits, the top one is not: 5000000012 yields 12 as
        // "210000000", then "5", and the reversal puts them in order.
        for (int k = 0; k < 9 && (chunk || !n.empty()); ++k, chunk /= 10) digits += static_cast<char>('0' + chunk % 10);
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace

// digits must hold a nonzero value, or drop below would turn negative.
double NearestDouble(const std::string& digits, long exponent) {
    Natural num, den{1};
    for (const char c : digits) multiplyAdd(num, 10, static_cast<std::uint32_t>(c - '0'));
    for (long k = 0; k < std::labs(exponent); ++k) multiplyAdd(exponent > 0 ? num : den, 10, 0);
    // q = floor(num * 2^scale / den) has 55 or 56 bits: 53 kept, a rounding
    // bit and at least one more.
    const long scale = 55 - static_cast<long>(bitLength(num)) + static_cast<long>(bitLength(den));
    Natural rest = scale > 0 ? shiftedLeft(num, static_cast<std::size_t>(scale)) : num;
    // Scaling den up instead of num down loses no bits.
    if (scale < 0) den = shiftedLeft(den, static_cast<std::size_t>(-scale));
    std::uint64_t q = 0;
    // Binary long division; what stays in rest tells whether q is exact.
    for (int bit = 55; bit >= 0; --bit) {
        const Natural step = shiftedLeft(den, static_cast<std::size_t>(bit));
        if (!lessThan(rest, step)) {
            subtract(rest, step);
            q |= std::uint64_t{1} << bit;
        }
    }
    // Drop the bits below the 53 kept, and those below the smallest subnormal.
    const long extra = static_cast<long>(std::bit_width(q)) - 53;
    // extra - scale is the exponent of the last bit kept. At -1080, six more bits go, which brings
    // it to -1074.
    const long drop = extra + std::max(-1074 - (extra - scale), 0L);
    const long lowest = drop - scale;  // the exponent of the last bit kept
    // q is below 2^56, so this is far under half a unit and rounds to 0; the shifts below stay in
    // range.
    if (drop > 58) return 0;
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    std::uint64_t kept = q >> drop;
    const std::uint64_t below = q & ((half << 1) - 1);
    // Exactly half with an empty rest is a true tie and goes to the even neighbour. A carry to
    // 2^53 is still exact in a double.
    if (below > half || (below == half && (!rest.empty() || (kept & 1)))) ++kept;
    return std::ldexp(static_cast<double>(kept), static_cast<int>(lowest));
}

std::string FormatG(double value) {
    constexpr int precision = 6;
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string text = std::signbit(value) ? "-" : "";
    value = std::fabs(value);
    if (std::isinf(value)) return text + "inf";
    if (value == 0) return text + "0";
    // value = mantissa * 2^binary exactly; its decimal digits, with `point`
    // of them before the decimal point.
    int binary = 0;
    // frexp yields a fraction in [0.5, 1), subnormals included, so the mantissa has exactly 53
    // bits. For 0.5 it is 2^52, with binary ending at -53.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &binary), 53));
    binary -= 53;
    Natural n{static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
    while (!n.empty() && n.back() == 0) n.pop_back();
    long point = 0;
    if (binary >= 0) {
        n = shiftedLeft(n, static_cast<std::size_t>(binary));
    } else {
        // * 10^-binary / 2^-binary, by 5^13 (the largest power below 2^32) at a time
        for (int k = -binary; k > 0; k -= 13) {
            // With binary = -53 this multiplies by 5^13 four times, then by 5.
            std::uint32_t factor = 1;
            for (int j = std::min(k, 13); j > 0; --j) factor *= 5;
            multiplyAdd(n, factor, 0);
        }
        point = binary;
    }
    std::string digits = decimalDigits(std::move(n));
    point += static_cast<long>(digits.size());
    // Round to the precision, ties to even.
    if (digits.size() > precision) {
        const char next = digits[precision];
        const bool beyond = digits.find_first_not_of('0', precision + 1) != std::string::npos;
        digits.resize(precision);
        // 1000005 is a tie after an even digit and stays 100000; 1000015 follows an odd one and
        // becomes 100002.
        if (next > '5' || (next == '5' && (beyond || (digits.back() - '0') % 2 == 1))) {
            std::size_t k = precision;
            while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
            // 999999.5 carries through every 9: the digits become 100000 and point goes from 6 to
            // 7, printing "1e+06".
            if (k == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++point;
            } else {
                ++digits[k - 1];
            }
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    const long exponent = point - 1;
    // Tested after rounding, since a carry can move the exponent.
    if (exponent < -4 || exponent >= precision) {
        text += digits[0];
        if (digits.size() > 1) text += '.' + digits.substr(1);
        text += exponent < 0 ? "e-" : "e+";
        const std::string e = std::to_string(std::labs(exponent));
        text += (e.size() < 2 ? "0" : "") + e;
    } else if (point <= 0) {
        // Digits "12" with point -3 give "0.00012".
        text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        // Digits "12" with point 4 give "1200".
        text += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(point)) + '.' + digits.substr(static_cast<std::size_t>(point));
    }
    return text;
}

}  // namespace kaon
