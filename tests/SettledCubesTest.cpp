#include "Kernel/SettledCubes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::cube;
using Answer = SettledCubes::Answer;

TEST(SettledCubes, KeepsAnswersPerCubeAndOutput) {
    SettledCubes settled(3, 2);
    const std::size_t a = settled.Find(cube("1-0"));
    EXPECT_EQ(settled.Of(a, 0), Answer::Unknown);
    settled.Record(a, 0, true);
    settled.Record(a, 1, false);
    const std::size_t b = settled.Find(cube("1-1"));
    EXPECT_NE(a, b);
    EXPECT_EQ(settled.Of(b, 0), Answer::Unknown);
    EXPECT_EQ(settled.Find(cube("1-0")), a);
    EXPECT_EQ(settled.Of(a, 0), Answer::Implicant);
    EXPECT_EQ(settled.Of(a, 1), Answer::NotImplicant);
    EXPECT_EQ(settled.size(), 2u);
}

// Against a map kept by hand, with inputs and outputs past one word and
// enough cubes to grow the table several times: '-' and a fixed literal are
// told apart, and equal cubes share their answers.
TEST(SettledCubes, BehavesAsAMapFromCubeAndOutput) {
    for (const std::uint32_t n : {4u, 37u}) {
        const std::uint32_t m = n + 3;
        std::mt19937 rng(n);
        SettledCubes settled(n, m);
        std::map<std::pair<std::string, std::uint32_t>, bool> model;
        std::map<std::string, std::size_t> entries;
        for (int step = 0; step < 3000; ++step) {
            std::string c(n, '-');
            // Few literals in the wide cubes, so that cubes repeat.
            for (char& ch : c)
                if (rng() % (n < 32 ? 2 : 16) == 0) ch = "01"[rng() % 2];
            const std::size_t entry = settled.Find(cube(c));
            const auto [at, made] = entries.try_emplace(c, entry);
            ASSERT_EQ(at->second, entry) << c;
            if (made) {
                ASSERT_EQ(entry + 1, entries.size());
            }
            const std::uint32_t i = static_cast<std::uint32_t>(rng() % m);
            const auto known = model.find({c, i});
            const Answer expected = known == model.end() ? Answer::Unknown
                                    : known->second      ? Answer::Implicant
                                                         : Answer::NotImplicant;
            ASSERT_EQ(settled.Of(entry, i), expected) << c << " output " << i;
            if (known == model.end()) {
                const bool implicant = rng() % 2 == 0;
                settled.Record(entry, i, implicant);
                model[{c, i}] = implicant;
            }
        }
        EXPECT_EQ(settled.size(), entries.size());
        EXPECT_GT(entries.size(), n < 32 ? 64u : 200u);  // the table grew
        EXPECT_LT(entries.size(), 2500u);
    }
}

}  // namespace
}  // namespace kaon
