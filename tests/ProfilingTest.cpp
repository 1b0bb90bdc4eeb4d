#include <gtest/gtest.h>

#include <sstream>

#include "Kernel/Cube.h"
#include "Kernel/Exceptions.h"
#include "Kernel/Profiling.h"

using namespace kaon;

namespace {

std::string table() {
    std::ostringstream out;
    profiling::printTable(out);
    return out.str();
}

}  // namespace

TEST(Profiling, EmptyTablePrintsNothing) {
    profiling::reset();
    EXPECT_EQ(table(), "");
}

TEST(Profiling, RowsInByteOrderWithLow32BitsSigned) {
    profiling::reset();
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
    EXPECT_EQ(table().rfind("..\\..\\..\\Kernel\\Cube - CubeStd::intersects ", 0), 0u);
    profiling::reset();
}

TEST(Exceptions, MessagesCarryTheClassPrefix) {
    EXPECT_EQ(RuntimeException("PLA::Splice: incompatible PLAs").getMessage(),
              "Runtime Exception: PLA::Splice: incompatible PLAs");
    EXPECT_EQ(IOException("Cannot open file: x").getMessage(), "I/O Exception: Cannot open file: x");
    EXPECT_EQ(KaonException("CD-Search: on-set and off-set are not orthogonal").getMessage(),
              "KAON Exception: CD-Search: on-set and off-set are not orthogonal");
}
