/*
 * Checks bitvector through its public calls: the texts of its errors, equality and containment at
 * word edges, growth by push_back, and copies and moves of short and long vectors. Each test
 * builds its own vectors, so none depends on another having run. Expected contents come from
 * vectors filled by a different route or from a std::vector<bool> that goes through the same
 * steps.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Kernel/Bitvector.h"
#include "Kernel/Exceptions.h"
#include "Support/TestSupport.h"

using namespace kaon;

namespace {

using test::errorOf;

// Reaches all ones through n single set calls instead of assign(n, true), so comparing the two
// shows whether bits past n count. n must not be 0, which assign rejects.
bitvector allSet(std::uint32_t n) {
    bitvector v;
    v.assign(n, false);
    for (std::uint32_t i = 0; i < n; ++i) v.set(i, true);
    return v;
}

}  // namespace

TEST(Bitvector, ErrorsAreReportedWithTheirTexts) {
    bitvector v;
    EXPECT_EQ(errorOf([&] { v.assign(0, true); }), "Runtime Exception: bitvector:: Zero vector size");
    EXPECT_EQ(errorOf([&] { v.resize(0); }), "Runtime Exception: bitvector:: Zero vector size");
    // A default-constructed vector has size 0, so even index 0 is out of range.
    EXPECT_EQ(errorOf([&] { v.set(0, true); }), "Runtime Exception: bitvector:: index out of range");
    v.resize(5);
    EXPECT_EQ(errorOf([&] { (void)v.get(5); }), "Runtime Exception: bitvector:: index out of range");
    bitvector w;
    w.resize(6);
    EXPECT_EQ(errorOf([&] { (void)v.contains(w); }),
              "Runtime Exception: bitvector::contains: comparing vectors of different sizes");
    // Unlike contains, == accepts different sizes and answers false.
    EXPECT_FALSE(v == w);
}

TEST(Bitvector, ComparisonsSeeTheLastBitOfEveryWord) {
    for (std::uint32_t n : {32u, 64u}) {
        bitvector a, b;
        a.assign(n, false);
        b.assign(n, false);
        // Bit n - 1 is 31 or 63, the top of the last word. With bit 0 alone in b, neither vector
        // contains the other until b gains the top bit too.
        a.set(n - 1, true);
        b.set(0, true);
        EXPECT_FALSE(a == b) << n;
        EXPECT_FALSE(a.contains(b)) << n;
        EXPECT_FALSE(b.contains(a)) << n;
        b.set(n - 1, true);
        EXPECT_TRUE(b.contains(a)) << n;
        EXPECT_FALSE(a.contains(b)) << n;
    }
}

TEST(Bitvector, UnusedHighBitsNeverCount) {
    bitvector ones;
    // 33 bits need a second word in which bit 32 alone is in use.
    ones.assign(33, true);
    EXPECT_TRUE(ones == allSet(33));
    EXPECT_TRUE(allSet(33).contains(ones));
    bitvector fewer = allSet(33);
    fewer.set(32, false);
    EXPECT_FALSE(fewer == ones);
    EXPECT_TRUE(ones.contains(fewer));
}

TEST(Bitvector, PushBackAddsAWordEvery32Bits) {
    bitvector v;
    v.push_back(true);
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v.wordCount(), 1u);
    for (int i = 1; i < 32; ++i) v.push_back(i % 2 == 0);
    EXPECT_EQ(v.wordCount(), 1u);
    v.push_back(true);
    EXPECT_EQ(v.wordCount(), 2u);
    EXPECT_TRUE(v.get(32));
    EXPECT_TRUE(v.get(30));
    EXPECT_FALSE(v.get(31));
}

TEST(Bitvector, EmptyVectorsAreEqualAndContainEachOther) {
    bitvector a, b;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.contains(b));
}

// Sizes on both sides of the 64 bits held in the object itself: every copy,
// move, growth and shrink keeps the bits against a plain model.
TEST(Bitvector, CopiesMovesAndGrowthKeepTheBitsInAndOutOfTheObject) {
    for (const std::uint32_t n : {1u, 33u, 64u, 65u, 200u}) {
        std::vector<bool> model(n);
        bitvector v;
        v.assign(n, false);
        for (std::uint32_t i = 0; i < n; i += 3) {
            v.set(i, true);
            model[i] = true;
        }
        const auto same = [&](const bitvector& x, const std::vector<bool>& bits) {
            if (x.size() != bits.size()) return false;
            for (std::uint32_t i = 0; i < bits.size(); ++i)
                if (x.get(i) != bits[i]) return false;
            return true;
        };
        bitvector copy(v);
        EXPECT_TRUE(same(copy, model)) << n;
        bitvector assigned;
        // The target starts longer and full of ones, so any size or bit left over from it would
        // show.
        assigned.assign(300, true);
        assigned = copy;
        EXPECT_TRUE(same(assigned, model) && assigned == v) << n;
        bitvector moved(std::move(copy));
        EXPECT_TRUE(same(moved, model)) << n;
        bitvector moveAssigned;
        moveAssigned.assign(100, true);
        moveAssigned = std::move(moved);
        EXPECT_TRUE(same(moveAssigned, model)) << n;

        // Growing adds zero words, also where an earlier shrink left some;
        // the word kept through the shrink keeps its bits.
        v.resize(1);
        v.resize(n + 70);
        std::vector<bool> grown(n + 70, false);
        // resize(1) keeps the whole first word: for n = 64, bits 0, 3, ..., 30 come back after
        // growing, while 33 to 63 read false.
        for (std::uint32_t i = 0; i < 32 && i < n; ++i) grown[i] = model[i];
        EXPECT_TRUE(same(v, grown)) << n;
        v.push_back(true);
        grown.push_back(true);
        EXPECT_TRUE(same(v, grown)) << n;
    }
}
