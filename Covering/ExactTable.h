// The covering problem of exact minimisation: columns are the prime
// implicants, rows are pieces of the on-set cubes of each output, split along
// the primes' boundaries until every prime driving the output either contains
// a piece or misses it. A prime then covers a row exactly when it contains
// it, so a minimum cover of the rows is a minimum cover of the function. (The
// source's own on-set cubes would not do: a cube may be covered only by two
// primes together, and the table would then need more terms than the
// function.)
//
// The table is reduced (essential primes, row and column dominance) before
// the rest, its cyclic core, goes to an exact solver with every column
// costing 1, so the number of terms is what is proven. A small core is then
// solved again with costs of a weight above any smallest cover's literals
// plus each prime's literals, which gives the fewest literals among the
// covers of fewest terms. On a larger core fewer literals are preferred
// without proof: column dominance keeps the prime with fewer literals, and
// each chosen prime is exchanged for one with fewer literals that covers the
// rows only it covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Covering/Solvers.h"
#include "Kernel/PLA.h"

namespace kaon {

// The covering method of exact minimisation when none is named.
constexpr int DefaultExactMethod = 4;

struct ExactOutcome {
    std::vector<std::uint32_t> columns;  // chosen primes, by position in the primes PLA, ascending
    bool proven = false;                 // no cover has fewer terms
    std::uint64_t lowerBound = 0;        // no cover has fewer terms
    bool stopped = false;                // a time or memory bound ended the search
};

class ExactTable {
public:
    // source is read for its on-sets; primes holds every prime (a PLA of
    // type f, '1' where a prime drives an output). Both must outlive the table.
    ExactTable(PLA& source, const PLA& primes);

    // Splits the on-set cubes into rows. False (and no rows) once the rows
    // outgrow rowLimit or the process CPU time passes deadline. Raises
    // KaonException "Exact: on-set and off-set are not orthogonal" for an
    // on-set cube that no prime meets.
    bool Build();

    // Reduces the table and solves its core with method (0 gives a cover
    // that is not proven). limits.seconds is ignored; the deadline applies.
    ExactOutcome Solve(int method, const RandomSource& random = DefaultRandomSource());

    // True when the columns cover every row.
    bool Covers(const std::vector<std::uint32_t>& columns) const;

    // The rows of output i that column c covers, each also covered by
    // another column of chosen: c is not needed for output i.
    bool Redundant(std::uint32_t c, std::uint32_t i, const std::vector<std::uint8_t>& driving) const;

    std::size_t rowCount() const noexcept { return rows.size(); }

    std::size_t rowLimit = std::size_t{1} << 22;
    std::size_t matrixLimit = std::size_t{1} << 28;  // bytes of a dense core for the solver
    std::size_t literalCoreLimit = 20000;            // bytes of a core solved again for literals
    double deadline = 0;                              // process CPU seconds; 0: none

private:
    struct Row {
        std::uint32_t output;
        std::vector<std::uint32_t> columns;  // ascending
    };
    bool pastDeadline() const;
    // Exchanges chosen primes for ones with fewer literals, keeping the cover and its size.
    void fewerLiterals(std::vector<std::uint32_t>& columns) const;
    std::vector<std::uint32_t> greedy(const std::vector<std::uint32_t>& coreRows,
                                      const std::vector<std::uint32_t>& coreCols) const;

    PLA& source;
    const PLA& primes;
    std::vector<Row> rows;
    std::vector<std::uint32_t> literals;             // per column
    std::vector<std::vector<std::uint32_t>> driven;  // per column: its rows, ascending
};

}  // namespace kaon
