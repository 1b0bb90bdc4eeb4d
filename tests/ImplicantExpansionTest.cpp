#include "Engine/ImplicantExpansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::rowsOf;
using test::poolOf;
using test::makePLA;

struct ExpansionCase {
    const char* name;
    const char* source;
    std::int32_t method;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

class Expansion : public testing::TestWithParam<ExpansionCase> {};

TEST_P(Expansion, GivesTheExpectedTarget) {
    const ExpansionCase& c = GetParam();
    PLA source = makePLA(c.source);
    PLA pool = poolOf(source, c.before);
    ImplicantExpansion(source, pool, c.method).Run();
    EXPECT_EQ(rowsOf(pool), c.after);
}

// On-set {11, 10, 01}, off-set {00}.
constexpr const char* kOr = ".i 2\n.o 1\n.type fr\n11 1\n10 1\n01 1\n00 0\n";
// Output 0: on {11, 01}, off {00, 10}; output 1: on {11}, off {01}.
constexpr const char* kTwo = ".i 2\n.o 2\n.type fr\n11 11\n01 10\n00 0~\n10 0~\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Expansion,
    testing::Values(
        ExpansionCase{"FastAppendsAfterTheWalk", kOr, 1, {"11 1"}, {"11 1", "-1 1"}},
        ExpansionCase{"MultipleAppendsEachWidening", kOr, 2, {"11 1"}, {"11 1", "-1 1"}},
        ExpansionCase{"ExhaustiveAppendsEachSingleLiteral", kOr, 3, {"11 1"}, {"11 1", "-1 1", "1- 1"}},
        ExpansionCase{"ScatterWidensInPlace", kOr, 4, {"11 1"}, {"-1 1"}},
        ExpansionCase{"MethodZeroDoesNothing", kOr, 0, {"11 1"}, {"11 1"}},
        ExpansionCase{"UnknownMethodDoesNothing", kOr, 5, {"11 1"}, {"11 1"}},
        ExpansionCase{"NegativeMethodDoesNothing", kOr, -1, {"11 1"}, {"11 1"}},
        ExpansionCase{"FastEmptyTarget", kOr, 1, {}, {}},
        ExpansionCase{"ScatterEmptyTarget", kOr, 4, {}, {}},
        ExpansionCase{"FastNothingDriven", kOr, 1, {"11 0", "10 ~"}, {"11 0", "10 ~"}},
        ExpansionCase{"ExhaustiveNothingDriven", kOr, 3, {"11 0"}, {"11 0"}},
        ExpansionCase{"FastPrimeUnchanged", kOr, 1, {"-1 1"}, {"-1 1"}},
        ExpansionCase{"ScatterPrimeUnchanged", kOr, 4, {"1- 1"}, {"1- 1"}},
        // The copy widened for one output drops the other output it no
        // longer implements; the original keeps both.
        ExpansionCase{"FastCorrectsOtherOutputs", kTwo, 1, {"11 11"}, {"11 11", "-1 10", "1- 01"}},
        ExpansionCase{"MultipleCorrectsOtherOutputs", kTwo, 2, {"11 11"}, {"11 11", "-1 10", "1- 01"}},
        ExpansionCase{"ExhaustiveCorrectsOtherOutputs", kTwo, 3, {"11 11"}, {"11 11", "-1 10", "1- 01"}},
        // Scatter must respect both outputs at once: no literal can go.
        ExpansionCase{"ScatterKeepsEveryOutput", kTwo, 4, {"11 11"}, {"11 11"}},
        // The fast walk for output 0 does not revisit its own copies, the
        // walk for output 1 does, and "--1 11" comes again and is not
        // appended twice.
        ExpansionCase{"FastLaterWalkSeesCopies", ".i 3\n.o 2\n.type fr\n111 11\n000 00\n", 1, {"111 11"},
                      {"111 11", "--1 11"}},
        // Each widening step leaves a copy, and the walk widens the copies
        // again; "--1" comes again from "-11" and is not appended twice.
        ExpansionCase{"MultipleWidensStepByStep", ".i 3\n.o 1\n.type fr\n111 1\n000 0\n", 2, {"111 1"},
                      {"111 1", "-11 1", "--1 1"}}),
    [](const testing::TestParamInfo<ExpansionCase>& p) { return p.param.name; });

