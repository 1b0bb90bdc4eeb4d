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

// The most prime-piece tests splitting the on-set into rows before the
// tables of on-set points take over.
constexpr std::uint64_t DefaultSplitLimit = std::uint64_t{1} << 28;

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
    // outgrow rowLimit, the splitting work outgrows workLimit or the process
    // CPU time passes deadline. Raises KaonException "Exact: on-set and
    // off-set are not orthogonal" for an on-set cube that no prime meets.
    bool Build();

    // Reduces the table and solves its core with method (0 gives a cover
    // that is not proven). limits.seconds is ignored; the deadline applies.
    ExactOutcome Solve(int method, const RandomSource& random = DefaultRandomSource());

    // Solves without splitting the on-set, for when Build gives up. The
    // first table holds a row for each on-set cube that some prime must
    // contain whole (see seedWholeCubeRows). Where a table's minimum cover
    // leaves part of an on-set cube uncovered, a point there becomes a row
    // (the primes containing it) and the table is solved again. Any such
    // table is a relaxation, so its optimum bounds the true one from below,
    // and a minimum of it that covers the function is a minimum of the
    // function. When a bound stops the loop, the last cover completed by a
    // prime containing each on-set cube it misses is returned, not proven.
    ExactOutcome SolveByPoints(int method, const RandomSource& random = DefaultRandomSource());

    // True when the columns cover the function.
    bool Covers(const std::vector<std::uint32_t>& columns) const;

    // Whether column c is not needed for output i: what it covers of
    // output i is also covered by the other columns of chosen that drive
    // output i (driving, per column).
    bool Redundant(std::uint32_t c, std::uint32_t i, const std::vector<std::uint32_t>& chosen,
                   const std::vector<std::uint8_t>& driving) const;

    std::size_t rowCount() const noexcept { return rows.size(); }

    std::size_t rowLimit = std::size_t{1} << 22;
    std::uint64_t workLimit = DefaultSplitLimit;
    std::size_t matrixLimit = std::size_t{1} << 28;  // bytes of a dense core for the solver
    std::size_t literalCoreLimit = 20000;            // bytes of a core solved again for literals
    double deadline = 0;                              // process CPU seconds; 0: none

private:
    struct Row {
        std::uint32_t output;
        std::vector<std::uint32_t> columns;  // ascending
    };
    // A part of an on-set cube, packed, with the primes considered that meet it.
    struct Piece {
        std::vector<std::uint32_t> cube;
        std::vector<std::uint32_t> meeting;
    };
    bool pastDeadline() const;
    // The primes packed, their literals and the primes of each output.
    void packPrimes();
    // The rows of each column, from the rows.
    void index();
    const std::uint32_t* prime(std::uint32_t c) const noexcept { return packed.data() + 2 * W * c; }
    // Splits p on the input fixed in the most primes of partial (primes of
    // p.meeting that do not contain p) and pushes both halves, each with the
    // primes of p.meeting that meet it; fixedIn is scratch.
    void pushHalves(const Piece& p, const std::vector<std::uint32_t>& partial, std::vector<std::uint32_t>& fixedIn,
                    std::vector<Piece>& stack) const;
    // Whether a point of the packed cube lies in none of the primes among;
    // writes it to point when there is one. With a part limit, gives up
    // (false) once the search has looked at that many parts of the cube.
    bool uncoveredPoint(const std::uint32_t* cube, const std::vector<std::uint32_t>& among,
                        std::vector<std::uint32_t>& point, std::uint64_t partLimit = 0) const;
    // The first rows of the point tables: one for each on-set cube that has
    // a point outside every prime meeting the cube without containing it.
    // Any prime covering that point contains the whole cube, so the row of
    // the primes containing the cube is exact for it, as strong as a row of
    // that cube can be. Stops at the deadline.
    void seedWholeCubeRows();
    // The chosen columns that drive output i.
    std::vector<std::uint32_t> drivingOutput(const std::vector<std::uint32_t>& chosen, std::uint32_t i) const;
    // Exchanges chosen primes for ones with fewer literals, keeping the cover and its size.
    void fewerLiterals(std::vector<std::uint32_t>& columns) const;
    std::vector<std::uint32_t> greedy(const std::vector<std::uint32_t>& coreRows,
                                      const std::vector<std::uint32_t>& coreCols) const;

    PLA& source;
    const PLA& primes;
    std::size_t W = 0;                                // words of a packed cube's plane
    std::vector<std::uint32_t> packed;                // the primes, packed
    std::vector<std::vector<std::uint32_t>> drivers;  // per output: the primes driving it
    std::vector<std::vector<std::uint32_t>> onSet;    // per output: its on-set cubes, packed
    bool pointRows = false;                           // rows are points, not a split of the on-set
    std::vector<Row> rows;
    std::vector<std::uint32_t> literals;             // per column
    std::vector<std::vector<std::uint32_t>> driven;  // per column: its rows, ascending
};

}  // namespace kaon
