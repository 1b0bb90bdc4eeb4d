/*
 * Checks that a TermSet recognises terms already in a PLA and appends only new ones to it. Reset
 * ties the set to one pool and AppendNew then adds to that pool, so each test calls Reset first
 * and reads the pool to see the effect. The parameterised test compares the answers with a
 * std::set of row strings, and the last two cover a change of pool and a mismatch of widths.
 */
#include "Engine/TermSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::errorOf;
using test::makePLA;

// A term of n inputs and m outputs from few values, so that repeats are common.
Term randomTerm(std::uint32_t n, std::uint32_t m, std::mt19937& rng) {
    Term t(n, m);
    const std::uint32_t fixed = n < 3 ? n : 3;  // the rest stay '-'
    // Positions are drawn with replacement, so a term may end up with fewer than three literals
    // set.
    for (std::uint32_t i = 0; i < fixed; ++i) t.setLit(static_cast<std::uint32_t>(rng() % n), "01-"[rng() % 3]);
    for (std::uint32_t j = 0; j < m; ++j) t.setOM(j, j < 2 ? "01-~"[rng() % 4] : '0');
    return t;
}

std::string rowsKey(const Term& t) { return t.im() + ' ' + t.omString(); }

// Widths across word boundaries of both planes.
struct Width {
    std::uint32_t n, m;
};
class TermSetWidths : public ::testing::TestWithParam<Width> {};

TEST_P(TermSetWidths, InsertAgreesWithASetOfRowStrings) {
    const auto [n, m] = GetParam();
    // The seed depends only on the widths, so a failing case repeats with the same terms.
    std::mt19937 rng(n * 100 + m);
    for (int round = 0; round < 3; ++round) {
        // Reset from a pool holding repeats: it keeps the first of each.
        PLA pool(n, m, ParsePLAType("f"));
        std::set<std::string> truth;
        for (int k = 0; k < 40; ++k) {
            const Term t = randomTerm(n, m, rng);
            pool.AppendTerm(t);
            truth.insert(rowsKey(t));
        }
        TermSet held;
        held.Reset(pool);
        // A copy, since AppendNew works on the pool being listed and an append could invalidate
        // references into it.
        const std::vector<Term> listed(pool.Terms().begin(), pool.Terms().end());
        for (const Term& t : listed) EXPECT_FALSE(held.AppendNew(t));
        EXPECT_EQ(pool.size(), listed.size());
        // Enough new terms to regrow the table several times.
        for (int k = 0; k < 600; ++k) {
            const Term t = randomTerm(n, m, rng);
            const std::size_t before = pool.size();
            // The insert both predicts the answer and records the term, so a later repeat is
            // expected to be refused.
            const bool isNew = truth.insert(rowsKey(t)).second;
            EXPECT_EQ(held.AppendNew(t), isNew) << rowsKey(t);
            // Fatal on failure, because the check of back() below relies on the term having been
            // appended.
            ASSERT_EQ(pool.size(), before + (isNew ? 1 : 0));
            if (isNew) {
                EXPECT_EQ(rowsKey(pool.Terms().back()), rowsKey(t));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Words, TermSetWidths,
                         ::testing::Values(Width{1, 1}, Width{3, 2}, Width{32, 33}, Width{33, 1}, Width{70, 65}),
                         [](const ::testing::TestParamInfo<Width>& p) {
                             // Joined with a letter, as in 32x33, because GoogleTest allows only
                             // letters, digits and underscores here.
                             return std::to_string(p.param.n) + "x" + std::to_string(p.param.m);
                         });

TEST(TermSet, ResetForgetsWhatWasHeld) {
    PLA a = makePLA(".i 2\n.o 1\n1- 1\n.e\n");
    PLA b = makePLA(".i 2\n.o 1\n0- 1\n.e\n");
    TermSet held;
    held.Reset(a);
    held.Reset(b);
    // The term 1- is held by a but not by b, so it counts as new and b grows to two terms while a
    // stays at one.
    EXPECT_TRUE(held.AppendNew(a.Terms().front()));
    EXPECT_FALSE(held.AppendNew(b.Terms().front()));
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
}

TEST(TermSet, TermsOfAnotherWidthAreRefused) {
    PLA narrow = makePLA(".i 3\n.o 1\n1-0 1\n.e\n");
    const PLA wide = makePLA(".i 4\n.o 1\n1-0- 1\n.e\n");
    TermSet held;
    held.Reset(narrow);
    EXPECT_EQ(errorOf([&] { held.AppendNew(wide.Terms().front()); }), "Runtime Exception: TermSet::AppendNew: incompatible terms");
    // An empty set takes the width of its first term.
    PLA empty(4, 1, ParsePLAType("f"));
    held.Reset(empty);
    EXPECT_TRUE(held.AppendNew(wide.Terms().front()));
}

}  // namespace
}  // namespace kaon
