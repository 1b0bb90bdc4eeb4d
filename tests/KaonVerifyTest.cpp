// The result checker against brute-force enumeration, on hand-made results of
// every source type, and through its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Apps/KaonVerify/Checker.h"
#include "Support/TestSupport.h"

namespace kaon::verify {
namespace {

using test::makePLA;
using test::runProgram;
using test::TempDir;

// ---- the truth by enumeration -------------------------------------------

bool inCube(const std::string& row, const std::string& m) {
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i] != '-' && row[i] != m[i]) return false;
    return true;
}

std::string mintermOf(std::uint32_t bits, std::uint32_t n) {
    std::string m(n, '0');
    for (std::uint32_t i = 0; i < n; ++i)
        if ((bits >> i) & 1U) m[i] = '1';
    return m;
}

// Whether some term with value c at output j holds m.
bool listed(const Function& fn, std::uint32_t j, char c, const std::string& m) {
    for (std::size_t t = 0; t < fn.inputRows.size(); ++t)
        if (fn.outputRows[t][j] == c && inCube(fn.inputRows[t], m)) return true;
    return false;
}

// The on- and off-set of a source, minterm by minterm, straight from the type
// rules: a listed set is its terms, the others the complement of the listed.
struct Truth {
    bool on, off;
};
Truth truthOf(const Function& src, std::uint32_t j, const std::string& m) {
    const bool untyped = !src.f && !src.d && !src.r;
    const bool f = src.f || untyped, d = src.d || untyped, r = src.r;
    const bool L1 = f && listed(src, j, '1', m), Ld = d && listed(src, j, '-', m), L0 = r && listed(src, j, '0', m);
    return {f ? L1 : !(L0 || Ld), r ? L0 : !(L1 || Ld)};
}

// The first output at which res is wrong, or -1; every wrong (output, minterm)
// is collected with its fault.
struct Brute {
    int firstOutput = -1;
    std::vector<std::pair<Fault, std::string>> faultsAtFirst;
};
Brute enumerate(const Function& src, const Function& res) {
    Brute b;
    for (std::uint32_t j = 0; j < src.nOutputs && b.firstOutput < 0; ++j) {
        for (std::uint32_t bits = 0; bits < (1U << src.nInputs); ++bits) {
            const std::string m = mintermOf(bits, src.nInputs);
            const Truth t = truthOf(src, j, m);
            const bool got = listed(res, j, '1', m);
            if (t.on && !got) b.faultsAtFirst.emplace_back(Fault::Uncovered, m);
            if (t.off && got) b.faultsAtFirst.emplace_back(Fault::MeetsOffSet, m);
        }
        if (!b.faultsAtFirst.empty()) b.firstOutput = static_cast<int>(j);
    }
    return b;
}

void expectAgrees(const Function& src, const Function& res, const std::string& what) {
    const Verdict v = Check(src, res);
    const Brute b = enumerate(src, res);
    if (b.firstOutput < 0) {
        EXPECT_EQ(v.fault, Fault::None) << what << v.text(src, res);
        return;
    }
    ASSERT_NE(v.fault, Fault::None) << what;
    EXPECT_EQ(static_cast<int>(v.output), b.firstOutput) << what;
    const auto found = std::find(b.faultsAtFirst.begin(), b.faultsAtFirst.end(), std::make_pair(v.fault, v.minterm));
    EXPECT_NE(found, b.faultsAtFirst.end()) << what << v.text(src, res);
}

// ---- random functions ----------------------------------------------------

class Random {
public:
    explicit Random(std::uint32_t seed) : gen(seed) {}
    std::uint32_t below(std::uint32_t k) { return std::uniform_int_distribution<std::uint32_t>(0, k - 1)(gen); }
    std::string row(std::uint32_t n, const char* alphabet, std::uint32_t size) {
        std::string s(n, ' ');
        for (auto& c : s) c = alphabet[below(size)];
        return s;
    }

private:
    std::mt19937 gen;
};

std::string describe(const Function& fn) {
    std::string s = ".type " + std::string(fn.f ? "f" : "") + (fn.d ? "d" : "") + (fn.r ? "r" : "") + "\n";
    for (std::size_t t = 0; t < fn.inputRows.size(); ++t) s += fn.inputRows[t] + " " + fn.outputRows[t] + "\n";
    return s;
}

