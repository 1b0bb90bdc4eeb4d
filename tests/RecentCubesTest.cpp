/*
 * Checks a small list of cubes kept in order of use, first on a hand-traced case and then against
 * a vector of strings driven by the same random steps. A lookup that succeeds also reorders the
 * list, so the order of calls matters and the model has to repeat each move.
 */
#include "Kernel/RecentCubes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Support/TestSupport.h"

namespace kaon {
namespace {

using test::cube;

TEST(RecentCubes, FindsAContainingCubeAndMovesItToTheFront) {
    RecentCubes held(3);
    EXPECT_FALSE(held.FindContaining(cube("110")));
    EXPECT_FALSE(held.FrontContains(cube("110")));
    held.Add(cube("1--"));
    held.Add(cube("-0-"));
    EXPECT_TRUE(held.FrontContains(cube("101")));
    EXPECT_FALSE(held.FrontContains(cube("110")));
    // The front cube -0- does not contain 110, but 1-- behind it does and moves up, so 11- is then
    // found at the front.
    EXPECT_TRUE(held.FindContaining(cube("110")));
    EXPECT_TRUE(held.FrontContains(cube("11-")));
    EXPECT_FALSE(held.FindContaining(cube("011")));
    EXPECT_EQ(held.size(), 2u);
}

// Against a list kept by hand: the capacity drops the least recently used,
// a found cube goes to the front, and a cube is found exactly when a held
// one contains it (inputs past one word included).
TEST(RecentCubes, BehavesAsAMostRecentlyUsedList) {
    for (const std::uint32_t n : {5u, 37u}) {
        std::mt19937 rng(n);
        const auto randomCube = [&](std::uint32_t dashPercent) {
            std::string s(n, '-');
            for (char& c : s)
                if (rng() % 100 >= dashPercent) c = rng() % 2 ? '1' : '0';
            return s;
        };
        const auto contains = [](const std::string& a, const std::string& b) {
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i] != '-' && a[i] != b[i]) return false;
            return true;
        };
        RecentCubes held(4);
        std::vector<std::string> model;
        for (int step = 0; step < 400; ++step) {
            if (rng() % 3 == 0) {
                // Held cubes are mostly dashes and probes mostly literals, so hits and misses both
                // occur: a held cube contains a probe about one time in four at 5 inputs and one
                // in eight at 37.
                const std::string c = randomCube(n < 32 ? 60 : 90);
                held.Add(cube(c));
                model.insert(model.begin(), c);
                if (model.size() > 4) model.pop_back();
                continue;
            }
            const std::string probe = randomCube(n < 32 ? 20 : 10);
            // Searches from the front, so of several containing cubes the most recently used one
            // wins.
            const auto it = std::find_if(model.begin(), model.end(), [&](const std::string& h) { return contains(h, probe); });
            ASSERT_EQ(held.FindContaining(cube(probe)), it != model.end()) << probe;
            // Moves the hit to the front and keeps the others in order: a hit on c turns a b c d
            // into c a b d.
            if (it != model.end()) std::rotate(model.begin(), it, it + 1);
            ASSERT_EQ(held.FrontContains(cube(probe)), !model.empty() && contains(model.front(), probe));
            ASSERT_EQ(held.size(), model.size());
        }
    }
}

}  // namespace
}  // namespace kaon
