#include "Covering/SubsetTable.h"

#include <bit>

namespace kaon {

void SubsetTable::reset(std::size_t n, std::size_t bits) {
    wordsPerSet = (bits + 63) / 64;
    data.assign(n * wordsPerSet, 0);
    extent.assign(n, Extent{0, 0, 0, 0});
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
    for (std::size_t s = 0; s < extent.size(); ++s) {
        const std::uint64_t* row = data.data() + s * wordsPerSet;
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::uint32_t pop = 0;
        std::uint64_t signature = 0;
        for (std::size_t w = 0; w < wordsPerSet; ++w) {
            if (row[w] == 0) continue;
            if (pop == 0) lo = static_cast<std::uint32_t>(w);
            hi = static_cast<std::uint32_t>(w + 1);
            pop += static_cast<std::uint32_t>(std::popcount(row[w]));
            signature |= row[w];
        }
        extent[s] = Extent{signature, lo, hi, pop};
    }
}

}  // namespace kaon