Function randomSource(Random& rnd, std::uint32_t n, std::uint32_t m, int type) {
    Function fn;
    fn.nInputs = n;
    fn.nOutputs = m;
    // Type 0 has no letter and is read as fd: its rows use fd's values.
    fn.f = (type & 1) != 0 || type == 0;
    fn.d = (type & 2) != 0 || type == 0;
    fn.r = (type & 4) != 0;
    const std::uint32_t terms = rnd.below(9);
    for (std::uint32_t t = 0; t < terms; ++t) {
        fn.inputRows.push_back(rnd.row(n, "01--", 4));
        // As the reader stores them: a value the type does not list is '~'.
        std::string om = rnd.row(m, "01-~", 4);
        for (char& c : om)
            if ((c == '1' && !fn.f) || (c == '-' && !fn.d) || (c == '0' && !fn.r)) c = '~';
        fn.outputRows.push_back(om);
    }
    if (type == 0) fn.f = fn.d = false;
    return fn;
}

// A result that is correct wherever the source allows one: random cubes kept
// where they miss the off-set, then every on-set minterm still open as a
// minterm term. Its values other than '1' are noise that must not count.
Function correctResult(Random& rnd, const Function& src) {
    Function res;
    res.nInputs = src.nInputs;
    res.nOutputs = src.nOutputs;
    res.f = true;
    for (int k = 0; k < 4; ++k) {
        const std::string cube = rnd.row(src.nInputs, "01--", 4);
        std::string om(src.nOutputs, '0');
        for (std::uint32_t j = 0; j < src.nOutputs; ++j) {
            bool clean = true;
            for (std::uint32_t bits = 0; bits < (1U << src.nInputs) && clean; ++bits) {
                const std::string m = mintermOf(bits, src.nInputs);
                clean = !inCube(cube, m) || !truthOf(src, j, m).off;
            }
            om[j] = clean ? '1' : "0-~"[rnd.below(3)];
        }
        res.inputRows.push_back(cube);
        res.outputRows.push_back(om);
    }
    for (std::uint32_t bits = 0; bits < (1U << src.nInputs); ++bits) {
        const std::string m = mintermOf(bits, src.nInputs);
        std::string om(src.nOutputs, '~');
        bool needed = false;
        for (std::uint32_t j = 0; j < src.nOutputs; ++j) {
            if (truthOf(src, j, m).on && !listed(res, j, '1', m)) {
                om[j] = '1';
                needed = true;
            }
        }
        if (needed) {
            res.inputRows.push_back(m);
            res.outputRows.push_back(om);
        }
    }
    return res;
}

TEST(KaonVerifyTautology, AgreesWithEnumerationOnRandomCovers) {
    Random rnd(20240601);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::uint32_t n = 1 + rnd.below(7);
        CubeList cover(n);
        std::vector<std::string> rows;
        const std::uint32_t size = rnd.below(2 + (1U << n) / 2);
        for (std::uint32_t k = 0; k < size; ++k) {
            rows.push_back(rnd.row(n, "01---", 5));
            cover.add(rows.back());
        }
        const std::string space = rnd.below(3) == 0 ? std::string(n, '-') : rnd.row(n, "01--", 4);
        bool whole = true;
        for (std::uint32_t bits = 0; bits < (1U << n); ++bits) {
            const std::string m = mintermOf(bits, n);
            bool held = false;
            for (const auto& r : rows) held = held || inCube(r, m);
            whole = whole && (!inCube(space, m) || held);
        }
        Tautology taut(n);
        std::string cex;
        ASSERT_EQ(taut.covers(cover, space, &cex), whole) << "trial " << trial;
        if (!whole) {
            EXPECT_TRUE(inCube(space, cex)) << "trial " << trial;
            EXPECT_FALSE(cover.holds(cex)) << "trial " << trial;
        }
    }
}

// Literals only at a few inputs placed around the word boundaries, so that
// enumerating those inputs decides the answer for 130 inputs.
TEST(KaonVerifyTautology, AgreesWithEnumerationAcrossWords) {
    const std::vector<std::uint32_t> at = {0, 31, 63, 64, 65, 127, 129};
    const std::uint32_t n = 130;
    Random rnd(77);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<std::string> small;
        CubeList cover(n);
        const std::uint32_t size = rnd.below(40);
        for (std::uint32_t k = 0; k < size; ++k) {
            small.push_back(rnd.row(static_cast<std::uint32_t>(at.size()), "01--", 4));
            std::string wide(n, '-');
            for (std::size_t i = 0; i < at.size(); ++i) wide[at[i]] = small.back()[i];
            cover.add(wide);
        }
        bool whole = true;
        for (std::uint32_t bits = 0; bits < (1U << at.size()) && whole; ++bits) {
            const std::string m = mintermOf(bits, static_cast<std::uint32_t>(at.size()));
            bool held = false;
            for (const auto& r : small) held = held || inCube(r, m);
            whole = held;
        }
        Tautology taut(n);
        std::string cex;
        ASSERT_EQ(taut.isTautology(cover, &cex), whole) << "trial " << trial;
        if (!whole) {
            EXPECT_EQ(cex.size(), n);
            EXPECT_FALSE(cover.holds(cex)) << "trial " << trial;
        }
    }
}

