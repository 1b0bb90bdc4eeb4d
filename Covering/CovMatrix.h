// A unate covering problem: rows to cover, columns with costs, and one byte
// per (row, column) that is 1 when the column covers the row.
//
// The entries are one contiguous row-major block, so a row is a contiguous
// run of bytes and the whole matrix is one allocation.
#pragma once

#include <cstdint>
#include <vector>

namespace kaon {

class CovMatrix {
public:
    // All costs 1; entries 0. Raises "CovMatrix: Not enough memory" when the
    // entries cannot be allocated.
    CovMatrix(std::uint32_t rows, std::uint32_t columns);

    std::uint32_t rows() const noexcept { return nRows; }
    std::uint32_t columns() const noexcept { return nColumns; }

    std::uint8_t& at(std::uint32_t r, std::uint32_t c) noexcept {
        return entries[static_cast<std::size_t>(r) * nColumns + c];
    }
    std::uint8_t at(std::uint32_t r, std::uint32_t c) const noexcept {
        return entries[static_cast<std::size_t>(r) * nColumns + c];
    }
    const std::uint8_t* row(std::uint32_t r) const noexcept {
        return entries.data() + static_cast<std::size_t>(r) * nColumns;
    }

    std::vector<std::int32_t> costs;  // one per column

private:
    std::uint32_t nRows;
    std::uint32_t nColumns;
    std::vector<std::uint8_t> entries;
};

}  // namespace kaon
