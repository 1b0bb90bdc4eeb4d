#include "Kernel/TextOut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "Kernel/Exceptions.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

// Numbers read as the standard streams print them, which is what the
// report, trials.csv and the result files have always carried.
TEST(TextOut, NumbersAsTheStandardStreamsPrintThem) {
    const double reals[] = {0.0, 0.000719f, 0.052238f, 1.5, 123456.0, 1234567.0, 1e-7, 12.3456789f, -2.5};
    for (const double x : reals) {
        std::string text;
        TextOut(text) << x;
        std::ostringstream expected;
        expected << x;
        EXPECT_EQ(text, expected.str());
    }
    const float seconds = 0.052238f;  // the report's CPU times are floats
    std::string text;
    TextOut out(text);
    out << seconds << "; " << std::int32_t{-7} << ' ' << std::numeric_limits<std::int64_t>::min() << ' '
        << std::numeric_limits<std::uint64_t>::max() << ' ' << std::size_t{42} << '\n';
    std::ostringstream expected;
    expected << seconds << "; " << std::int32_t{-7} << ' ' << std::numeric_limits<std::int64_t>::min() << ' '
             << std::numeric_limits<std::uint64_t>::max() << ' ' << std::size_t{42} << '\n';
    EXPECT_EQ(text, expected.str());
}

TEST(TextOut, FilesAreWrittenWholeOrReportedAsNot) {
    test::TempDir dir;
    const std::string path = (dir.path() / "t.txt").string();
    WriteTextFile(path, [](TextOut& out) { out << "a " << std::string_view() << 1 << '\n'; });
    EXPECT_TRUE(AppendTextFile(path, [](TextOut& out) { out << "b\n"; }));
    EXPECT_EQ(test::readFile(path), "a 1\nb\n");

    // A full device takes the open but not the text.
    const auto fill = [](TextOut& out) { out << std::string(1 << 20, 'x'); };
    EXPECT_EQ(test::errorOf([&] { WriteTextFile("/dev/full", fill); }), "I/O Exception: Cannot create a file: /dev/full");
    EXPECT_FALSE(AppendTextFile("/dev/full", fill));
    const std::string missing = (dir.path() / "no" / "t.txt").string();
    EXPECT_EQ(test::errorOf([&] { WriteTextFile(missing, fill); }), "I/O Exception: Cannot create a file: " + missing);
    EXPECT_FALSE(AppendTextFile(missing, fill));
}

}  // namespace
}  // namespace kaon
