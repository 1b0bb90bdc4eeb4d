#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/Complement.h"
#include "Kernel/Exceptions.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

using namespace kaon;

namespace {

using test::errorOf;
using test::cover;
using test::cube;
using test::rowsOf;

using Rows = std::vector<std::string>;

Rows randomCover(std::mt19937& rng, std::uint32_t n, std::size_t m, int dashPercent) {
    std::uniform_int_distribution<int> pct(0, 99), bit(0, 1);
    Rows F;
    for (std::size_t k = 0; k < m; ++k) {
        std::string c(n, '-');
        for (auto& ch : c)
            if (pct(rng) >= dashPercent) ch = bit(rng) ? '1' : '0';
        F.push_back(c);
    }
    return F;
}

// A plain transcription of the recursion on strings: copies everywhere,
// quadratic merges, the call stack. The product must give the same cubes in
// the same order.
namespace reference {

Rows merge(Rows A, Rows B, std::size_t x, char litA, char litB) {
    Rows R, restA;
    for (const auto& a : A) {
        const auto b = std::find(B.begin(), B.end(), a);
        if (b != B.end()) {
            R.push_back(a);
            B.erase(b);
        } else {
            restA.push_back(a);
        }
    }
    for (auto a : restA) R.push_back((a[x] = litA, a));
    for (auto b : B) R.push_back((b[x] = litB, b));
    return R;
}

Rows persComplement(const Rows& M, std::size_t n) {
    if (M.empty()) return {std::string(n, '0')};
    for (const auto& r : M)
        if (r.find('1') == std::string::npos) return {};
    if (M.size() == 1) {
        Rows R;
        for (std::size_t i = 0; i < n; ++i)
            if (M[0][i] == '1') R.push_back(std::string(n, '0').replace(i, 1, "1"));
        return R;
    }
    const std::string* chosen = nullptr;
    for (const auto& r : M)
        if (r.find('0') != std::string::npos) chosen = &r;
    std::size_t x = 0, best = 0;
    if (chosen != nullptr) {
        for (std::size_t i = 0; i < n; ++i) {
            if ((*chosen)[i] != '1') continue;
            const auto count = static_cast<std::size_t>(
                std::count_if(M.begin(), M.end(), [&](const std::string& r) { return r[i] == '1'; }));
            if (count > best) {
                x = i;
                best = count;
            }
        }
    }
    Rows M0, M1;
    for (auto r : M) {
        if (r[x] == '0') M0.push_back(r);
        M1.push_back((r[x] = '0', r));
    }
    return merge(persComplement(M0, n), persComplement(M1, n), x, '1', '0');
}

Rows unateComplement(const Rows& F, std::size_t n) {
    std::string p(n, '-');
    Rows M;
    for (const auto& c : F) {
        std::string row(n, '0');
        for (std::size_t i = 0; i < n; ++i)
            if (c[i] != '-') row[i] = '1', p[i] = c[i];
        M.push_back(row);
    }
    Rows R;
    for (const auto& row : persComplement(M, n)) {
        std::string c(n, '-');
        for (std::size_t i = 0; i < n; ++i)
            if (row[i] == '1' && p[i] != '-') c[i] = p[i] == '0' ? '1' : '0';
        R.push_back(c);
    }
    return R;
}

Rows complement(Rows F, std::size_t n) {
    if (F.size() < 2) return unateComplement(F, n);
    std::vector<std::size_t> zeros(n), ones(n);
    for (const auto& c : F) {
        if (c.find_first_not_of('-') == std::string::npos) return {};
        for (std::size_t i = 0; i < n; ++i) zeros[i] += c[i] == '0', ones[i] += c[i] == '1';
    }
    std::size_t x = n, best = 0;
    std::string common(n, '-');
    for (std::size_t i = 0; i < n; ++i) {
        if (zeros[i] == F.size()) common[i] = '0';
        if (ones[i] == F.size()) common[i] = '1';
        if (zeros[i] > 0 && ones[i] > 0 && (x == n || zeros[i] + ones[i] > best)) x = i, best = zeros[i] + ones[i];
    }
    if (x == n) return unateComplement(F, n);
    Rows R = unateComplement({common}, n);
    for (auto& c : F)
        for (std::size_t i = 0; i < n; ++i)
            if (common[i] != '-') c[i] = '-';
    Rows F0, F1;
    for (auto c : F) {
        const char v = c[x];
        c[x] = '-';
        if (v != '0') F1.push_back(c);
        if (v != '1') F0.push_back(c);
    }
    Rows M = merge(complement(F0, n), complement(F1, n), x, '0', '1');
    M.insert(M.end(), R.begin(), R.end());
    return M;
}

}  // namespace reference

}  // namespace

