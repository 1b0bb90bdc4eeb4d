/*
 * Holds FormatG to the exact text that the C library's "%g" gives for the same double. Chosen edge
 * values come first, then random ones from a fixed seed, then a regular sweep, all through the
 * same comparison.
 */
#include "Kernel/Decimal.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string printfG(double value) {
    // "%g" keeps six significant digits, so even a sign and a three-digit exponent fit easily.
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The hexadecimal form in the failure message identifies the double exactly, where a rounded
// decimal might not.
void expectAsPrintf(double value) { EXPECT_EQ(kaon::FormatG(value), printfG(value)) << std::hexfloat << value; }

}  // namespace

TEST(Decimal, FormatGWritesWhatPrintfWrites) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Several values sit where rounding changes the notation: 999999.5 rounds up to 1000000, whose
    // exponent 6 reaches the precision, giving "1e+06".
    for (const double v : {0.0, -0.0, 1.0, -1.0, 0.5, 0.1, 1e-4, 1e-5, 9.99999e-5, 9.999995e-5, 0.0001234565, 123456.0,
                           999999.0, 999999.5, 1000000.0, 1234565.0, 1234575.0, 12345650.0, 2.5, 1e100, 1e300, DBL_MAX,
                           DBL_MIN, DBL_TRUE_MIN, 5e-324, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), nan, -nan})
        expectAsPrintf(v);
    std::mt19937_64 random(7);
    for (int k = 0; k < 100000; ++k) {
        // Any bit pattern; floats, as the reports' times are; short decimals.
        expectAsPrintf(std::bit_cast<double>(random()));
        expectAsPrintf(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random()))));
        expectAsPrintf(static_cast<double>(random() % 10'000'000) / 1e4);
    }
    // Ties at the seventh digit: exact binary values halfway between two
    // six-digit decimals, which round to the even one.
    for (std::uint64_t n = 1'000'000; n < 1'000'000 + 20'000; ++n) {
        // n * 10 + 5 stays below 2^24, and scaling by a power of two changes only the exponent, so
        // no rounding happens before formatting.
        for (int scale = -20; scale <= 20; scale += 4) expectAsPrintf(std::ldexp(static_cast<double>(n * 10 + 5), scale));
        expectAsPrintf(static_cast<double>(n * 10 + 5) / 1024.0);
    }
}
