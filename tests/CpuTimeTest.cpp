#include "Kernel/CpuTime.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kaon {
namespace {

// What the time limits accepted when std::from_chars read them: the whole
// text as a finite double above 0.
std::optional<double> FromChars(const std::string& text) {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || !(seconds > 0) || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

void ExpectSameAsFromChars(const std::string& text) {
    const std::optional<double> expected = FromChars(text);
    const std::optional<double> parsed = ParseSeconds(text);
    ASSERT_EQ(parsed.has_value(), expected.has_value()) << "'" << text << "'";
    if (expected) {
        ASSERT_EQ(*parsed, *expected) << "'" << text << "'";
    }
}

// Every text of up to four characters from the number syntax and its near misses.
TEST(ParseSeconds, AcceptsWhatFromCharsAcceptedOnShortTexts) {
    const std::string alphabet = "019.eE+- xinfa(";
    std::vector<std::string> texts{""};
    for (std::size_t length = 1, from = 0; length <= 4; ++length) {
        const std::size_t to = texts.size();
        for (std::size_t k = from; k < to; ++k)
            for (const char c : alphabet) texts.push_back(texts[k] + c);
        from = to;
    }
    for (const std::string& text : texts) ExpectSameAsFromChars(text);
}

// Long mantissas and far exponents, where the rounding, overflow and underflow show.
TEST(ParseSeconds, RoundsAsFromCharsOnLongNumbers) {
    for (const char* text : {"1e-310", "1e-400", "1e400", "2.4703282292062328e-324", "2.4703282292062327e-324",
                             "1.7976931348623157e308", "1.7976931348623159e308", "1000000000.0000001",
                             "0.1000000000000000055511151231257827", "9007199254740993", "00000.000e0000"})
        ExpectSameAsFromChars(text);
    std::mt19937 random(7);
    const auto digitsOf = [&](std::size_t n) {
        std::string s;
        for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('0' + random() % 10);
        return s;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string text = digitsOf(random() % 20);
        if (random() % 2) text += "." + digitsOf(random() % 20);
        if (random() % 2) text += (random() % 2 ? "e" : "E") + std::string(random() % 2 ? "-" : "") + digitsOf(1 + random() % 3);
        ExpectSameAsFromChars(text);
    }
}

// The exact midpoints between neighbouring doubles, normal and subnormal,
// where ties go to the even neighbour, and the numbers just either side.
TEST(ParseSeconds, RoundsAsFromCharsAtHalfwayPoints) {
    std::mt19937_64 random(11);
    for (int k = 0; k < 3000; ++k) {
        std::uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFu;
        if (k % 4 == 0) bits &= 0x000FFFFFFFFFFFFFu;  // subnormal
        double low = 0;
        std::memcpy(&low, &bits, sizeof low);
        const long double middle = (static_cast<long double>(low) + std::nextafter(low, 1.0)) / 2;  // exact
        std::vector<char> buffer(1300);
        std::snprintf(buffer.data(), buffer.size(), "%.1200Le", middle);
        std::string text = buffer.data();
        const std::size_t e = text.find('e');
        std::size_t last = e - 1;
        while (text[last] == '0') --last;
        text.erase(last + 1, e - last - 1);
        ExpectSameAsFromChars(text);
        const std::size_t mark = text.find('e');
        ExpectSameAsFromChars(text.substr(0, mark) + "1" + text.substr(mark));
        std::string lower = text;
        for (std::size_t d = mark - 1; lower[d] != '.'; --d) {
            if (lower[d] != '0') {
                --lower[d];
                break;
            }
            lower[d] = '9';
        }
        ExpectSameAsFromChars(lower);
    }
}

}  // namespace
}  // namespace kaon
