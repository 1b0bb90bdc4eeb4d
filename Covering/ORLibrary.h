// The set-covering format of J.E. Beasley's OR-Library: whitespace-separated
// integers; the number of rows and of columns; one cost per column; then for
// each row the number of columns that cover it, followed by those columns,
// numbered from 1.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "Covering/CovMatrix.h"

namespace kaon {

// The largest problem read, in matrix entries (rows times columns): the
// matrix is dense, one byte per entry.
inline constexpr std::uint64_t kORLibraryMaxEntries = std::uint64_t{1} << 28;

// Reads one problem. Raises IOException "Bad or damaged OR-Library file: ",
// the name, ": line N: " and what is wrong. Nothing is allocated from the
// header alone: the matrix is built once the whole file has been read.
CovMatrix ReadORLibrary(std::istream& in, const std::string& name);
// The same from a file; "Cannot open file: " and the name when it cannot be opened.
CovMatrix ReadORLibrary(const std::string& fileName);

}  // namespace kaon
