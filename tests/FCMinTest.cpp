#include "Engine/FCMin.h"

#include <gtest/gtest.h>

#include "Kernel/Exceptions.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::rowsOf;
using test::makePLA;

std::vector<std::string> runFCMin(PLA& source, std::int32_t depthFactor) {
    PLA out(source.nInputs, source.nOutputs, ParsePLAType("f"));
    FC_Min(source, out, depthFactor).Run();
    return rowsOf(out);
}

struct GroupCase {
    const char* name;
    const char* source;
    std::int32_t depthFactor;
    std::vector<std::string> implicants;
};

class FCMinGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(FCMinGroups, AppendsTheExpectedImplicantsInOrder) {
    PLA source = makePLA(GetParam().source);
    EXPECT_EQ(runFCMin(source, GetParam().depthFactor), GetParam().implicants);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FCMinGroups,
    testing::Values(
        // One implicant per term, its own cube: '1' and '0' stay, '-' and '~'
        // become '~'; by decreasing count of '1' and '-' outputs, ties in
        // list order.
        GroupCase{"DepthZeroOneTermEach", ".i 3\n.o 3\n.type fdr\n000 100\n011 1-1\n1-1 011\n110 ~1-\n", 0,
                  {"011 1~1", "1-1 011", "110 ~1~", "000 100"}},
        // "10" starts the group, "11" is admitted, "1-" passes.
        GroupCase{"TwoTermsMerge", ".i 2\n.o 1\n.type fr\n10 1\n11 1\n00 0\n", 50, {"1- 1"}},
        // The '-' of the first member leaves output 1 open; the second
        // member keeps its '1' there and gets a group of its own.
        GroupCase{"DashOutputOpensTheGroup", ".i 2\n.o 2\n10 1-\n11 11\n", 50, {"1- 1~", "11 ~1"}},
        GroupCase{"NoTermDrivesAnOutput", ".i 2\n.o 2\n.type fr\n00 00\n1- 0~\n", 50, {}},
        // The group of both terms gives "--", which meets the off-set: it is
        // thinned to its first member, and the second gets its own group.
        GroupCase{"FailedGroupIsThinned", ".i 2\n.o 1\n.type fr\n00 1\n11 1\n01 0\n10 0\n", 50, {"00 1", "11 1"}},
        // All four join in list order; thinning keeps 000 and 001 and skips
        // the two that would make the cube meet the off-set, which then
        // merge at once in the next group.
        GroupCase{"ThinningKeepsWhatStillPasses", ".i 3\n.o 1\n.type fr\n000 1\n110 1\n001 1\n111 1\n01- 0\n10- 0\n",
                  50, {"00- 1", "11- 1"}},
        // The group 00, 01, 10 fails on output 0. Thinned, it keeps 01, whose
        // '0' turns output 1 of the group off, and leaves 10 out; 00 keeps
        // its '1' at output 1 for a group of its own.
        GroupCase{"ThinnedGroupTakesTheOutputsOfTheKeptMembers", ".i 2\n.o 2\n.type fr\n00 11\n01 10\n10 10\n11 0~\n",
                  50, {"0- 10", "00 ~1", "10 10"}}),
    [](const testing::TestParamInfo<GroupCase>& p) { return p.param.name; });

TEST(FCMin, ATermThatMeetsTheOffSetOfItsOwnOutputStopsTheRun) {
    for (const std::int32_t depthFactor : {0, 50}) {
        PLA source = makePLA(".i 2\n.o 2\n.type fr\n11 01\n0- 10\n1- 00\n");
        try {
            runFCMin(source, depthFactor);
            FAIL() << "no exception";
        } catch (const KaonException& e) {
            EXPECT_EQ(e.getMessage(), "KAON Exception: FC_Min: on-set and off-set are not orthogonal");
        }
    }
}

TEST(FCMin, EveryRunStartsAfreshFromTheSource) {
    PLA source = makePLA(test::randomPLAText(6, 3, 20, "fd", 11));
    PLA out(source.nInputs, source.nOutputs, ParsePLAType("f"));
    FC_Min generator(source, out, 50);
    generator.Run();
    const std::vector<std::string> once = rowsOf(out);
    generator.Run();
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(rowsOf(out), twice);
    EXPECT_FALSE(once.empty());
}

