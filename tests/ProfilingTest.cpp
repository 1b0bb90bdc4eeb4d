/*
 * Fills the timing table, directly through add or by running cube and PLA operations, and compares
 * its printed text. The table outlives a single test, so the profiling tests reset it before they
 * measure, and those that leave rows reset it again at the end. The last test covers the prefix
 * each exception class puts before its message.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Kernel/Cube.h"
#include "Kernel/Exceptions.h"
#include "Kernel/Profiling.h"
#include "Kernel/TextOut.h"
#include "Support/TestSupport.h"

using namespace kaon;

namespace {

std::string table() {
    std::string text;
    TextOut out(text);
    profiling::printTable(out);
    return text;
}

}  // namespace

TEST(Profiling, EmptyTablePrintsNothing) {
    profiling::reset();
    EXPECT_EQ(table(), "");
}

TEST(Profiling, RowsInByteOrderWithLow32BitsSigned) {
    profiling::reset();
    // Only the low 32 bits count: 2^31 sets the sign bit and prints negative, 2^32 + 5 prints as
    // 5. The rows are added out of order; the space after isImplicant sorts before the N of
    // isImplicantNoOMCheck.
    profiling::add(Timed::CubeContains, std::int64_t{1} << 31);
    profiling::add(Timed::IsImplicantNoOMCheck, (std::int64_t{1} << 32) + 5);
    profiling::add(Timed::IsImplicant, 7);
    profiling::add(Timed::Main, 3);
    EXPECT_EQ(table(),
              "..\\..\\..\\Apps\\KAON\\KAON - main 3\n"
              "..\\..\\..\\Kernel\\Cube - CubeStd::contains -2147483648\n"
              "..\\..\\..\\Kernel\\PLA - PLA::isImplicant 7\n"
              "..\\..\\..\\Kernel\\PLA - PLA::isImplicantNoOMCheck 5\n");
    profiling::reset();
}

TEST(Profiling, TimedCallsEndingInAnErrorAreTimedToo) {
    profiling::reset();
    EXPECT_THROW((void)CubeStd(2).intersects(CubeStd(3)), RuntimeException);
    // Only the start is compared, since the time after the name varies between runs.
    EXPECT_EQ(table().rfind("..\\..\\..\\Kernel\\Cube - CubeStd::intersects ", 0), 0u);
    profiling::reset();
}

// The implicant tests time themselves with one timer per call and credit the
// nested operations they ran; a nested operation that did not run has no row.
TEST(Profiling, ImplicantTestsCreditOnlyTheOperationsTheyRan) {
    // Output 0: on {1-}, off {0-}; output 1: on {11}, off {0-, 10}.
    PLA f = test::makePLA(".i 2\n.o 2\n.type f\n1- 10\n11 01\n");
    // Run ahead of the first reset, so rows these calls may add are gone before any comparison.
    f.getOffSet(0);
    f.getOffSet(1);
    Term t(2, 2);
    t.setCube("11");
    t.setOM("10");
    const auto rowsOf = [] {
        std::string names;
        std::istringstream lines(table());
        // Cuts at the last space, as the names hold spaces of their own.
        for (std::string line; std::getline(lines, line);) names += line.substr(0, line.rfind(' ')) + "\n";
        return names;
    };
    const std::string implicant = "..\\..\\..\\Kernel\\PLA - PLA::isImplicant\n";
    const std::string noOM = "..\\..\\..\\Kernel\\PLA - PLA::isImplicantNoOMCheck\n";
    const std::string intersects = "..\\..\\..\\Kernel\\Cube - CubeStd::intersects\n";

    profiling::reset();
    EXPECT_FALSE(f.isImplicant(t, 1));  // '0' at output 1: no off-set walk
    EXPECT_EQ(rowsOf(), implicant);

    profiling::reset();
    t.setOM("11");
    EXPECT_EQ(f.firstImplicantOfZeroOutput(t), -1);  // no '0' output
    EXPECT_EQ(rowsOf(), "");

    t.setOM("10");
    // The table is still empty here, so no reset is needed. Cube 11 misses both off-set cubes of
    // output 1, 0- and 10, so index 1 is returned.
    EXPECT_EQ(f.firstImplicantOfZeroOutput(t), 1);
    EXPECT_EQ(rowsOf(), intersects + noOM);

    profiling::reset();
    EXPECT_TRUE(f.isImplicant(t));
    EXPECT_EQ(rowsOf(), intersects + implicant + noOM);
    profiling::reset();
}

TEST(Exceptions, MessagesCarryTheClassPrefix) {
    EXPECT_EQ(RuntimeException("PLA::Splice: incompatible PLAs").getMessage(),
              "Runtime Exception: PLA::Splice: incompatible PLAs");
    EXPECT_EQ(IOException("Cannot open file: x").getMessage(), "I/O Exception: Cannot open file: x");
    EXPECT_EQ(KaonException("CD-Search: on-set and off-set are not orthogonal").getMessage(),
              "KAON Exception: CD-Search: on-set and off-set are not orthogonal");
}