// The fast (1), multiple (2) and exhaustive (3) walks word for word, equal
// copies and all; the fast one with its pending list.
std::vector<std::string> literalWalk(PLA& source, PLA pool, std::int32_t method) {
    const auto correct = [&](Term& w, std::uint32_t i) {
        for (std::uint32_t j = 0; j < w.outputs(); ++j)
            if (j != i && w.om(j) == '1' && !source.isImplicant(w, j)) w.setOM_0(j);
    };
    for (std::uint32_t i = 0; i < pool.nOutputs; ++i) {
        std::vector<Term> pending;
        for (auto it = pool.Terms().begin(); it != pool.Terms().end(); ++it) {
            if (!it->isOM_1(i)) continue;
            Term w = *it;
            bool widened = false;
            for (std::uint32_t p = 0; p < w.size(); ++p) {
                const char old = w.lit(p);
                if (old == '-') continue;
                w.setLit_dc(p);
                if (!source.isImplicant(w, i)) {
                    w.setLit(p, old);
                    continue;
                }
                widened = true;
                if (method == 1) continue;
                correct(w, i);
                pool.AppendTerm(w);
                if (method == 3) w.setLit(p, old);
            }
            if (method == 1 && widened) {
                correct(w, i);
                pending.push_back(w);
            }
        }
        for (const Term& w : pending) pool.AppendTerm(w);
    }
    return rowsOf(pool);
}

// rows with every appended row (past the first n) that repeats an earlier one dropped.
std::vector<std::string> withoutRepeatedCopies(const std::vector<std::string>& rows, std::size_t n) {
    std::vector<std::string> kept(rows.begin(), rows.begin() + static_cast<long>(n));
    for (std::size_t k = n; k < rows.size(); ++k)
        if (std::find(kept.begin(), kept.end(), rows[k]) == kept.end()) kept.push_back(rows[k]);
    return kept;
}

// Random sources with a pool of on-set minterms: whatever the method, every
// term still implements each of its '1' outputs, and each method keeps its
// own promise (checked by enumeration).
class ExpansionProperty : public testing::TestWithParam<std::int32_t> {};

