#include "Covering/CovMatrix.h"

#include <new>
#include <stdexcept>

#include "Kernel/Exceptions.h"

namespace kaon {

CovMatrix::CovMatrix(std::uint32_t rows, std::uint32_t columns) : nRows(rows), nColumns(columns) {
    try {
        costs.assign(columns, 1);
        entries.assign(static_cast<std::size_t>(rows) * columns, 0);
    } catch (const std::bad_alloc&) {
        throw RuntimeException("CovMatrix: Not enough memory");
    } catch (const std::length_error&) {
        throw RuntimeException("CovMatrix: Not enough memory");
    }
}

}  // namespace kaon