// The groups as the rules read, char by char, with the implicant test by
// enumeration: the first attempt as specified, a failed group thinned in
// admission order. The generator must give the same rows.
std::vector<std::string> referenceRows(const PLA& source, const std::vector<test::OutputTruth>& truth,
                                       std::int32_t depthFactor) {
    struct Row {
        std::string im, om;
    };
    const std::uint32_t outputs = source.nOutputs;
    std::vector<Row> work;
    for (const Term& t : source.Terms())
        if (t.omString().find('1') != std::string::npos) work.push_back({t.im(), t.omString()});
    const auto passes = [&](const std::string& im, const std::string& shared) {
        for (std::uint32_t k = 0; k < outputs; ++k)
            if (shared[k] == '1' && !test::isImplicantByTruth(im, truth[k])) return false;
        return true;
    };
    const auto admit = [&](std::string& shared, std::uint32_t& need, const std::string& om) {
        for (std::uint32_t k = 0; k < outputs; ++k) {
            if ((om[k] == '0' || om[k] == '~') && shared[k] == '1') {
                shared[k] = '0';
                --need;
            }
            if (om[k] == '-' || om[k] == '~') shared[k] = '~';
        }
    };
    const auto widen = [](std::string& im, const std::string& other) {
        for (std::size_t p = 0; p < im.size(); ++p)
            if (im[p] != other[p]) im[p] = '-';
    };
    std::vector<std::string> rows;
    while (!work.empty()) {
        std::vector<std::size_t> group;
        std::string shared(outputs, '1');
        std::uint32_t need = outputs;
        for (;;) {
            std::size_t chosen = work.size();
            std::uint32_t best = 0;
            for (std::size_t i = 0; i < work.size(); ++i) {
                if (std::find(group.begin(), group.end(), i) != group.end()) continue;
                std::uint32_t m = outputs;
                bool drives = false;
                for (std::uint32_t k = 0; k < outputs; ++k) {
                    const char c = work[i].om[k];
                    if (shared[k] == '0' || c == '0' || c == '~')
                        --m;
                    else if (shared[k] == '1' && c == '1')
                        drives = true;
                }
                const auto n = static_cast<std::uint32_t>(group.size());
                if (drives && (n + 1) * m >= n * need && (chosen == work.size() || m > best)) {
                    chosen = i;
                    best = m;
                }
            }
            if (chosen == work.size()) break;
            group.push_back(chosen);
            admit(shared, need, work[chosen].om);
            if (depthFactor == 0) break;
        }
        std::string im = work[group[0]].im;
        for (const std::size_t g : group) widen(im, work[g].im);
        if (!passes(im, shared)) {
            std::vector<std::size_t> kept{group[0]};
            im = work[group[0]].im;
            shared.assign(outputs, '1');
            need = outputs;
            admit(shared, need, work[group[0]].om);
            for (std::size_t j = 1; j < group.size(); ++j) {
                std::string wider = im;
                std::string trial = shared;
                std::uint32_t trialNeed = need;
                widen(wider, work[group[j]].im);
                admit(trial, trialNeed, work[group[j]].om);
                if (passes(wider, trial)) {
                    kept.push_back(group[j]);
                    im = wider;
                    shared = trial;
                    need = trialNeed;
                }
            }
            group = kept;
        }
        rows.push_back(im + " " + shared);
        for (const std::size_t g : group)
            for (std::uint32_t k = 0; k < outputs; ++k)
                if (shared[k] == '1') work[g].om[k] = '~';
        std::erase_if(work, [](const Row& r) { return r.om.find('1') == std::string::npos; });
    }
    return rows;
}

std::string randomSource(std::uint32_t seed, const std::string& type) {
    const std::uint32_t nInputs = 2 + seed % 7;
    const std::uint32_t nOutputs = 1 + (seed / 3) % 5;
    return test::randomPLAText(nInputs, nOutputs, 4 + seed % 37, type, seed);
}

// For every type that lists the on-set, the generator's rows equal the
// reference's, so the word-wise scoring and its shortcuts choose as the rules do.
TEST(FCMin, GroupsAreFormedAsTheRulesRead) {
    for (const char* type : {"f", "fd", "fr", "fdr"}) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            for (const std::int32_t depthFactor : {0, 50}) {
                const std::string text = randomSource(seed, type);
                SCOPED_TRACE(text);
                PLA source = makePLA(text);
                const auto truth = test::truthOf(source);
                EXPECT_EQ(runFCMin(source, depthFactor), referenceRows(source, truth, depthFactor));
            }
        }
    }
}

// For every type: each appended term is an implicant of every output where
// it has '1', and for every output the terms with '1' there cover its on-set,
// as enumeration over the minterms says.
TEST(FCMin, AppendsImplicantsThatCoverEveryOnSet) {
    for (const char* type : {"f", "fd", "fr", "fdr", "r", "dr"}) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            for (const std::int32_t depthFactor : {0, 50}) {
                const std::string text = randomSource(seed, type);
                SCOPED_TRACE(text + " DF " + std::to_string(depthFactor));
                PLA source = makePLA(text);
                const auto truth = test::truthOf(source);
                PLA out(source.nInputs, source.nOutputs, ParsePLAType("f"));
                FC_Min(source, out, depthFactor).Run();
                for (std::uint32_t k = 0; k < source.nOutputs; ++k) {
                    for (const Term& t : out.Terms()) {
                        if (t.om(k) == '1') {
                            EXPECT_TRUE(test::isImplicantByTruth(t.im(), truth[k])) << t.im();
                        }
                    }
                    for (std::uint32_t m = 0; m < truth[k].on.size(); ++m) {
                        if (!truth[k].on[m]) continue;
                        bool covered = false;
                        for (const Term& t : out.Terms()) covered = covered || (t.om(k) == '1' && test::cubeHasMinterm(t.im(), m));
                        EXPECT_TRUE(covered) << "output " << k << " minterm " << m;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kaon
