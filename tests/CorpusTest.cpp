// Every file of the benchmark corpus against the reader and writer: each
// reads with the sizes that INDEX.tsv lists and survives a write/read round
// trip, whatever form its rows take (see the features column).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
#include "Kernel/TextOut.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

struct IndexEntry {
    std::string file;  // path below the suite folders, e.g. "iwls93/apex5.pla"
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::size_t terms = 0;
    std::string type;  // "none" for the default fd
    bool readerOk = false;
};

const std::filesystem::path dataDir = KAON_TEST_DATA_DIR;

std::vector<IndexEntry> readIndex() {
    std::vector<IndexEntry> entries;
    for (const auto& f : test::corpusIndexRows()) {
        if (f.size() < 7) continue;
        entries.push_back({f[0], static_cast<std::uint32_t>(std::stoul(f[2])),
                           static_cast<std::uint32_t>(std::stoul(f[3])), std::stoul(f[4]), f[5], f[6] == "yes"});
    }
    return entries;
}

TEST(Corpus, IndexListsEveryFileAndNoOther) {
    const auto entries = readIndex();
    ASSERT_FALSE(entries.empty());
    std::vector<std::string> listed, present;
    for (const auto& e : entries) {
        EXPECT_TRUE(e.readerOk) << e.file;
        listed.push_back(e.file);
    }
    for (const auto& f : std::filesystem::recursive_directory_iterator(dataDir / "corpus"))
        if (f.path().extension() == ".pla")
            present.push_back(std::filesystem::relative(f.path(), dataDir / "corpus").generic_string());
    std::sort(listed.begin(), listed.end());
    std::sort(present.begin(), present.end());
    EXPECT_EQ(listed, present);
}

TEST(Corpus, EveryFileReadsAndRoundTrips) {
    for (const auto& e : readIndex()) {
        SCOPED_TRACE(e.file);
        PLA pla;
        ASSERT_NO_THROW(ReadPLA((dataDir / "corpus" / e.file).string(), pla));
        EXPECT_EQ(pla.nInputs, e.inputs);
        EXPECT_EQ(pla.nOutputs, e.outputs);
        EXPECT_EQ(pla.type.toString(), e.type == "none" ? "fd" : e.type);
        EXPECT_EQ(pla.size(), e.terms);

        std::string text;
        TextOut out(text);
        WritePLA(out, pla);
        PLA back;
        ASSERT_NO_THROW(ReadPLA(TextSource(text), "round trip", back));
        EXPECT_EQ(back.nInputs, pla.nInputs);
        EXPECT_EQ(back.nOutputs, pla.nOutputs);
        EXPECT_EQ(back.type, pla.type);
        EXPECT_EQ(back.inputNames, pla.inputNames);
        EXPECT_EQ(back.outputNames, pla.outputNames);
        ASSERT_EQ(back.size(), pla.size());
        // Read terms hold only values their type declares, so nothing turns into '~'.
        auto b = back.Terms().begin();
        for (const Term& t : pla.Terms()) {
            EXPECT_EQ(b->im(), t.im());
            EXPECT_EQ(b->omString(), t.omString());
            ++b;
        }
    }
}

}  // namespace
}  // namespace kaon
