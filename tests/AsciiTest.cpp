#include "Kernel/Ascii.h"

#include <cctype>
#include <clocale>

#include <gtest/gtest.h>

// The classes must be the C library's in the "C" locale, for every byte.
TEST(Ascii, ClassesAreTheCLocales) {
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        SCOPED_TRACE(b);
        EXPECT_EQ(kaon::isSpace(c), std::isspace(b) != 0);
        EXPECT_EQ(kaon::isDigit(c), std::isdigit(b) != 0);
        EXPECT_EQ(static_cast<unsigned char>(kaon::toLower(c)), std::tolower(b));
    }
}
