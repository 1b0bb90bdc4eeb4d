#include "Covering/SubsetTable.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <vector>

namespace kaon {
namespace {

using Set = std::vector<bool>;

bool contains(const Set& a, const Set& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (b[i] && !a[i]) return false;
    }
    return true;
}

// The walk of the pool's dominance deletion, on a list: q from the first,
// r after q; r goes when q contains it (on equal sets unless q has fewer
// don't cares), else q goes when r contains it.
std::vector<std::uint8_t> walk(const std::vector<Set>& sets, const std::vector<int>& dc) {
    std::list<std::size_t> alive;
    for (std::size_t k = 0; k < sets.size(); ++k) alive.push_back(k);
    auto q = alive.begin();
    while (q != alive.end()) {
        bool qDeleted = false;
        for (auto r = std::next(q); r != alive.end();) {
            const bool a = contains(sets[*q], sets[*r]);
            const bool b = contains(sets[*r], sets[*q]);
            if ((b && !a) || (a && b && dc[*q] < dc[*r])) {
                q = alive.erase(q);
                qDeleted = true;
                break;
            }
            r = a ? alive.erase(r) : std::next(r);
        }
        if (!qDeleted) ++q;
    }
    std::vector<std::uint8_t> dead(sets.size(), 1);
    for (const std::size_t k : alive) dead[k] = 0;
    return dead;
}

// Both ways in: packed rows and element lists.
TEST(SubsetTable, MarksWhatThePairwiseWalkDeletes) {
    std::mt19937 gen(5);
    for (int trial = 0; trial < 1000; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::size_t n = gen() % 30 + 1;
        // Small universes give many contained and equal sets, large ones
        // spread sets over several words and take the gathering path.
        const std::size_t bits = trial % 2 ? gen() % 8 : gen() % 300;
        const auto percent = trial % 3 == 0 ? gen() % 4 : gen() % 60;
        std::vector<Set> sets(n, Set(bits));
        std::vector<int> dc(n);
        SubsetTable packed;
        SubsetTable listed;
        packed.reset(n, bits);
        listed.resetLists(bits);
        for (std::size_t s = 0; s < n; ++s) {
            dc[s] = static_cast<int>(gen() % 3);
            listed.beginSet();
            for (std::size_t e = 0; e < bits; ++e) {
                if (gen() % 100 < percent) {
                    sets[s][e] = true;
                    packed.add(s, e);
                    listed.addNext(static_cast<std::uint32_t>(e));
                }
            }
        }
        const auto keepFirst = [&](std::uint32_t q, std::uint32_t r) { return dc[q] >= dc[r]; };
        const std::vector<std::uint8_t> expected = walk(sets, dc);
        for (SubsetTable* table : {&packed, &listed}) {
            table->seal();
            std::vector<std::uint8_t> dead;
            table->markDominated(dead, keepFirst);
            EXPECT_EQ(dead, expected);
        }
    }
}

TEST(SubsetTable, AddWordsIgnoresBitsBeyondTheSize) {
    SubsetTable table;
    table.reset(2, 33);
    const std::uint32_t full[2] = {0xffffffffu, 0xffffffffu};
    table.addWords(0, full, 2, 0x1u);
    for (std::size_t e = 0; e < 33; ++e) table.add(1, e);
    table.seal();
    bool aHasB = false;
    bool bHasA = false;
    table.compare(0, 1, aHasB, bHasA);
    EXPECT_TRUE(aHasB);
    EXPECT_TRUE(bHasA);
}

}  // namespace
}  // namespace kaon