// Every type (0 = none, counted as fd), correct results that use the
// don't-cares, and their broken variants: each verdict and each counterexample
// is held against enumeration.
TEST(KaonVerifyCheck, AgreesWithEnumerationForEveryType) {
    Random rnd(4242);
    for (int type = 0; type < 8; ++type) {
        int equivalent = 0, broken = 0;
        for (int trial = 0; trial < 300; ++trial) {
            const Function src = randomSource(rnd, 1 + rnd.below(5), 1 + rnd.below(3), type);
            const Function good = correctResult(rnd, src);
            const std::string what = "type " + std::to_string(type) + " trial " + std::to_string(trial) + "\n" +
                                     describe(src) + describe(good);
            expectAgrees(src, good, what);
            equivalent += Check(src, good).fault == Fault::None;
            if (good.inputRows.empty()) continue;
            const std::size_t t = rnd.below(static_cast<std::uint32_t>(good.inputRows.size()));
            Function dropped = good;
            dropped.inputRows.erase(dropped.inputRows.begin() + static_cast<std::ptrdiff_t>(t));
            dropped.outputRows.erase(dropped.outputRows.begin() + static_cast<std::ptrdiff_t>(t));
            expectAgrees(src, dropped, what + "dropped term " + std::to_string(t));
            Function widened = good;
            widened.inputRows[t][rnd.below(src.nInputs)] = '-';
            expectAgrees(src, widened, what + "widened term " + std::to_string(t));
            Function switched = good;
            switched.outputRows[t][rnd.below(src.nOutputs)] = '0';
            expectAgrees(src, switched, what + "switched term " + std::to_string(t));
            Function added = good;
            added.inputRows.push_back(rnd.row(src.nInputs, "01--", 4));
            added.outputRows.push_back(std::string(src.nOutputs, '1'));
            expectAgrees(src, added, what + "added term");
            broken += Check(src, dropped).fault != Fault::None;
        }
        // Both verdicts occur. Type d leaves no correct result (its on- and
        // off-set are both the complement of the dc-set); types listing f and
        // r often give sources whose on- and off-set meet.
        if (type != 2) {
            EXPECT_GT(equivalent, 100) << "type " << type;
            EXPECT_GT(broken, 10) << "type " << type;
        }
    }
}

// ---- hand-made results for each source type -------------------------------

// Two outputs over 3 inputs, one row per minterm with every value; the type
// line decides which values the reader keeps.
//   output 0: on 011 110 111, dc 010      output 1: on 000 001 100, dc 101
const std::string body =
    "000 01\n001 01\n010 -0\n011 10\n100 01\n101 0-\n110 10\n111 10\n.e\n";
const std::string header = ".i 3\n.o 2\n.ob y0 y1\n";

Verdict check(const std::string& type, const std::string& result) {
    PLA src = makePLA(header + (type.empty() ? "" : ".type " + type + "\n") + body);
    PLA res = makePLA(".i 3\n.o 2\n.type f\n" + result + ".e\n");
    const Function s = FunctionOf(src), r = FunctionOf(res);
    return Check(s, r);
}

struct Case {
    std::string name;
    std::string result;
};
const Case usesDC = {"uses the don't-cares", "-1- 10\n-0- 01\n"};
const Case exact = {"covers the on-set exactly", "11- 10\n-11 10\n-00 01\n00- 01\n"};
const Case dropped = {"dropped term", "-1- 10\n"};
const Case exactDropped = {"dropped term of the exact cover", "11- 10\n-11 10\n-00 01\n"};
const Case widened = {"term widened into the off-set", "--- 10\n-0- 01\n"};
const Case switchedOff = {"output switched off", "-1- 00\n-0- 01\n"};

