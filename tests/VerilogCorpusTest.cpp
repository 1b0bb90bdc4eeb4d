// The benchmark corpus as Verilog: the functions of up to 12 inputs minimised
// by kaon into a .v file that Yosys reads and that simulates in Icarus Verilog
// to their on-set and off-set at every input combination. (Icarus Verilog
// takes minutes on the largest unminimised files.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Kernel/PLAFile.h"
#include "Support/FunctionTruth.h"
#include "Support/TestSupport.h"
#include "Support/VerilogTools.h"

namespace kaon {
namespace {

const std::filesystem::path corpusDir = std::filesystem::path(KAON_TEST_DATA_DIR) / "corpus";

TEST(VerilogCorpus, SmallFunctionsMinimisedByKaonSimulateToTheirOnAndOffSets) {
    KAON_REQUIRE_IVERILOG();
    KAON_REQUIRE_YOSYS();
    std::size_t simulated = 0;
    for (const auto& file : test::acceptedCorpusFiles()) {
        SCOPED_TRACE(file);
        PLA pla;
        ReadPLA((corpusDir / file).string(), pla);
        if (pla.nInputs > 12 || pla.nInputs == 0 || pla.nOutputs == 0) continue;
        const auto truth = test::truthOf(pla);
        const test::TempDir dir;
        // Either case of the extension makes Verilog.
        const std::string name =
            std::filesystem::path(file).stem().string() + (simulated % 2 ? ".V" : ".v");
        const auto run = test::runProgram("kaon", {(corpusDir / file).string(), name}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const auto yosys = test::yosysAnalyse({dir.path() / name}, false);
        EXPECT_TRUE(yosys.ok) << yosys.log;
        const auto r = test::iverilogSimulate(dir.path() / name, pla.nInputs, pla.nOutputs, truth);
        EXPECT_TRUE(r.ok) << r.log;
        ++simulated;
    }
    EXPECT_GT(simulated, 0u);
}

}  // namespace
}  // namespace kaon
