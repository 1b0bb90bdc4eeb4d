/*
 * Builds and reads sets kept either as packed 64-bit rows or as ascending element lists. A table
 * is started by one of the two resets, filled, then sealed once, since sealing adds to counts that
 * only a reset clears. Sealing derives the extents and the element-to-sets index that the
 * dominance passes rely on.
 */
#include "Covering/SubsetTable.h"

#include <bit>

namespace kaon {

void SubsetTable::reset(std::size_t n, std::size_t bits) {
    asLists = false;
    listStart.clear();
    listElements.clear();
    wordsPerSet = (bits + 63) / 64;
    data.assign(n * wordsPerSet, 0);
    extent.assign(n, Extent{0, 0, 0, 0});
    // The extra entry lets seal count element x at x + 1 and then turn the counts into start
    // offsets.
    holderStart.assign(bits + 1, 0);
}

void SubsetTable::addWords(std::size_t set, const std::uint32_t* words, std::size_t count,
                           std::uint32_t lastMask) {
    std::uint64_t* row = data.data() + set * wordsPerSet;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t word = k + 1 == count ? words[k] & lastMask : words[k];
        // Even words fill the low half and odd words the high half: k = 3 lands in row[1] shifted
        // by 32, elements 96 to 127.
        row[k / 2] |= static_cast<std::uint64_t>(word) << (32 * (k % 2));
    }
}

void SubsetTable::resetLists(std::size_t bits) {
    asLists = true;
    listStart.clear();
    listElements.clear();
    holderStart.assign(bits + 1, 0);
}

void SubsetTable::closeLists() {
    // This end marker gives the last set an upper bound, so there is one set fewer than entries.
    listStart.push_back(static_cast<std::uint32_t>(listElements.size()));
    extent.assign(listStart.size() - 1, Extent{0, 0, 0, 0});
}

void SubsetTable::seal() {
    if (asLists) closeLists();
    const auto n = static_cast<std::uint32_t>(extent.size());
    for (std::uint32_t s = 0; s < n; ++s) {
        Extent e{0, 0, 0, 0};
        if (asLists) {
            for (std::uint32_t k = listStart[s]; k < listStart[s + 1]; ++k) {
                // Elements 3 and 67 share bit 3, so a signature can rule out containment but not
                // prove it.
                e.signature |= std::uint64_t{1} << (listElements[k] % 64);
            }
            e.population = listStart[s + 1] - listStart[s];
            if (e.population != 0) {
                // Ascending order makes the end elements enough: 5 and 130 give first 0 and last
                // 3.
                e.first = listElements[listStart[s]] / 64;
                e.last = listElements[listStart[s + 1] - 1] / 64 + 1;
            }
        } else {
            const std::uint64_t* row = data.data() + s * wordsPerSet;
            for (std::size_t w = 0; w < wordsPerSet; ++w) {
                if (row[w] == 0) continue;
                if (e.population == 0) e.first = static_cast<std::uint32_t>(w);
                e.last = static_cast<std::uint32_t>(w + 1);
                e.population += static_cast<std::uint32_t>(std::popcount(row[w]));
                e.signature |= row[w];
            }
        }
        // Stored before the walk below, which takes a packed row's word range from it.
        extent[s] = e;
        forEachElement(s, [&](std::uint32_t x) { ++holderStart[x + 1]; });
    }
    // Counts 2, 0, 1 stand as 0, 2, 0, 1 and become 0, 2, 2, 3.
    for (std::size_t x = 1; x < holderStart.size(); ++x) holderStart[x] += holderStart[x - 1];
    holders.resize(holderStart.back());
    // Separate write cursors leave holderStart intact.
    std::vector<std::uint32_t> fill(holderStart.begin(), holderStart.end() - 1);
    for (std::uint32_t s = 0; s < n; ++s) forEachElement(s, [&](std::uint32_t x) { holders[fill[x]++] = s; });
}

std::size_t SubsetTable::first(std::size_t set) const noexcept {
    if (asLists) return listElements[listStart[set]];
    const std::uint64_t* row = data.data() + set * wordsPerSet;
    const std::uint32_t w = extent[set].first;
    return std::size_t{w} * 64 + static_cast<std::size_t>(std::countr_zero(row[w]));
}

void SubsetTable::compareLists(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const {
    const std::uint32_t* x = listElements.data() + listStart[a];
    const std::uint32_t* const xEnd = listElements.data() + listStart[a + 1];
    const std::uint32_t* y = listElements.data() + listStart[b];
    const std::uint32_t* const yEnd = listElements.data() + listStart[b + 1];
    // One merge of the two lists: an element of only one list rules out
    // that list in the other.
    while (x != xEnd && y != yEnd && (aHasB || bHasA)) {
        if (*x == *y) {
            ++x;
            ++y;
        } else if (*x < *y) {
            bHasA = false;
            ++x;
        } else {
            aHasB = false;
            ++y;
        }
    }
    // Leftover elements exceed everything in the exhausted list, so the other set lacks them.
    if (x != xEnd) bHasA = false;
    if (y != yEnd) aHasB = false;
}

}  // namespace kaon