TEST(KaonVerifyCheck, HandMadeResultsForEveryType) {
    struct Expect {
        std::string type;
        const Case* c;
        Fault fault;
        std::uint32_t output;
        std::vector<std::string> minterms;  // the counterexamples that are right
    };
    const std::vector<std::string> off0 = {"000", "001", "100", "101"};
    const std::vector<std::string> on1 = {"000", "001", "100"};
    const std::vector<Expect> table = {
        // Types that list two of the sets, or all three, keep the don't-cares.
        {"", &usesDC, Fault::None, 0, {}},
        {"fd", &usesDC, Fault::None, 0, {}},
        {"fr", &usesDC, Fault::None, 0, {}},
        {"dr", &usesDC, Fault::None, 0, {}},
        {"fdr", &usesDC, Fault::None, 0, {}},
        {"fd", &exact, Fault::None, 0, {}},
        {"fr", &exact, Fault::None, 0, {}},
        {"dr", &exact, Fault::None, 0, {}},
        {"fdr", &exact, Fault::None, 0, {}},
        {"", &dropped, Fault::Uncovered, 1, {"000"}},
        {"fd", &dropped, Fault::Uncovered, 1, {"000"}},
        {"fr", &dropped, Fault::Uncovered, 1, {"000"}},
        {"dr", &dropped, Fault::Uncovered, 1, on1},
        {"fdr", &dropped, Fault::Uncovered, 1, {"000"}},
        {"fd", &exactDropped, Fault::Uncovered, 1, {"001"}},
        {"dr", &exactDropped, Fault::Uncovered, 1, {"001"}},
        {"fd", &widened, Fault::MeetsOffSet, 0, off0},
        {"fr", &widened, Fault::MeetsOffSet, 0, {"000"}},
        {"dr", &widened, Fault::MeetsOffSet, 0, {"000"}},
        {"fdr", &widened, Fault::MeetsOffSet, 0, {"000"}},
        {"fd", &switchedOff, Fault::Uncovered, 0, {"011"}},
        {"fr", &switchedOff, Fault::Uncovered, 0, {"011"}},
        {"dr", &switchedOff, Fault::Uncovered, 0, {"011", "110", "111"}},
        {"fdr", &switchedOff, Fault::Uncovered, 0, {"011"}},
        // Type f: the dc rows say nothing, so their minterms are off-set.
        {"f", &exact, Fault::None, 0, {}},
        {"f", &usesDC, Fault::MeetsOffSet, 0, {"010"}},
        {"f", &exactDropped, Fault::Uncovered, 1, {"001"}},
        {"f", &widened, Fault::MeetsOffSet, 0, {"000", "001", "010", "100", "101"}},
        {"f", &switchedOff, Fault::Uncovered, 0, {"011"}},
        // Type r: the minterms not listed as off-set are on-set.
        {"r", &usesDC, Fault::None, 0, {}},
        {"r", &exact, Fault::Uncovered, 0, {"010"}},
        {"r", &dropped, Fault::Uncovered, 1, {"000", "001", "100", "101"}},
        {"r", &widened, Fault::MeetsOffSet, 0, {"000"}},
        {"r", &switchedOff, Fault::Uncovered, 0, {"010", "011", "110", "111"}},
        // Type d: on- and off-set are both the complement of the dc-set, so
        // no result is right.
        {"d", &usesDC, Fault::Uncovered, 0, off0},
        {"d", &exact, Fault::Uncovered, 0, off0},
        {"d", &widened, Fault::MeetsOffSet, 0, {"000", "001", "011", "100", "101", "110", "111"}},
    };
    for (const auto& e : table) {
        const Verdict v = check(e.type, e.c->result);
        const std::string what = "type '" + e.type + "', " + e.c->name;
        EXPECT_EQ(v.fault, e.fault) << what;
        if (e.fault == Fault::None) continue;
        EXPECT_EQ(v.output, e.output) << what;
        EXPECT_NE(std::find(e.minterms.begin(), e.minterms.end(), v.minterm), e.minterms.end())
            << what << ": " << v.minterm;
    }
}

// In fdr, a minterm that no row lists is in no set, so either answer is right.
TEST(KaonVerifyCheck, FdrLeavesUnlistedMintermsFree) {
    const Function src = FunctionOf(makePLA(".i 2\n.o 1\n.type fdr\n11 1\n00 0\n.e\n"));
    for (const char* cover : {"11 1\n", "1- 1\n", "-1 1\n", "-1 1\n1- 1\n"}) {
        const Function res = FunctionOf(makePLA(".i 2\n.o 1\n.type f\n" + std::string(cover) + ".e\n"));
        EXPECT_EQ(Check(src, res).fault, Fault::None) << cover;
    }
}

