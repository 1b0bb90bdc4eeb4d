#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/Complement.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLA.h"
#include "Kernel/PackedCube.h"
#include "Kernel/Profiling.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

using namespace kaon;

namespace {

using test::cover;
using test::errorOf;
using test::rowsOf;

using Rows = std::vector<std::string>;

Term term(const std::string& im, const std::string& om) {
    Term t;
    t.setCube(im);
    t.setOM(om);
    return t;
}

PLA pla(const std::string& type, std::uint32_t n, std::uint32_t m, const std::vector<Rows>& terms) {
    PLA p(n, m, ParsePLAType(type));
    for (const auto& t : terms) p.AppendTerm(term(t[0], t[1]));
    return p;
}

enum Set { On, Off, DC };
const char* const setNames[] = {"on", "off", "dc"};

const SoPLA& get(PLA& p, Set s, std::uint32_t i) {
    switch (s) {
        case On: return p.getOnSet(i);
        case Off: return p.getOffSet(i);
        case DC: return p.getDCSet(i);
    }
    return p.getOnSet(i);
}

}  // namespace

TEST(PLASets, ParsePLAType) {
    struct Case {
        const char* text;
        bool f, d, r;
    };
    const Case cases[] = {
        {"fd", true, true, false}, {"dfd", true, true, false}, {"", false, false, false},
        {"r", false, false, true}, {"rdf", true, true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePLAType(c.text), (PLAType{c.f, c.d, c.r})) << c.text;
    for (const char* bad : {"fx", "F", "f d"})
        EXPECT_EQ(errorOf([&] { ParsePLAType(bad); }), "Runtime Exception: Runtime error: unknown PLA type") << bad;
}

// Each set of a small function per type, in the order the cubes come out.
TEST(PLASets, SetsPerType) {
    struct Case {
        const char* type;
        std::uint32_t output;
        Set set;
        Rows expected;
    };
    // Terms of one 2-input function with two outputs; a type uses the values
    // it lists and ignores the others.
    const std::vector<Rows> terms = {{"1-", "10"}, {"01", "-1"}, {"00", "0-"}, {"11", "~0"}};
    const Case cases[] = {
        {"fd", 0, On, {"1-"}},
        {"fd", 0, DC, {"01"}},
        {"fd", 0, Off, {"00"}},
        {"f", 0, Off, {"0-"}},  // '-' and '0' at output 0 play no part
        {"f", 0, DC, {"0-"}},   // the complement of the on-set
        {"fr", 0, DC, {"01"}},
        {"r", 0, Off, {"00"}},
        {"r", 0, On, {"1-", "-1"}},  // only the off-set counts
        {"d", 0, On, {"1-", "-0"}},
        {"d", 0, Off, {"1-", "-0"}},
        {"dr", 0, On, {"1-"}},
        {"fdr", 0, Off, {"00"}},
        {"fd", 1, On, {"01"}},
        {"fd", 1, DC, {"00"}},
        {"fd", 1, Off, {"1-"}},
        {"fr", 1, Off, {"1-", "11"}},
        {"fr", 1, DC, {"00"}},
        {"r", 1, On, {"0-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " output " + std::to_string(c.output) + " " + setNames[c.set]);
        PLA p = pla(c.type, 2, 2, terms);
        EXPECT_EQ(rowsOf(get(p, c.set, c.output)), c.expected);
    }
}

TEST(PLASets, FromAFile) {
    PLA p = test::makePLA(".i 2\n.o 1\n1- 1\n01 -\n.e\n");
    EXPECT_EQ(rowsOf(p.getOnSet(0)), Rows{"1-"});
    EXPECT_EQ(rowsOf(p.getDCSet(0)), Rows{"01"});
    EXPECT_EQ(rowsOf(p.getOffSet(0)), Rows{"00"});
}

// A derived set is the complement of the listed sets in union order: Y's
// cubes before Z's.
TEST(PLASets, UnionOrder) {
    const std::vector<Rows> terms = {{"1-0", "-"}, {"0-1", "1"}, {"11-", "0"}, {"-00", "1"}};
    struct Case {
        const char* type;
        Set set;
        Rows Y, Z;
    };
    const Case cases[] = {
        {"fd", Off, {"0-1", "-00"}, {"1-0"}},
        {"dr", On, {"11-"}, {"1-0"}},
        {"fr", DC, {"0-1", "-00"}, {"11-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PLA p = pla(c.type, 3, 1, terms);
        Rows U = c.Y;
        U.insert(U.end(), c.Z.begin(), c.Z.end());
        EXPECT_EQ(rowsOf(get(p, c.set, 0)), rowsOf(PLAComplement(cover(3, U))));
    }
}

TEST(PLASets, EmptyUnionGivesTheWholeSpace) {
    PLA p = pla("fd", 3, 2, {{"1-0", "1~"}, {"0-1", "-~"}});
    EXPECT_EQ(rowsOf(p.getOffSet(1)), Rows{"---"});
    EXPECT_EQ(p.getOffSet(1).nInputs, 3u);
}

// An empty set counts as not generated: every request generates it again.
TEST(PLASets, EmptyOffSetIsGeneratedAgain) {
    PLA p = pla("fd", 2, 1, {{"1-", "1"}, {"0-", "-"}});
    for (int request = 0; request < 2; ++request) {
        profiling::reset();
        EXPECT_TRUE(p.getOffSet(0).empty());
        EXPECT_TRUE(profiling::slots[static_cast<unsigned>(Timed::GenerateOffSet)].ended);
    }
    profiling::reset();
}

TEST(PLASets, GeneratedOnceAndKept) {
    PLA p = pla("fd", 2, 1, {{"1-", "1"}});
    const SoPLA* first = &p.getOffSet(0);
    profiling::reset();
    EXPECT_EQ(&p.getOffSet(0), first);
    EXPECT_FALSE(profiling::slots[static_cast<unsigned>(Timed::GenerateOffSet)].ended);
}

TEST(PLASets, Errors) {
    struct Case {
        std::function<void(PLA&)> call;
        const char* message;
    };
    const Case cases[] = {
        {[](PLA& p) { p.GenerateOnSet(3); }, "PLA::GenerateOnSet: Wrong output index"},
        {[](PLA& p) { p.GenerateOffSet(3); }, "PLA::GenerateOffSet: Wrong output index"},
        {[](PLA& p) { p.GenerateDCSet(7); }, "PLA::GenerateDCSet: Wrong output index"},
        {[](PLA& p) { p.getOnSet(3); }, "PLA::getOnSet: Wrong output index"},
        {[](PLA& p) { p.type = PLAType{}; p.GenerateOnSet(0); }, "PLA::GenerateOnSet: Cannot generate"},
        {[](PLA& p) { p.type = PLAType{}; p.GenerateOffSet(1); }, "PLA::GenerateOffSet: Cannot generate"},
        {[](PLA& p) { p.type = PLAType{}; p.GenerateDCSet(2); }, "PLA::GenerateDCSet: Cannot generate"},
        {[](PLA& p) { p.getOnSet(0); p.nOutputs = 4; p.GenerateOnSet(0); }, "PLA::GenerateOnSet: Wrong on-set size"},
        {[](PLA& p) { p.getOffSet(0); p.nOutputs = 4; p.GenerateOffSet(0); }, "PLA::GenerateOffSet: Wrong off-set size"},
        {[](PLA& p) { p.getDCSet(0); p.nOutputs = 2; p.GenerateDCSet(0); }, "PLA::GenerateDCSet: Wrong dc-set size"},
    };
    for (const auto& c : cases) {
        PLA p = pla("fd", 2, 3, {{"1-", "1-0"}});
        EXPECT_EQ(errorOf([&] { c.call(p); }), std::string("Runtime Exception: ") + c.message);
    }
}

// A failed generation leaves the set cleared, so the next request tries again.
TEST(PLASets, FailureLeavesTheSetCleared) {
    PLA p = pla("f", 2, 1, {{"1-", "1"}});
    EXPECT_EQ(rowsOf(p.getOnSet(0)), Rows{"1-"});
    p.type = PLAType{};
    EXPECT_EQ(errorOf([&] { p.GenerateOnSet(0); }), "Runtime Exception: PLA::GenerateOnSet: Cannot generate");
    EXPECT_EQ(errorOf([&] { p.getOnSet(0); }), "Runtime Exception: PLA::GenerateOnSet: Cannot generate");
}

// A function of no inputs has one minterm, which no cube can hold: rather
// than an empty set that would claim "no minterm", generation refuses.
TEST(PLASets, NoInputs) {
    PLA p(0, 2, ParsePLAType("fd"));
    EXPECT_EQ(errorOf([&] { p.getOffSet(0); }), "Runtime Exception: PLA::GenerateOffSet: No inputs");
    EXPECT_EQ(errorOf([&] { p.getOnSet(1); }), "Runtime Exception: PLA::GenerateOnSet: No inputs");
    EXPECT_EQ(errorOf([&] { p.getDCSet(1); }), "Runtime Exception: PLA::GenerateDCSet: No inputs");
}

// Every set of every output of random functions of every type, minterm by
// minterm, against the definition: a listed set holds the minterms of the
// terms with its value; a derived one those of no listed set.
TEST(PLASets, MatchEnumerationOnRandomFunctions) {
    const char* const types[] = {"f", "d", "r", "fd", "fr", "dr", "fdr"};
    const char values[] = {'1', '0', '-'};  // On, Off, DC
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        const std::uint32_t n = 1 + seed % 8;
        const std::uint32_t m = 1 + seed % 3;
        std::vector<Rows> terms;
        for (std::size_t k = rng() % 14; k > 0; --k) {
            std::string im(n, '-'), om(m, '~');
            for (auto& ch : im) ch = "01--"[rng() % 4];
            for (auto& ch : om) ch = "01-~"[rng() % 4];
            terms.push_back({im, om});
        }
        for (const char* type : types) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " type " + type);
            const PLAType t = ParsePLAType(type);
            const bool listed[] = {t.f, t.r, t.d};
            PLA p = pla(type, n, m, terms);
            for (std::uint32_t out = 0; out < m; ++out) {
                Rows given[3];
                for (const auto& term : terms)
                    for (int s = 0; s < 3; ++s)
                        if (term[1][out] == values[s]) given[s].push_back(term[0]);
                for (int s = 0; s < 3; ++s) {
                    SCOPED_TRACE(std::string(setNames[s]) + "-set of output " + std::to_string(out));
                    const Rows got = rowsOf(get(p, static_cast<Set>(s), out));
                    if (listed[s]) {
                        EXPECT_EQ(got, given[s]);
                        continue;
                    }
                    for (std::uint32_t minterm = 0; minterm < (1u << n); ++minterm) {
                        bool inOther = false;
                        for (int o = 0; o < 3; ++o)
                            if (o != s && listed[o] && test::anyCubeHasMinterm(given[o], minterm)) inOther = true;
                        ASSERT_EQ(test::anyCubeHasMinterm(got, minterm), !inOther) << "minterm " << minterm;
                    }
                }
            }
        }
    }
}

// Packing an off-set frees the lists it made for itself, and releasing the
// lists frees them all: every getter then makes the same rows anew, and the
// packed off-set holds as many cubes as the list. A list asked for before
// the packing stays where it was.
TEST(PLASets, ListsComeBackAfterPackingAndRelease) {
    const std::vector<Rows> terms = {{"1-", "10"}, {"01", "-1"}, {"00", "0-"}, {"11", "~0"}};
    for (const char* type : {"f", "fd", "fr", "fdr", "d", "r", "dr"}) {
        for (std::uint32_t i = 0; i < 2; ++i) {
            for (const Set s : {On, Off, DC}) {
                SCOPED_TRACE(std::string(type) + " output " + std::to_string(i) + " " + setNames[s]);
                PLA fresh = pla(type, 2, 2, terms);
                const Rows expected = rowsOf(get(fresh, s, i));
                PLA p = pla(type, 2, 2, terms);
                EXPECT_EQ(p.packedOffSet(i).cubes, fresh.getOffSet(i).size());
                EXPECT_EQ(rowsOf(get(p, s, i)), expected);
                p.ReleaseSetLists();
                EXPECT_EQ(rowsOf(get(p, s, i)), expected);
            }
            PLA p = pla(type, 2, 2, terms);
            const SoPLA* asked = &p.getOffSet(i);
            const Rows before = rowsOf(*asked);
            p.packedOffSet(i);
            EXPECT_EQ(&p.getOffSet(i), asked);
            EXPECT_EQ(rowsOf(*asked), before);
        }
    }
}

// The first off-set cube meeting a cube widened at one input is the first,
// by number, of those fixing that input the other way that shares a minterm
// with the wider cube, found cube by cube: on off-sets of one to hundreds of
// cubes, where few or many cubes fix the input, with inputs past one word.
TEST(PLASets, MeetingRaisedFindsTheFirstMeetingCube) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const std::uint32_t n = seed % 3 == 0 ? 40 : 6 + seed % 5;
        std::vector<Rows> terms;
        for (std::size_t k = 4 + 8 * seed; k > 0; --k) {
            std::string im(n, '-');
            for (auto& ch : im) ch = "01--"[rng() % 4];
            terms.push_back({im, "1"});
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        PLA p = pla("f", n, 1, terms);
        const PLA::PackedCover& off = p.packedOffSet(0);
        const std::size_t w = (n + 31) / 32;
        for (int probe = 0; probe < 200; ++probe) {
            std::string c(n, '-');
            for (auto& ch : c) ch = "01-"[rng() % 3];
            const auto at = static_cast<std::uint32_t>(rng() % n);
            const bool was = rng() % 2 == 0;
            c[at] = '-';
            const CubeStd wide = test::cube(c);
            std::int64_t expected = -1;
            for (std::size_t k = 0; k < off.cubes && expected < 0; ++k) {
                const std::uint32_t* q = off.words.data() + 2 * w * k;
                const std::uint32_t bit = std::uint32_t{1} << (at % 32);
                const bool other = (q[at / 32] & bit) != 0 && ((q[w + at / 32] & bit) != 0) != was;
                if (other && packed::MeetsPlanes(q, wide.dcs().data(), wide.values().data(), w))
                    expected = static_cast<std::int64_t>(k);
            }
            EXPECT_EQ(p.meetingRaised(wide, 0, at, was), expected) << c << " at " << at << " was " << was;
        }
    }
}

// Undefined outputs are settled to '1' exactly where the cube misses the
// output's off-set, minterm by minterm. The 16-input functions have off-sets
// of hundreds of cubes against on-sets of a dozen, where terms held by an
// on-set cube are settled from the on-set.
TEST(PLASets, UndefinedOutputsSettledByEnumeration) {
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
        std::mt19937 rng(seed);
        const bool wide = seed % 4 == 0;
        const std::uint32_t n = wide ? 16 : 3 + seed % 6;
        const std::uint32_t m = 1 + seed % 3;
        std::vector<Rows> terms;
        for (std::size_t k = wide ? 160 : 2 + rng() % 10; k > 0; --k) {
            std::string im(n, '-'), om(m, '0');
            for (auto& ch : im) ch = wide ? "01"[rng() % 2] : "01--"[rng() % 4];
            for (auto& ch : om) ch = wide ? "1000-"[rng() % 5] : "1100-"[rng() % 5];
            terms.push_back({im, om});
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        PLA p = pla("fd", n, m, terms);
        const auto truth = test::truthOf(p);
        if (wide) {
            EXPECT_GT(p.getOffSet(0).size(), 256u);
            EXPECT_GT(p.getOffSet(0).size(), 8 * p.getOnSet(0).size());
        }
        // On-set cubes, cubes inside them, and random cubes.
        std::vector<std::string> cubes;
        for (const auto& t : terms) {
            cubes.push_back(t[0]);
            std::string inside = t[0];
            for (auto& ch : inside)
                if (ch == '-' && rng() % 2) ch = "01"[rng() % 2];
            cubes.push_back(inside);
            std::string any(n, '-');
            for (auto& ch : any) ch = "01--"[rng() % 4];
            cubes.push_back(any);
        }
        for (const auto& c : cubes) {
            Term t = term(c, std::string(m, '~'));
            p.resolveUndefinedOutputs(t);
            for (std::uint32_t j = 0; j < m; ++j)
                EXPECT_EQ(t.om(j), test::isImplicantByTruth(c, truth[j]) ? '1' : '0') << c << " output " << j;
        }
    }
}
