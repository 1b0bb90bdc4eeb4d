// Covering problems for the solver tests: matrices from strings, random
// matrices with fixed seeds, the exhaustive optimum, and OR-Library files.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Covering/CovMatrix.h"

namespace kaon::test {

// One string per row, one character per column ('1' covers); costs default to 1.
inline CovMatrix makeCovMatrix(const std::vector<std::string>& rows, const std::vector<std::int32_t>& costs = {}) {
    const auto columns = static_cast<std::uint32_t>(rows.empty() ? costs.size() : rows[0].size());
    CovMatrixBuilder entries(static_cast<std::uint32_t>(rows.size()), columns);
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (std::uint32_t c = 0; c < columns; ++c)
            if (rows[r][c] == '1') entries.set(r, c);
    CovMatrix m = entries.build();
    for (std::uint32_t c = 0; c < costs.size(); ++c) m.costs[c] = costs[c];
    return m;
}

// Every row gets at least one column; density is the chance of any other entry.
inline CovMatrix randomCovMatrix(std::uint32_t seed, std::uint32_t rows, std::uint32_t columns, double density,
                                 std::int32_t maxCost) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    std::uniform_int_distribution<std::uint32_t> pick(0, columns - 1);
    std::uniform_int_distribution<std::int32_t> price(1, maxCost);
    CovMatrixBuilder entries(rows, columns);
    for (std::uint32_t r = 0; r < rows; ++r) {
        entries.set(r, pick(gen));
        for (std::uint32_t c = 0; c < columns; ++c)
            if (coin(gen) < density) entries.set(r, c);
    }
    CovMatrix m = entries.build();
    for (auto& cost : m.costs) cost = price(gen);
    return m;
}

inline std::int64_t costOf(const CovMatrix& m, const std::vector<std::int32_t>& columns) {
    std::int64_t total = 0;
    for (std::int32_t c : columns) total += m.costs[c];
    return total;
}

inline bool covers(const CovMatrix& m, const std::vector<std::int32_t>& columns) {
    for (std::uint32_t r = 0; r < m.rows(); ++r) {
        bool hit = false;
        for (std::int32_t c : columns) hit = hit || m.covers(r, static_cast<std::uint32_t>(c));
        if (!hit) return false;
    }
    return true;
}

// The least cost over all column subsets (up to about 20 columns).
inline std::int64_t exhaustiveOptimum(const CovMatrix& m) {
    std::vector<std::uint32_t> rowMask(m.rows(), 0);
    for (std::uint32_t r = 0; r < m.rows(); ++r)
        for (const std::uint32_t c : m.columnsOf(r)) rowMask[r] |= 1u << c;
    std::int64_t best = -1;
    for (std::uint32_t set = 0; set < (1u << m.columns()); ++set) {
        bool ok = true;
        for (std::uint32_t mask : rowMask) ok = ok && (mask & set) != 0;
        if (!ok) continue;
        std::int64_t total = 0;
        for (std::uint32_t c = 0; c < m.columns(); ++c)
            if (set >> c & 1u) total += m.costs[c];
        if (best < 0 || total < best) best = total;
    }
    return best;
}

}  // namespace kaon::test