// The orders here are fixed: callers walk the complement in order.
TEST(Complement, EdgeCases) {
    struct Case {
        std::uint32_t n;
        Rows F;
        Rows expected;
    };
    const Case cases[] = {
        {3, {}, {"---"}},
        {1, {}, {"-"}},
        {3, {"---"}, {}},
        {3, {"10-", "---", "0-1"}, {}},
        {3, {"1-0"}, {"0--", "--1"}},
        {2, {"10", "01"}, {"00", "11"}},
        {3, {"11-", "1-1"}, {"0--", "-00"}},
        {3, {"110", "101"}, {"-00", "-11", "0--"}},
        {1, {"0", "1"}, {}},
        {1, {"1", "1"}, {"0"}},
        // Equal full rows leave no row with a '0' to choose a split from.
        {2, {"10", "10"}, {"0-", "-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.F));
        EXPECT_EQ(rowsOf(PLAComplement(cover(c.n, c.F))), c.expected);
    }
}

TEST(Complement, PLAComplementLeavesItsArgumentAlone) {
    const Rows F = {"110", "101", "0-1"};
    const SoPLA f = cover(3, F);
    PLAComplement(f);
    EXPECT_EQ(rowsOf(f), F);
    EXPECT_EQ(f.nInputs, 3u);
}

TEST(Complement, SingleOutputComplementUsesItsArgumentUp) {
    SoPLA f = cover(3, {"110", "101"});
    EXPECT_EQ(rowsOf(SingleOutputComplement(f)), (Rows{"-00", "-11", "0--"}));
    EXPECT_TRUE(f.empty());
}

TEST(Complement, IsUnate) {
    UnateInfo info;
    EXPECT_FALSE(IsUnate(cover(3, {}), info));
    EXPECT_FALSE(IsUnate(cover(3, {"101"}), info));
    EXPECT_FALSE(IsUnate(cover(3, {"11-", "1-1", "1--"}), info));

    ASSERT_TRUE(IsUnate(cover(3, {"110", "---", "001"}), info));
    EXPECT_TRUE(info.hasFullCube);
    EXPECT_EQ(info.commonCube.getCube(), "---");
    EXPECT_EQ(info.splitVar, 0);

    // Variables 1 and 2 tie; the lower wins. Variable 0 is common.
    ASSERT_TRUE(IsUnate(cover(3, {"110", "101"}), info));
    EXPECT_FALSE(info.hasFullCube);
    EXPECT_EQ(info.commonCube.getCube(), "1--");
    EXPECT_EQ(info.splitVar, 1);

    // Variable 3 has more literals than the first binate variable 0; variable
    // 1 has the most but is unate.
    ASSERT_TRUE(IsUnate(cover(4, {"010-", "1100", "-1-1", "-1-0"}), info));
    EXPECT_EQ(info.splitVar, 3);
    EXPECT_EQ(info.commonCube.getCube(), "-1--");
}

TEST(Complement, PersonalityMatrixAndPolarity) {
    const SoPLA F = cover(4, {"1-0-", "--0-", "1---"});
    EXPECT_EQ(rowsOf(GeneratePersonalMatrix(F)), (Rows{"1010", "0010", "1000"}));
    EXPECT_EQ(Monotone(F).getCube(), "1-0-");
    // The last fixed literal decides, whatever the cover.
    EXPECT_EQ(Monotone(cover(2, {"10", "0-"})).getCube(), "00");
    EXPECT_EQ(Monotone(cover(2, {})).getCube(), "--");
}

TEST(Complement, SplitSelect) {
    struct Case {
        Rows M;
        std::int32_t x;
    };
    const Case cases[] = {
        // The last row with a '0' is 0110; of its variables 1 and 2, 2 occurs more.
        {{"1010", "0110", "1111"}, 2},
        // Equal counts: the lower variable.
        {{"0110", "0011"}, 2},
        {{"1100", "1010"}, 0},
        // Variable 0 is no candidate.
        {{"1101", "0110"}, 1},
        {{"111", "111"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.M));
        EXPECT_EQ(UnateComplement_SplitSelect(cover(static_cast<std::uint32_t>(c.M[0].size()), c.M)), c.x);
    }
}

TEST(Complement, PersonalityPieces) {
    const SoPLA M = cover(3, {"110", "011", "101"});
    EXPECT_EQ(rowsOf(PersCofactiors(M, 1, false)), (Rows{"101"}));
    EXPECT_EQ(rowsOf(PersCofactiors(M, 1, true)), (Rows{"100", "001", "101"}));
    EXPECT_EQ(errorOf([&] { PersCofactiors(M, 3, true); }), "Runtime Exception: PersCofactiors: Invalid argument.");
    EXPECT_EQ(rowsOf(Demorgan(M, cube("101"))), (Rows{"100", "001"}));

    SoPLA empty = cover(3, {});
    EXPECT_EQ(rowsOf(Pers_Unate_Complement(empty)), (Rows{"000"}));
    SoPLA withUniversal = cover(3, {"110", "000"});
    EXPECT_TRUE(Pers_Unate_Complement(withUniversal).empty());

    EXPECT_EQ(rowsOf(Translate(cover(4, {"1100", "0011", "0000"}), cube("10-0"))),
              (Rows{"01--", "---1", "----"}));
}

TEST(Complement, MergeWithContainment) {
    SoPLA G0 = cover(3, {"-1-", "--0", "-11"});
    SoPLA G1 = cover(3, {"-11", "--1", "-1-"});
    // Identical cubes pair up in G0's order; --0 and --1 gain x, and -1- with
    // its contained -11 is no pair.
    EXPECT_EQ(rowsOf(MergeWithContainment(G0, G1, 0)), (Rows{"-1-", "-11", "0-0", "1-1"}));
    EXPECT_TRUE(G0.empty());
    EXPECT_TRUE(G1.empty());

    SoPLA a = cover(3, {"1--"}), b = cover(2, {"1-"});
    EXPECT_EQ(errorOf([&] { MergeWithContainment(a, b, 0); }),
              "Runtime Exception: MergeWithContainment: Incompatible PLAs.");
}

// Merges with many pairs take the hash path; pairing is still first-come in
// both lists, also between repeated cubes.
TEST(Complement, LargeMergeKeepsTheOrder) {
    std::mt19937 rng(7);
    Rows g0 = randomCover(rng, 6, 40, 50), g1 = randomCover(rng, 6, 40, 50);
    g1.insert(g1.end(), g0.begin(), g0.begin() + 20);
    g0.insert(g0.end(), g0.begin(), g0.begin() + 10);
    std::shuffle(g1.begin(), g1.end(), rng);
    SoPLA G0 = cover(6, g0), G1 = cover(6, g1);
    EXPECT_EQ(rowsOf(MergeWithContainment(G0, G1, 2)), reference::merge(g0, g1, 2, '0', '1'));
}

TEST(Complement, MatchesEnumerationOnRandomCovers) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        const std::uint32_t n = 1 + seed % 10;
        const std::size_t m = rng() % 25;
        const Rows F = randomCover(rng, n, m, static_cast<int>(rng() % 80));
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Rows G = rowsOf(PLAComplement(cover(n, F)));
        for (std::uint32_t minterm = 0; minterm < (1u << n); ++minterm) {
            const int inG = static_cast<int>(std::count_if(
                G.begin(), G.end(), [&](const std::string& c) { return test::cubeHasMinterm(c, minterm); }));
            ASSERT_NE(test::anyCubeHasMinterm(F, minterm), inG > 0) << "minterm " << minterm;
        }
        EXPECT_EQ(G, reference::complement(F, n));
    }
}

