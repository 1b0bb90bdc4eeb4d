// The pool and the result of kaon with a fixed seed, byte for byte, on a few
// corpus functions and option sets. The files under tests/data/pinned were
// written by kaon before its implicant tests, clean-up and linking were made
// faster; any change to what the engine computes shows up here first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/TestSupport.h"

using namespace kaon::test;

namespace {

struct OptionSet {
    const char* folder;  // below tests/data/pinned/FILE/
    std::vector<std::string> args;
};

const std::vector<std::string> pinnedFiles = {
    "espresso_examples/dc1", "espresso_examples/wim", "espresso_examples/luc", "espresso_examples/b4",
    "espresso_tlex/con1",    "espresso_tlex/misex1",  "espresso_tlex/squar5",  "espresso_tlex/e64",
    "espresso_tlex/bw",      "iwls93/5xp1",
};

const std::vector<OptionSet> pinnedSets = {
    {"default", {}},       {"IE_0", {"-IE", "0"}}, {"IE_2", {"-IE", "2"}},
    {"IR_0", {"-IR", "0"}}, {"IR_2", {"-IR", "2"}}, {"CDFC_50", {"-CDFC", "50"}},
};

}  // namespace

TEST(PinnedResults, PoolAndResultAreUnchanged) {
    const std::string data = KAON_TEST_DATA_DIR;
    for (const std::string& file : pinnedFiles) {
        for (const OptionSet& set : pinnedSets) {
            SCOPED_TRACE(file + " " + set.folder);
            TempDir dir;
            std::vector<std::string> args = {"-seed", "1"};
            args.insert(args.end(), set.args.begin(), set.args.end());
            args.push_back(data + "/corpus/" + file + ".pla");
            args.push_back("result.pla");
            const CommandResult r = runProgram("kaon", args, dir.path());
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string pinned = data + "/pinned/" + file + "/" + set.folder;
            EXPECT_EQ(readFile(dir.path() / "implpool.pla"), readFile(pinned + "/implpool.pla"));
            EXPECT_EQ(readFile(dir.path() / "result.pla"), readFile(pinned + "/result.pla"));
        }
    }
}