TEST_P(ExpansionProperty, KeepsImplicantsAndWidensAsPromised) {
    const std::int32_t method = GetParam();
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        const std::uint32_t nInputs = 3 + seed % 3;
        const std::uint32_t nOutputs = 1 + seed % 3;
        const std::string text = test::randomPLAText(nInputs, nOutputs, 3 + seed, seed % 2 ? "fd" : "fr", seed);
        SCOPED_TRACE(text);
        PLA source = makePLA(text);
        const auto truth = test::truthOf(source);

        std::vector<std::string> rows;
        std::mt19937 rng(seed);
        for (std::uint32_t m = 0; m < (1u << nInputs); ++m) {
            std::string im(nInputs, '0'), om(nOutputs, '0');
            bool any = false;
            for (std::uint32_t i = 0; i < nInputs; ++i) im[i] = (m >> i) & 1u ? '1' : '0';
            for (std::uint32_t j = 0; j < nOutputs; ++j)
                if (truth[j].on[m]) om[j] = '1', any = true;
            if (any && rng() % 2 == 0) rows.push_back(im + " " + om);
        }
        PLA pool = poolOf(source, rows);
        // The copy-based walks skip a copy equal to a term they hold; apart
        // from that they append what the literal walk does.
        const std::vector<std::string> literal =
            method != 4 ? literalWalk(source, pool, method) : std::vector<std::string>{};
        ImplicantExpansion(source, pool, method).Run();
        const std::vector<std::string> after = rowsOf(pool);
        if (method != 4) {
            EXPECT_EQ(after, withoutRepeatedCopies(literal, rows.size()));
        }

        for (const Term& t : pool.Terms())
            for (std::uint32_t j = 0; j < nOutputs; ++j)
                EXPECT_TRUE(t.om(j) != '1' || test::isImplicantByTruth(t.im(), truth[j])) << t.im();

        auto isPrimeFor = [&](std::string im, const std::vector<std::uint32_t>& outputs) {
            for (char& c : im) {
                if (c == '-') continue;
                const char old = c;
                c = '-';
                bool implicant = true;
                for (std::uint32_t j : outputs) implicant = implicant && test::isImplicantByTruth(im, truth[j]);
                if (implicant) return false;
                c = old;
            }
            return true;
        };

        if (method == 4) {
            ASSERT_EQ(after.size(), rows.size());
            for (const Term& t : pool.Terms()) {
                std::vector<std::uint32_t> driven;
                for (std::uint32_t j = 0; j < nOutputs; ++j)
                    if (t.om(j) == '1') driven.push_back(j);
                EXPECT_TRUE(isPrimeFor(t.im(), driven)) << t.im();
            }
            continue;
        }
        // The copy-based methods leave the original terms in front, untouched.
        ASSERT_GE(after.size(), rows.size());
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), after.begin()));
        if (method == 1) {
            // Every copy is prime for the output it was made for; a single
            // pass suffices because raising literals only shrinks the chance
            // that another literal can be raised.
            auto it = pool.Terms().begin();
            std::advance(it, static_cast<long>(rows.size()));
            for (; it != pool.Terms().end(); ++it) {
                bool primeForSome = false;
                for (std::uint32_t j = 0; j < nOutputs; ++j)
                    if (it->om(j) == '1') primeForSome = primeForSome || isPrimeFor(it->im(), {j});
                EXPECT_TRUE(primeForSome) << it->im();
            }
        }
        if (method == 3) {
            // Every implicant of an output that contains an original term
            // driving that output is in the target, driving it.
            for (const std::string& row : rows) {
                const std::string im = row.substr(0, nInputs);
                for (std::uint32_t j = 0; j < nOutputs; ++j) {
                    if (row[nInputs + 1 + j] != '1') continue;
                    for (std::uint32_t mask = 0; mask < (1u << nInputs); ++mask) {
                        std::string wider = im;
                        for (std::uint32_t i = 0; i < nInputs; ++i)
                            if ((mask >> i) & 1u) wider[i] = '-';
                        if (!test::isImplicantByTruth(wider, truth[j])) continue;
                        const bool found = std::any_of(pool.Terms().begin(), pool.Terms().end(),
                                                       [&](const Term& t) { return t.im() == wider && t.om(j) == '1'; });
                        EXPECT_TRUE(found) << wider << " for output " << j << " from " << im;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, ExpansionProperty, testing::Values(1, 2, 3, 4));

// Pools of many pieces inside few implicants, where most raises are answered
// by a widened copy containing the term or by a cube that refuted an earlier
// raise: the copy-based walks append what the literal walk does.
TEST(ExpansionOfPieces, AppendsWhatTheLiteralWalkDoes) {
    struct Size {
        std::uint32_t inputs, base, pieces;
        std::int32_t method;
    };
    for (const Size z : {Size{8, 6, 120, 1}, Size{12, 10, 300, 1}, Size{40, 4, 150, 1}, Size{7, 5, 60, 2},
                         Size{6, 5, 40, 3}}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const std::string text = test::piecesPLAText(z.inputs, 3, z.base, z.pieces, seed);
            SCOPED_TRACE(text);
            PLA source = makePLA(text);
            std::vector<std::string> rows;
            for (const Term& t : source.Terms()) rows.push_back(t.im() + " " + t.omString());
            PLA pool = poolOf(source, rows);
            const std::vector<std::string> literal = literalWalk(source, pool, z.method);
            ImplicantExpansion(source, pool, z.method).Run();
            EXPECT_EQ(rowsOf(pool), withoutRepeatedCopies(literal, rows.size()));
        }
    }
}

}  // namespace
}  // namespace kaon