// Wider covers: the complement must still be the reference's, cube for cube.
TEST(Complement, MatchesTheReferenceOnWiderCovers) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(1000 + seed);
        const std::uint32_t n = 12 + seed % 10;
        const Rows F = randomCover(rng, n, 10 + rng() % 25, 60 + static_cast<int>(rng() % 30));
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(rowsOf(PLAComplement(cover(n, F))), reference::complement(F, n));
    }
}

// Unate covers go straight to the personality complement: rows with every
// variable present (no '0' to choose a split from), repeated rows, and
// complements large enough that their halves pair through an index, on
// both sides of 32 and of 64 inputs.
TEST(Complement, MatchesTheReferenceOnUnateCovers) {
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(3000 + seed);
        const std::uint32_t n = seed <= 60 ? 1 + seed % 8 : 28 + seed % 45;
        std::string polarity(n, '0');
        for (auto& ch : polarity) ch = rng() % 2 != 0 ? '1' : '0';
        const std::size_t m = 1 + rng() % 6;
        Rows F;
        for (std::size_t k = 0; k < m; ++k) {
            std::string c(n, '-');
            if (seed <= 60 && rng() % 3 == 0) c = polarity;
            const std::size_t literals = seed <= 60 ? 1 + rng() % n : 1 + rng() % 4;
            for (std::size_t l = 0; l < literals; ++l) {
                const std::size_t i = rng() % n;
                c[i] = polarity[i];
            }
            F.push_back(c);
            if (rng() % 5 == 0) F.push_back(c);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(rowsOf(PLAComplement(cover(n, F))), reference::complement(F, n));
    }
}

