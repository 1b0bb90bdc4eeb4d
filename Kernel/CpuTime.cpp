/*
 * Reports the CPU time the process has used, user plus system, and parses a positive count of
 * seconds from text. The two functions share no state. The parser reduces the text to significant
 * digits and a power of ten, and leaves rounding to NearestDouble.
 */
#include "Kernel/CpuTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sys/resource.h>

#include "Kernel/Decimal.h"

namespace kaon {

float ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Whole 100 ns ticks keep the sum exact until the final division: 1 s and 500000 us give
    // 15000000.
    auto hundredNs = [](const timeval& tv) {
        return static_cast<std::uint64_t>(tv.tv_sec) * 10'000'000u +
               static_cast<std::uint64_t>(tv.tv_usec) * 10u;
    };
    const std::uint64_t total = hundredNs(usage.ru_utime) + hundredNs(usage.ru_stime);
    return static_cast<float>(static_cast<double>(total) / 10'000'000.0);
}

std::optional<double> ParseSeconds(const std::string& text) {
    // Digits with an optional point and exponent, as std::from_chars read
    // them, and no sign, space, hexadecimal or "inf".
    std::size_t at = 0;
    std::string digits;
    long exponent = 0;
    // Leading zeros are dropped from digits but still lower the exponent in a fraction, so "0.050"
    // becomes "50" with exponent -3. The returned count includes them, which tells "0" from ".".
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
        // The cap prevents overflow while the remaining digits are still consumed.
        long written = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            written = std::min(written * 10 + (text[at] - '0'), 1'000'000L);
        if (at == from) return std::nullopt;
        exponent += negative ? -written : written;
    }
    // Empty digits here mean a zero value, such as "0.00".
    if (at != text.size() || digits.empty()) return std::nullopt;
    // Beyond the largest double, or below half the smallest subnormal.
    const long magnitude = static_cast<long>(digits.size()) + exponent;  // value < 10^magnitude
    if (magnitude > 310 || magnitude < -324) return std::nullopt;
    const double seconds = NearestDouble(digits, exponent);
    // "2e308" has magnitude 309 and passes the coarse range check, so the result is tested too.
    if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

}  // namespace kaon
