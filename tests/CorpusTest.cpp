// Every file of the benchmark corpus against the reader and writer: the
// accepted ones read with the sizes that INDEX.tsv lists and survive a
// write/read round trip, the rejected ones fail cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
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

TEST(Corpus, IndexListsEveryFile) {
    const auto entries = readIndex();
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
        const auto path = dataDir / (e.readerOk ? "corpus" : "rejected") / e.file;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }
}

TEST(Corpus, AcceptedFilesReadAndRoundTrip) {
    for (const auto& e : readIndex()) {
        if (!e.readerOk) continue;
        SCOPED_TRACE(e.file);
        PLA pla;
        ASSERT_NO_THROW(ReadPLA((dataDir / "corpus" / e.file).string(), pla));
        EXPECT_EQ(pla.nInputs, e.inputs);
        EXPECT_EQ(pla.nOutputs, e.outputs);
        EXPECT_EQ(pla.type.toString(), e.type == "none" ? "fd" : e.type);
        EXPECT_EQ(pla.size(), e.terms);

        std::stringstream text;
        WritePLA(text, pla);
        PLA back;
        ASSERT_NO_THROW(ReadPLA(text, "round trip", back));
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

TEST(Corpus, RejectedFilesAreBad) {
    for (const auto& e : readIndex()) {
        if (e.readerOk) continue;
        const std::string path = (dataDir / "rejected" / e.file).string();
        PLA pla;
        try {
            ReadPLA(path, pla);
            ADD_FAILURE() << path << " was accepted";
        } catch (const IOException& x) {
            EXPECT_EQ(x.getMessage(), "I/O Exception: Bad or damaged PLA file: " + path);
        }
    }
}

}  // namespace
}  // namespace kaon
