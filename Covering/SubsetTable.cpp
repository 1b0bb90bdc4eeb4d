#include "Covering/SubsetTable.h"

#include <algorithm>
#include <bit>

namespace kaon {

void SubsetTable::reset(std::size_t n, std::size_t bits) {
    wordsPerSet = (bits + 63) / 64;
    data.assign(n * wordsPerSet, 0);
    first.assign(n, 0);
    last.assign(n, 0);
    population.assign(n, 0);
}

void SubsetTable::addWords(std::size_t set, const std::uint32_t* words, std::size_t count,
                           std::uint32_t lastMask) {
    std::uint64_t* row = data.data() + set * wordsPerSet;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t word = k + 1 == count ? words[k] & lastMask : words[k];
        row[k / 2] |= static_cast<std::uint64_t>(word) << (32 * (k % 2));
    }
}

void SubsetTable::seal() {
    for (std::size_t s = 0; s < first.size(); ++s) {
        const std::uint64_t* row = data.data() + s * wordsPerSet;
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::uint32_t pop = 0;
        for (std::size_t w = 0; w < wordsPerSet; ++w) {
            if (row[w] == 0) continue;
            if (pop == 0) lo = static_cast<std::uint32_t>(w);
            hi = static_cast<std::uint32_t>(w + 1);
            pop += static_cast<std::uint32_t>(std::popcount(row[w]));
        }
        first[s] = lo;
        last[s] = hi;
        population[s] = pop;
    }
}

void SubsetTable::compare(std::size_t a, std::size_t b, bool& aHasB, bool& bHasA) const {
    // A subset lies within the word range of its superset and is not larger.
    aHasB = population[b] == 0 ||
            (population[b] <= population[a] && first[a] <= first[b] && last[b] <= last[a]);
    bHasA = population[a] == 0 ||
            (population[a] <= population[b] && first[b] <= first[a] && last[a] <= last[b]);
    // Outside the common range at most one row has bits, and the flags above
    // already account for them.
    const std::uint32_t lo = std::max(first[a], first[b]);
    const std::uint32_t hi = std::min(last[a], last[b]);
    const std::uint64_t* ra = data.data() + a * wordsPerSet;
    const std::uint64_t* rb = data.data() + b * wordsPerSet;
    for (std::uint32_t w = lo; w < hi && (aHasB || bHasA); ++w) {
        if (rb[w] & ~ra[w]) aHasB = false;
        if (ra[w] & ~rb[w]) bHasA = false;
    }
}

}  // namespace kaon
