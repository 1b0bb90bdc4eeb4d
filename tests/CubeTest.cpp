/*
 * Pins down how CubeStd and Term store a row of three-valued literals, and how intersection and
 * containment work on those rows. Fixed cases check the setters, the two bit planes, the
 * don't-care count and the full text of each error, so rewording a message breaks a test. Random
 * cubes then compare the word-wise operations with a per-position rule, and that rule is itself
 * checked against minterm sets on short cubes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <random>

#include "Kernel/Cube.h"
#include "Kernel/Exceptions.h"
#include "Support/TestSupport.h"

using namespace kaon;

namespace {

using test::errorOf;
using test::cube;

// Every minterm of the cube, by enumeration.
std::vector<std::string> minterms(const std::string& s) {
    // Starts from one empty prefix, since an empty list would never grow. A '-' passes both tests
    // below and doubles the list: "1-0" goes through "1", then "10" and "11", to "100" and "110".
    // The result has 2^dashes entries, so this suits short cubes only.
    std::vector<std::string> out{""};
    for (char c : s) {
        std::vector<std::string> next;
        for (const auto& m : out) {
            if (c != '1') next.push_back(m + '0');
            if (c != '0') next.push_back(m + '1');
        }
        out = std::move(next);
    }
    return out;
}

}  // namespace

TEST(Cube, SettersKeepRowPlanesAndCountInStep) {
    CubeStd c(3);
    EXPECT_EQ(c.getCube(), "---");
    EXPECT_EQ(c.getDcCount(), 3);
    c.setLit_1(0);
    c.setLit(1, '0');
    EXPECT_EQ(c.getCube(), "10-");
    EXPECT_EQ(c.getDcCount(), 1);
    c.setLit(2, '-');
    // Position 2 is already '-', so writing '-' again must not count it twice.
    EXPECT_EQ(c.getDcCount(), 1);
    c.setLit(0, '-');
    EXPECT_EQ(c.getDcCount(), 2);
    // getLit2 codes a literal as 0 for '0', 1 for '1' and 2 for '-'.
    EXPECT_EQ(c.getLit2(0), 2);
    EXPECT_EQ(c.getLit2(1), 0);
    c.setLit_1(2);
    EXPECT_EQ(c.getLit2(2), 1);
    EXPECT_EQ(c.values().get(2), true);
    EXPECT_EQ(c.dcs().get(0), true);
}

TEST(Cube, SetCube) {
    // A cube built without a size takes its length from the text, while a sized one refuses any
    // other length. After setCube the stored count reads -1, and countDc gets the number from the
    // row itself.
    CubeStd empty;
    empty.setCube("1-0");
    EXPECT_EQ(empty.size(), 3u);
    EXPECT_EQ(empty.getDcCount(), -1);
    EXPECT_EQ(empty.countDc(), 1);
    EXPECT_EQ(errorOf([] { CubeStd(4).setCube("1-0"); }), "Runtime Exception: CubeStd::setCube: Wrong IM size");
    EXPECT_EQ(errorOf([] { CubeStd().setCube("1x0"); }), "Runtime Exception: CubeStd::setLit: Invalid value");
}

TEST(Cube, ErrorTexts) {
    CubeStd c(2);
    EXPECT_EQ(errorOf([&] { c.setLit_0(2); }), "Runtime Exception: CubeStd::setLit_0: Index out of range");
    EXPECT_EQ(errorOf([&] { c.setLit_1(2); }), "Runtime Exception: CubeStd::setLit_1: Index out of range");
    EXPECT_EQ(errorOf([&] { c.setLit_dc(2); }), "Runtime Exception: CubeStd::setLit_dc: Index out of range");
    EXPECT_EQ(errorOf([&] { c.setLit(2, '1'); }), "Runtime Exception: CubeStd::setLit: Index out of range");
    // This index is caught by the bit vector underneath, so the text differs from that of the
    // setters.
    EXPECT_EQ(errorOf([&] { (void)c.getLit2(2); }), "Runtime Exception: bitvector:: index out of range");
    EXPECT_EQ(errorOf([&] { (void)c.intersects(CubeStd(3)); }),
              "Runtime Exception: CubeStd::intersects: Comparing incompatible terms");
    EXPECT_EQ(errorOf([&] { (void)c.contains(CubeStd(3)); }),
              "Runtime Exception: CubeStd::contains: Comparing incompatible terms");
    EXPECT_EQ(errorOf([] { CubeStd(0); }), "Runtime Exception: bitvector:: Zero vector size");
}

// Containment is stricter than intersection and depends on the order of the operands. "1-0" and
// "11-" share 110, but 111 lies outside "1-0", so they intersect without containment.
TEST(Cube, IntersectsAndContainsCases) {
    struct Case {
        const char* a;
        const char* b;
        bool intersects;
        bool aContainsB;
    } cases[] = {
        {"1-0", "0--", false, false}, {"1-0", "--1", false, false}, {"1-0", "11-", true, false},
        {"1--", "10-", true, true},   {"1--", "1-0", true, true},   {"10-", "1--", true, false},
        {"---", "101", true, true},   {"101", "101", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cube(c.a).intersects(cube(c.b)), c.intersects) << c.a << " " << c.b;
        EXPECT_EQ(cube(c.a).contains(cube(c.b)), c.aContainsB) << c.a << " " << c.b;
    }
    EXPECT_TRUE(cube("---").isUniversal());
    EXPECT_FALSE(cube("-0-").isUniversal());
    // With no positions there is no fixed literal, so the sizeless cube counts as universal.
    EXPECT_TRUE(CubeStd().isUniversal());
}

// Word-wise tests against minterm enumeration, across word boundaries.
TEST(Cube, WordwiseTestsAgreeWithMinterms) {
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 1 to 70, so some rows go past 64 positions.
        const auto n = static_cast<std::uint32_t>(1 + rng() % 70);
        std::string a(n, '-'), b(n, '-');
        for (std::uint32_t i = 0; i < n; ++i) {
            // Mostly '-' so the cubes stay small enough to enumerate where fixed.
            a[i] = "01--------"[rng() % 10];
            b[i] = "01--------"[rng() % 10];
        }
        // Independent long cubes rarely contain one another. In about a third of the rounds b is
        // therefore a copy of a with one position freed, and a contains b only if that position
        // was '-' already.
        if (rng() % 3 == 0) b = a, b[rng() % n] = '-';
        bool meet = true, inside = true;
        for (std::uint32_t i = 0; i < n; ++i) {
            // One position fixed to opposite values is enough to keep the cubes apart.
            if (a[i] != '-' && b[i] != '-' && a[i] != b[i]) meet = false;
            // A '-' in a accepts anything, but a fixed literal needs the same literal in b: '1'
            // against '-' fails, because b also holds minterms with 0 there.
            if (a[i] != '-' && a[i] != b[i]) inside = false;
        }
        EXPECT_EQ(cube(a).intersects(cube(b)), meet) << a << " " << b;
        EXPECT_EQ(cube(a).contains(cube(b)), inside) << a << " " << b;
    }
    // The per-position rules above against true minterm sets on short cubes.
    for (const auto* pair : {"1-0|110", "1-0|0-0", "--|01", "0-|--"}) {
        const std::string s = pair;
        const auto bar = s.find('|');
        const auto ma = minterms(s.substr(0, bar));
        const auto mb = minterms(s.substr(bar + 1));
        bool shared = false, all = true;
        for (const auto& m : mb) {
            const bool in = std::find(ma.begin(), ma.end(), m) != ma.end();
            shared |= in;
            all &= in;
        }
        EXPECT_EQ(cube(s.substr(0, bar)).intersects(cube(s.substr(bar + 1))), shared) << s;
        EXPECT_EQ(cube(s.substr(0, bar)).contains(cube(s.substr(bar + 1))), all) << s;
    }
}

TEST(Cube, InputPartTakesOnlyTheRow) {
    Term t(3, 2);
    t.setCube("1-0");
    t.mark = true;
    t.termIndex = 4;
    // The source term carries outputs, a mark and an index. The mark must not come along, and the
    // don't-care count is left at -1.
    const CubeStd c = CubeStd::inputPartOf(t);
    EXPECT_EQ(c.getCube(), "1-0");
    EXPECT_FALSE(c.mark);
    EXPECT_EQ(c.getDcCount(), -1);
}

TEST(Cube, TermIndexAndMarkShareAWordApart) {
    Term t(3, 1);
    EXPECT_EQ(t.termIndex, -1);
    t.mark = true;
    // 2^30 - 1 is the largest value a signed 31-bit field can hold, so an index spilling into the
    // mark would show here.
    t.setTermIndex((1u << 30) - 1);
    EXPECT_TRUE(t.mark);
    EXPECT_EQ(t.termIndex, (1 << 30) - 1);
    t.mark = false;
    EXPECT_EQ(t.termIndex, (1 << 30) - 1);
    // Storing -1 sets every bit of the index, which must still leave the cleared mark alone.
    t.termIndex = -1;
    EXPECT_FALSE(t.mark);
}

TEST(Term, OutputRow) {
    Term t(2, 3);
    EXPECT_EQ(t.getCube(), "--");
    // A new term has free inputs but undefined outputs, written '~', not '-'.
    EXPECT_EQ(t.getOM(), "~~~");
    t.setOM("1-0");
    EXPECT_EQ(t.getOM(), "1-0");
    // Two planes encode an output: '1' sets only the value bit, '-' only the don't-care bit, '0'
    // neither and '~' both.
    EXPECT_TRUE(t.omValues().get(0));
    EXPECT_FALSE(t.omValues().get(1));
    EXPECT_FALSE(t.omValues().get(2));
    EXPECT_FALSE(t.omDCs().get(0));
    EXPECT_TRUE(t.omDCs().get(1));
    EXPECT_FALSE(t.omDCs().get(2));
    EXPECT_TRUE(t.isOM_1(0));
    EXPECT_TRUE(t.isOM_dc(1));
    EXPECT_TRUE(t.isOM_0(2));
    t.setOM_undef(2);
    EXPECT_TRUE(t.isOM_undef(2));
    EXPECT_TRUE(t.omValues().get(2) && t.omDCs().get(2));
    EXPECT_EQ(errorOf([&] { t.setOM("10"); }), "Runtime Exception: Term::setOM: Wrong OM size");
    EXPECT_EQ(errorOf([&] { t.setOM(0, 'x'); }), "Runtime Exception: Term::setOM: Invalid value");
    EXPECT_EQ(errorOf([&] { t.setOM(3, '1'); }), "Runtime Exception: Term::setOM: Index out of range");
    EXPECT_EQ(errorOf([&] { t.setOM_1(3); }), "Runtime Exception: Term::setOM_1: Index out of range");
    EXPECT_EQ(errorOf([&] { (void)t.isOM_undef(3); }), "Runtime Exception: Term::isOM_undef: Index out of range");
    EXPECT_EQ(errorOf([] { Term(2, 0); }), "Runtime Exception: bitvector:: Zero vector size");
}

TEST(Term, ContainsLetsAnUndefinedOutputAcceptAnything) {
    auto term = [](const char* im, const char* om) {
        Term t;
        t.setCube(im);
        t.setOM(om);
        return t;
    };
    // Inputs and outputs must both be contained. Here "1-" holds "10", the first outputs agree,
    // and '~' accepts the 0; the next line shows it accepting a 1.
    EXPECT_TRUE(term("1-", "1~").contains(term("10", "10")));
    EXPECT_TRUE(term("1-", "1~").contains(term("11", "11")));
    // A defined '0' does not accept '-', although the inputs are contained.
    EXPECT_FALSE(term("1-", "10").contains(term("11", "1-")));
    // The outputs would pass, but input "10" does not contain "1-".
    EXPECT_FALSE(term("10", "1~").contains(term("1-", "11")));
    // The input sizes match, so the differing output counts alone raise the error.
    EXPECT_EQ(errorOf([&] { (void)term("1", "1").contains(term("1", "11")); }),
              "Runtime Exception: Term::contains: Comparing incompatible terms");
}