namespace {

// Splits cube c on free variables, at random depths, into disjoint pieces
// that together are c: a large cover dumped from a small function.
void appendPieces(std::mt19937& rng, std::string c, int depth, Rows& out) {
    std::vector<std::size_t> free;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] == '-') free.push_back(i);
    if (depth == 0 || free.empty() || rng() % 8 == 0) {
        out.push_back(c);
        return;
    }
    const std::size_t x = free[rng() % free.size()];
    for (char v : {'0', '1'}) {
        c[x] = v;
        appendPieces(rng, c, depth - 1, out);
    }
}

}  // namespace

// Covers of many pieces over several words of inputs: counts of literals
// past a few bits and split variables in every word.
TEST(Complement, MatchesTheReferenceOnManyPieces) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(2000 + seed);
        const std::uint32_t n = 33 + seed * 3;
        Rows F;
        for (const auto& term : randomCover(rng, n, 2 + rng() % 3, 85)) appendPieces(rng, term, 7, F);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(F.size()) + " pieces");
        EXPECT_EQ(rowsOf(PLAComplement(cover(n, F))), reference::complement(F, n));
    }
}

namespace {

// Checks a wide complement against its known minterms: no cube of G meets a
// cube of F, and each minterm lies in a cube of G.
void expectComplement(const Rows& F, const Rows& minterms) {
    const std::uint32_t n = static_cast<std::uint32_t>(F[0].size());
    const SoPLA G = PLAComplement(cover(n, F));
    const SoPLA f = cover(n, F);
    for (const CubeStd& g : G)
        for (const CubeStd& c : f) ASSERT_FALSE(g.intersects(c)) << g.getCube() << " meets " << c.getCube();
    for (const auto& m : minterms) {
        const CubeStd point = cube(m);
        EXPECT_TRUE(std::any_of(G.begin(), G.end(), [&](const CubeStd& g) { return g.contains(point); })) << m;
    }
}

}  // namespace

// x(i) and not x(i+1) around a cycle of n variables: the complement is the
// two minterms with all variables equal. The recursion goes about n deep.
TEST(Complement, WideCycle) {
    for (std::uint32_t n : {3u, 120u}) {
        SCOPED_TRACE(n);
        Rows F;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::string c(n, '-');
            c[i] = '1';
            c[(i + 1) % n] = '0';
            F.push_back(c);
        }
        expectComplement(F, {std::string(n, '0'), std::string(n, '1')});
    }
}

// The same chain left open: the complement is the n + 1 words 0..01..1.
TEST(Complement, WideChain) {
    const std::uint32_t n = 400;
    Rows F;
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        std::string c(n, '-');
        c[i] = '1';
        c[i + 1] = '0';
        F.push_back(c);
    }
    Rows minterms;
    for (std::uint32_t k = 0; k <= n; ++k) minterms.push_back(std::string(k, '0') + std::string(n - k, '1'));
    expectComplement(F, minterms);
}

// A sum of k products over disjoint pairs has 2^k complement cubes. Past the
// storage limit the complement fails as an allocation does, and a complement
// that fits still works under the same limit.
TEST(Complement, TooLargeAComplementIsAnError) {
    const auto pairs = [](std::uint32_t k) {
        Rows F;
        for (std::uint32_t i = 0; i < k; ++i) {
            std::string c(2 * k, '-');
            c[2 * i] = c[2 * i + 1] = '1';
            F.push_back(c);
        }
        return F;
    };
    const std::size_t saved = ComplementWordLimit();
    SetComplementWordLimit(2 * 1024);  // 1024 cubes of up to 32 inputs
    EXPECT_EQ(errorOf([&] { PLAComplement(cover(32, pairs(16))); }), "Runtime Exception: PLAComplement: Not enough memory.");
    EXPECT_EQ(PLAComplement(cover(16, pairs(8))).size(), 256u);
    SetComplementWordLimit(saved);
}
