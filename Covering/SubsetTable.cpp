#include "Covering/SubsetTable.h"

#include <bit>

namespace kaon {

namespace {

// Calls f(e) for every element e of a packed row, between words lo and hi.
template <typename F>
void forEachElement(const std::uint64_t* row, std::uint32_t lo, std::uint32_t hi, F f) {
    for (std::uint32_t w = lo; w < hi; ++w) {
        for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
            f(w * 64u + static_cast<std::uint32_t>(std::countr_zero(bits)));
        }
    }
}

}  // namespace

void SubsetTable::reset(std::size_t n, std::size_t bits) {
    wordsPerSet = (bits + 63) / 64;
    data.assign(n * wordsPerSet, 0);
    extent.assign(n, Extent{0, 0, 0, 0});
    holderStart.assign(bits + 1, 0);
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
    const auto n = static_cast<std::uint32_t>(extent.size());
    for (std::uint32_t s = 0; s < n; ++s) {
        const std::uint64_t* row = data.data() + s * wordsPerSet;
        Extent e{0, 0, 0, 0};
        for (std::size_t w = 0; w < wordsPerSet; ++w) {
            if (row[w] == 0) continue;
            if (e.population == 0) e.first = static_cast<std::uint32_t>(w);
            e.last = static_cast<std::uint32_t>(w + 1);
            e.population += static_cast<std::uint32_t>(std::popcount(row[w]));
            e.signature |= row[w];
        }
        extent[s] = e;
        forEachElement(row, e.first, e.last, [&](std::uint32_t x) { ++holderStart[x + 1]; });
    }
    for (std::size_t x = 1; x < holderStart.size(); ++x) holderStart[x] += holderStart[x - 1];
    holders.resize(holderStart.back());
    std::vector<std::uint32_t> fill(holderStart.begin(), holderStart.end() - 1);
    for (std::uint32_t s = 0; s < n; ++s) {
        forEachElement(data.data() + s * wordsPerSet, extent[s].first, extent[s].last,
                       [&](std::uint32_t x) { holders[fill[x]++] = s; });
    }
    stamp.assign(n, n);
}

std::size_t SubsetTable::first(std::size_t set) const noexcept {
    const std::uint64_t* row = data.data() + set * wordsPerSet;
    const std::uint32_t w = extent[set].first;
    return std::size_t{w} * 64 + static_cast<std::size_t>(std::countr_zero(row[w]));
}

void SubsetTable::laterCandidates(std::uint32_t set, const std::vector<std::uint8_t>& dead) {
    const auto n = static_cast<std::uint32_t>(extent.size());
    const std::uint64_t* row = data.data() + set * wordsPerSet;
    const Extent& e = extent[set];
    std::size_t work = 0;
    forEachElement(row, e.first, e.last, [&](std::uint32_t x) { work += holderStart[x + 1] - holderStart[x]; });

    candidates.clear();
    if (3 * work < n - set - 1) {
        forEachElement(row, e.first, e.last, [&](std::uint32_t x) {
            for (std::uint32_t k = holderStart[x]; k < holderStart[x + 1]; ++k) {
                const std::uint32_t b = holders[k];
                if (b > set && !dead[b] && stamp[b] != set) {
                    stamp[b] = set;
                    candidates.push_back(b);
                }
            }
        });
    } else {
        for (std::uint32_t b = set + 1; b < n; ++b) {
            if (!dead[b]) candidates.push_back(b);
        }
    }
}

}  // namespace kaon