TEST(KaonVerifyCheck, VerdictTexts) {
    const Function src = FunctionOf(makePLA(header + body)), res = FunctionOf(makePLA(".i 3\n.o 2\n-1- 10\n.e\n"));
    EXPECT_EQ(Check(src, res).text(src, res), "NOT equivalent: output 1 (y1): on-set minterm 000 is not covered by the result");
    const Function wide = FunctionOf(makePLA(".i 3\n.o 2\n--- 10\n-0- 01\n.e\n"));
    EXPECT_EQ(Check(src, wide).text(src, wide), "NOT equivalent: output 0 (y0): the result covers off-set minterm 000");
    const Function other = FunctionOf(makePLA(".i 4\n.o 2\n---- 10\n.e\n"));
    EXPECT_EQ(Check(src, other).text(src, other),
              "NOT equivalent: RESULT has 4 inputs and 2 outputs, SOURCE has 3 inputs and 2 outputs");
    EXPECT_EQ(Check(src, src).text(src, src), "equivalent");
}

// ---- the command line -----------------------------------------------------

TEST(KaonVerifyCli, ExitStatuses) {
    TempDir dir;
    dir.write("src.pla", header + ".type fr\n" + body);
    dir.write("good.pla", ".i 3\n.o 2\n.p 2\n.type f\n-1- 10\n-0- 01\n.e\n");
    dir.write("bad.pla", ".i 3\n.o 2\n.type f\n-1- 10\n.e\n");
    dir.write("wide.pla", ".i 4\n.o 2\n.type f\n---- 10\n.e\n");
    dir.write("damaged.pla", ".i 3\n.o 2\n-1 10\n.e\n");
    struct Run {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const std::vector<Run> runs = {
        {{"src.pla", "good.pla"}, 0, "equivalent\n", ""},
        // The source itself, read as a type-f cover: its '0' rows drive nothing.
        {{"src.pla", "src.pla"}, 0, "equivalent\n", ""},
        {{"src.pla", "bad.pla"},
         1,
         "NOT equivalent: output 1 (y1): on-set minterm 000 is not covered by the result\n",
         ""},
        {{"src.pla", "wide.pla"},
         1,
         "NOT equivalent: RESULT has 4 inputs and 2 outputs, SOURCE has 3 inputs and 2 outputs\n",
         ""},
        {{"missing.pla", "good.pla"}, 2, "", "I/O Exception: Cannot open file: missing.pla\n"},
        {{"src.pla", "damaged.pla"},
         2,
         "",
         "I/O Exception: Bad or damaged PLA file: damaged.pla: line 3: the row has 2 input characters where .i gives "
         "3\n"},
        {{"src.pla"}, 2, "Syntax: kaon-verify source.pla result.pla\n", ""},
        {{"src.pla", "good.pla", "x.pla"}, 2, "Syntax: kaon-verify source.pla result.pla\n", ""},
    };
    for (const auto& r : runs) {
        const auto got = runProgram("kaon-verify", r.args, dir.path());
        const std::string what = r.args.empty() ? "" : r.args.back();
        EXPECT_EQ(got.status, r.status) << what;
        EXPECT_EQ(got.out, r.out) << what;
        EXPECT_EQ(got.err, r.err) << what;
    }
}

// A result whose type line lacks f still drives its outputs with '1': results
// are read as type-f covers, whatever they declare.
TEST(KaonVerifyCli, ResultIsReadAsTypeF) {
    TempDir dir;
    dir.write("src.pla", header + body);
    dir.write("res.pla", ".i 3\n.o 2\n.type r\n-1- 10\n-0- 01\n.e\n");
    dir.write("dc.pla", ".i 3\n.o 2\n.type fd\n-1- 1-\n-0- -1\n.e\n");
    EXPECT_EQ(runProgram("kaon-verify", {"src.pla", "res.pla"}, dir.path()).status, 0);
    const auto dc = runProgram("kaon-verify", {"src.pla", "dc.pla"}, dir.path());
    EXPECT_EQ(dc.status, 0) << dc.out;
}

// kaon -nomin writes the source back with its own type line. Read as a type-f
// cover that is the on-set itself for every type that lists the on-set; for
// r and dr it covers nothing.
TEST(KaonVerifyCli, EchoOfEverySourceType) {
    TempDir dir;
    for (const std::string type : {"", "f", "fd", "fr", "fdr", "r", "dr"}) {
        dir.write("src.pla", header + (type.empty() ? "" : ".type " + type + "\n") + body);
        ASSERT_EQ(runProgram("kaon", {"-nomin", "src.pla", "echo.pla"}, dir.path()).status, 0) << type;
        const auto got = runProgram("kaon-verify", {"src.pla", "echo.pla"}, dir.path());
        const bool listsOn = type.empty() || type.find('f') != std::string::npos;
        EXPECT_EQ(got.status, listsOn ? 0 : 1) << "type '" << type << "': " << got.out;
    }
}

}  // namespace
}  // namespace kaon::verify
