/*
 * Exercises kaon::bitvector through its public calls, in two ways. Short cases pin down error
 * texts, comparisons at word edges, the bits beyond the size, and the word count. The last two
 * tests run a std::vector<bool> beside the bitvector, apply the same changes to both and compare
 * size and bits. Sizes are chosen around the 32-bit word and the 64 bits held in the object, where
 * storage changes form.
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

// Sets the bits one at a time from a false vector, so a comparison with assign(n, true) sets two
// ways of filling the words against each other. n must not be 0, which assign refuses.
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
    // v is still empty after the two refused calls, so even index 0 is out of range.
    EXPECT_EQ(errorOf([&] { v.set(0, true); }), "Runtime Exception: bitvector:: index out of range");
    v.resize(5);
    // Index 5 lies in the same 32-bit word as the valid bits 0 to 4: the check goes by size, not
    // by words held.
    EXPECT_EQ(errorOf([&] { (void)v.get(5); }), "Runtime Exception: bitvector:: index out of range");
    bitvector w;
    w.resize(6);
    EXPECT_EQ(errorOf([&] { (void)v.contains(w); }),
              "Runtime Exception: bitvector::contains: comparing vectors of different sizes");
    // Unlike contains, equality accepts different sizes and answers false.
    EXPECT_FALSE(v == w);
}

TEST(Bitvector, ComparisonsSeeTheLastBitOfEveryWord) {
    // At 32 and 64 bits the last word is full, so bit n - 1 is its top bit and a mask for unused
    // bits must not drop it.
    for (std::uint32_t n : {32u, 64u}) {
        bitvector a, b;
        a.assign(n, false);
        b.assign(n, false);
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
    ones.assign(33, true);
    EXPECT_TRUE(ones == allSet(33));
    EXPECT_TRUE(allSet(33).contains(ones));
    bitvector fewer = allSet(33);
    // Bit 32 is the one used bit of the second word; the comparison must see it while ignoring the
    // other 31.
    fewer.set(32, false);
    EXPECT_FALSE(fewer == ones);
    EXPECT_TRUE(ones.contains(fewer));
}

TEST(Bitvector, PushBackAddsAWordEvery32Bits) {
    bitvector v;
    v.push_back(true);
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v.wordCount(), 1u);
    // Even positions are set, so bit 30 is true and bit 31 false; the reads below show that adding
    // the second word left them alone.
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
        // Starts with 300 set bits, more than any n here, so a size or bit left from the old value
        // would show.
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
        // Only the first word outlives the shrink to one bit: with n = 200, bits 0 to 31 return
        // and bits 32 to 269 are false.
        for (std::uint32_t i = 0; i < 32 && i < n; ++i) grown[i] = model[i];
        EXPECT_TRUE(same(v, grown)) << n;
        v.push_back(true);
        grown.push_back(true);
        EXPECT_TRUE(same(v, grown)) << n;
    }
}

// Random resizes, pushes, sets, copies and moves across the sizes where the
// words move between the object and heap blocks of several capacities,
// against a plain model.
TEST(Bitvector, RandomOperationsAgreeWithAModel) {
    // The fixed seed repeats the same sequence in each run, so a reported step can be reached
    // again.
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low bits, which in a generator modulo a power of two repeat after short
        // periods.
        return (seed >> 8) % bound;
    };
    std::vector<bitvector> vs(3);
    std::vector<std::vector<bool>> models(3);
    for (auto& v : vs) v.assign(1, false);
    for (auto& m : models) m.assign(1, false);
    for (int step = 0; step < 4000; ++step) {
        // a and b may be equal, so the copy case also covers self-assignment.
        const std::uint32_t a = next(3), b = next(3);
        bitvector& v = vs[a];
        std::vector<bool>& m = models[a];
        switch (next(6)) {
        case 0: {
            // The unused bits of the last word are no value, so what they
            // become when the size grows over them is the vector's to say;
            // added words are zero.
            const std::uint32_t n = 1 + next(300);
            // Must be read before the resize, which can change it.
            const std::size_t words = v.wordCount();
            v.resize(n);
            // Growing from 40 to 100 bits with two words, bits 40 to 63 are taken from v and 64 to
            // 99 must be false. When shrinking, the loop does nothing and the resize below cuts
            // the model.
            for (std::uint32_t i = static_cast<std::uint32_t>(m.size()); i < n; ++i)
                m.push_back(i / bitvector::wordBits < words && v.get(i));
            m.resize(n);
            break;
        }
        case 1:
            v.push_back(next(2) == 1);
            m.push_back(v.get(v.size() - 1));
            break;
        case 2: {
            // The size is never 0, since resize and assign draw at least 1, so the modulus in next
            // is valid.
            const std::uint32_t i = next(static_cast<std::uint32_t>(m.size()));
            const bool value = next(2) == 1;
            v.set(i, value);
            m[i] = value;
            break;
        }
        case 3:
            v = vs[b];
            m = models[b];
            break;
        case 4: {
            bitvector moved(vs[b]);
            v = std::move(moved);
            m = models[b];
            break;
        }
        default: {
            const std::uint32_t n = 1 + next(300);
            const bool value = next(2) == 1;
            v.assign(n, value);
            m.assign(n, value);
            break;
        }
        }
        ASSERT_EQ(v.size(), m.size()) << step;
        for (std::uint32_t i = 0; i < m.size(); ++i) ASSERT_EQ(v.get(i), m[i]) << step << " bit " << i;
        ASSERT_EQ(v == vs[b], m == models[b]) << step;
    }
}
