/*
 * Checks ReadORLibrary by feeding it short texts and comparing either the matrix it builds or the
 * exact text of the exception it raises. The in-memory cases go through one helper that wraps a
 * string in a stream, while the last two tests use the overload that opens a file by name. Error
 * messages are compared in full, so the wording, the line number and the order in which the reader
 * checks its input are all fixed here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Covering/ORLibrary.h"
#include "Kernel/Exceptions.h"

namespace kaon {
namespace {

// The second argument is only a name for the messages: no file is opened, and the error tests
// below expect "p.txt" in front of the line number.
CovMatrix read(const std::string& text) {
    std::istringstream in(text);
    return ReadORLibrary(in, "p.txt");
}

TEST(ORLibrary, ReadsRowsColumnsAndCosts) {
    // Line breaks fall inside the cost list and inside a row to show that only the order of the
    // numbers counts.
    const CovMatrix m = read("3 4\n 5 1 2\n 7\n2 1 4\n 1\n 3\n3 2 3 4");
    ASSERT_EQ(m.rows(), 3u);
    ASSERT_EQ(m.columns(), 4u);
    EXPECT_EQ(m.costs, (std::vector<std::int32_t>{5, 1, 2, 7}));
    // Columns are numbered from 1 in the text and from 0 in the matrix: row "2 1 4" has two
    // columns, 1 and 4, and so becomes "1001".
    const char* expected[] = {"1001", "0010", "0111"};
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(m.covers(r, c), expected[r][c] == '1') << r << "," << c;
    }
}

TEST(ORLibrary, EmptyProblemsAreProblems) {
    EXPECT_EQ(read("0 0").rows(), 0u);
    // Without rows the two column costs must still be present.
    EXPECT_EQ(read("0 2 1 1\n").columns(), 2u);
    const CovMatrix noColumns = read("2 0\n0\n0\n");
    EXPECT_EQ(noColumns.rows(), 2u);
    EXPECT_EQ(noColumns.columns(), 0u);
}

TEST(ORLibrary, RejectsMalformedFiles) {
    const std::string prefix = "I/O Exception: Bad or damaged OR-Library file: p.txt: line ";
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "1: truncated: number of rows missing"},
        {"3", "1: truncated: number of columns missing"},
        {"-3 4", "1: negative number of rows: -3"},
        {"3 -4", "1: negative number of columns: -4"},
        {"2 3\n1 1", "2: truncated: cost of column 3 missing"},
        {"1 2\n1 -1\n1 1", "2: negative cost of column 2: -1"},
        {"2 2\n1 1\n1 1\n", "3: truncated: column count of row 2 missing"},
        {"1 2\n1 1\n-1 1", "3: negative column count of row 1: -1"},
        {"1 2\n1 1\n3 1 2", "3: truncated: column 3 of 3 of row 1 missing"},
        {"1 2\n1 1\n1 3", "3: column 3 of row 1 out of range 1..2"},
        {"1 2\n1 1\n1 0", "3: column 0 of row 1 out of range 1..2"},
        {"1 2\n1 1\n1 1\n7", "4: unexpected data after the last row"},
        {"1 2\n1 x\n", "2: not an integer: 'x'"},
        {"1 2\n1 1.5\n", "2: not an integer: '1.5'"},
        {"1 -\n", "1: not an integer: '-'"},
        {"1 99999999999\n", "1: number too large: '99999999999'"},
        {"100000 100000\n", "1: problem too large: 100000 rows times 100000 columns exceed 268435456 matrix entries"},
    };
    // Each text has to raise an error; one that is read without an exception is reported by
    // ADD_FAILURE, and the loop goes on to the next case.
    for (const auto& c : cases) {
        try {
            read(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const IOException& e) {
            EXPECT_EQ(e.getMessage(), prefix + c.message) << c.text;
        }
    }
}

TEST(ORLibrary, HugeHeaderOfAShortFileAllocatesNothingBig) {
    // 16384 x 16384 is within the limit but the file holds no costs: the
    // reader fails on the data instead of building the matrix first.
    try {
        // 16384 times 16384 is 268435456, exactly the largest size allowed, so the size check
        // passes and the missing fourth cost is what stops the reader.
        read("16384 16384\n1 2 3");
        ADD_FAILURE() << "accepted";
    } catch (const IOException& e) {
        EXPECT_EQ(e.getMessage(),
                  "I/O Exception: Bad or damaged OR-Library file: p.txt: line 2: truncated: cost of column 4 missing");
    }
}

TEST(ORLibrary, MissingFile) {
    try {
        ReadORLibrary("/nonexistent/p.txt");
        ADD_FAILURE() << "accepted";
    } catch (const IOException& e) {
        EXPECT_EQ(e.getMessage(), "I/O Exception: Cannot open file: /nonexistent/p.txt");
    }
}

TEST(ORLibrary, ReadsBeasleyInstance) {
    const CovMatrix m = ReadORLibrary(std::string(KAON_TEST_DATA_DIR) + "/covering/scp41.txt");
    EXPECT_EQ(m.rows(), 200u);
    EXPECT_EQ(m.columns(), 1000u);
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        bool covered = false;
        // Looks for at least one covering column per row, since a row without one would make the
        // covering problem unsolvable.
        for (std::uint32_t c = 0; c < m.columns(); ++c) covered = covered || m.covers(r, c);
        EXPECT_TRUE(covered) << r;
    }
}

}  // namespace
}  // namespace kaon
