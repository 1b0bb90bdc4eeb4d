// Every accepted file of the benchmark corpus written as VHDL and judged by
// GHDL: each file analyses in VHDL-93 and VHDL-2008, and the functions of up
// to 12 inputs simulate to their on-set and off-set at every input combination.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Kernel/PLAFile.h"
#include "Kernel/VHDL.h"
#include "Support/Ghdl.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

const std::filesystem::path corpusDir = std::filesystem::path(KAON_TEST_DATA_DIR) / "corpus";

TEST(VHDLCorpus, EveryAcceptedFileAnalyses) {
    KAON_REQUIRE_GHDL();
    const auto files = test::acceptedCorpusFiles();
    ASSERT_FALSE(files.empty());
    // One directory and one GHDL call per suite and revision: entity names
    // (the file names) differ within a suite.
    std::map<std::string, std::vector<std::filesystem::path>> written;
    const test::TempDir dir;
    std::size_t named = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        PLA pla;
        ReadPLA((corpusDir / file).string(), pla);
        if (!pla.inputNames.empty() || !pla.outputNames.empty()) ++named;
        const std::filesystem::path relative(file);
        const auto suiteDir = dir.path() / relative.parent_path();
        std::filesystem::create_directories(suiteDir);
        const auto vhdl = suiteDir / relative.filename().replace_extension(".vhd");
        WriteVHDL(vhdl.string(), pla);
        written[relative.parent_path().string()].push_back(vhdl);
    }
    EXPECT_GT(named, 0u);
    for (const auto& [suite, paths] : written) {
        for (const char* std : {"93", "08"}) {
            const auto r = test::ghdlAnalyse(paths, std);
            EXPECT_TRUE(r.ok) << suite << " --std=" << std << "\n" << r.log;
        }
    }
}

TEST(VHDLCorpus, SmallFunctionsSimulateToTheirOnAndOffSets) {
    KAON_REQUIRE_GHDL();
    std::size_t simulated = 0;
    for (const auto& file : test::acceptedCorpusFiles()) {
        SCOPED_TRACE(file);
        PLA pla;
        ReadPLA((corpusDir / file).string(), pla);
        if (pla.nInputs > 12) continue;
        const auto table = test::truthTable(pla);
        bool consistent = true;
        for (const auto& row : table) consistent = consistent && row.find('!') == std::string::npos;
        ASSERT_TRUE(consistent) << "the on-set meets the off-set";
        const test::TempDir dir;
        const auto vhdl = dir.path() / std::filesystem::path(file).filename().replace_extension(".vhd");
        WriteVHDL(vhdl.string(), pla);
        const auto r = test::ghdlSimulate(vhdl, pla.nInputs, pla.nOutputs, table);
        EXPECT_TRUE(r.ok) << r.log;
        ++simulated;
    }
    EXPECT_GT(simulated, 0u);
}

}  // namespace
}  // namespace kaon
