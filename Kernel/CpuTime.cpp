#include "Kernel/CpuTime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <sys/resource.h>
#include <vector>

namespace kaon {

float ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto hundredNs = [](const timeval& tv) {
        return static_cast<std::uint64_t>(tv.tv_sec) * 10'000'000u +
               static_cast<std::uint64_t>(tv.tv_usec) * 10u;
    };
    const std::uint64_t total = hundredNs(usage.ru_utime) + hundredNs(usage.ru_stime);
    return static_cast<float>(static_cast<double>(total) / 10'000'000.0);
}

namespace {

// Exact unsigned integers, low 32-bit limb first, for the one correctly
// rounded decimal conversion below: the C library's strtod would bring a
// case-insensitive string compare and its locale machinery into every run.
using Natural = std::vector<std::uint32_t>;

void multiplyAdd(Natural& n, std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : n) {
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
        a[k] = static_cast<std::uint32_t>(d);
        borrow = d < 0;
    }
    while (!a.empty() && a.back() == 0) a.pop_back();
}

// digits * 10^exponent rounded to the nearest double, ties to even; digits
// has no leading zeros and the value lies roughly within the doubles' range.
double nearestDouble(const std::string& digits, long exponent) {
    Natural num, den{1};
    for (const char c : digits) multiplyAdd(num, 10, static_cast<std::uint32_t>(c - '0'));
    for (long k = 0; k < std::labs(exponent); ++k) multiplyAdd(exponent > 0 ? num : den, 10, 0);
    // q = floor(num * 2^scale / den) has 55 or 56 bits: 53 kept, a rounding
    // bit and at least one more.
    const long scale = 55 - static_cast<long>(bitLength(num)) + static_cast<long>(bitLength(den));
    Natural rest = scale > 0 ? shiftedLeft(num, static_cast<std::size_t>(scale)) : num;
    if (scale < 0) den = shiftedLeft(den, static_cast<std::size_t>(-scale));
    std::uint64_t q = 0;
    for (int bit = 55; bit >= 0; --bit) {
        const Natural step = shiftedLeft(den, static_cast<std::size_t>(bit));
        if (!lessThan(rest, step)) {
            subtract(rest, step);
            q |= std::uint64_t{1} << bit;
        }
    }
    // Drop the bits below the 53 kept, and those below the smallest subnormal.
    const long extra = static_cast<long>(std::bit_width(q)) - 53;
    const long drop = extra + std::max(-1074 - (extra - scale), 0L);
    const long lowest = drop - scale;  // the exponent of the last bit kept
    if (drop > 58) return 0;
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    std::uint64_t kept = q >> drop;
    const std::uint64_t below = q & ((half << 1) - 1);
    if (below > half || (below == half && (!rest.empty() || (kept & 1)))) ++kept;
    return std::ldexp(static_cast<double>(kept), static_cast<int>(lowest));
}

}  // namespace

std::optional<double> ParseSeconds(const std::string& text) {
    // Digits with an optional point and exponent, as std::from_chars read
    // them, and no sign, space, hexadecimal or "inf".
    std::size_t at = 0;
    std::string digits;
    long exponent = 0;
    const auto digitRun = [&](bool fraction) {
        const std::size_t from = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            if (fraction) --exponent;
            if (!digits.empty() || text[at] != '0') digits += text[at];
        }
        return at - from;
    };
    std::size_t mantissa = digitRun(false);
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digitRun(true);
    }
    if (mantissa == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t from = at;
        long written = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            written = std::min(written * 10 + (text[at] - '0'), 1'000'000L);
        if (at == from) return std::nullopt;
        exponent += negative ? -written : written;
    }
    if (at != text.size() || digits.empty()) return std::nullopt;
    // Beyond the largest double, or below half the smallest subnormal.
    const long magnitude = static_cast<long>(digits.size()) + exponent;  // value < 10^magnitude
    if (magnitude > 310 || magnitude < -324) return std::nullopt;
    const double seconds = nearestDouble(digits, exponent);
    if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

}  // namespace kaon
