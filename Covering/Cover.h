// The covering front end: turns the choice of pool terms into a unate
// covering problem (rows: the on-set cubes of every output; columns: the pool
// terms), solves it, and re-covers every output of the result separately.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Covering/Solvers.h"
#include "Kernel/PLA.h"

namespace kaon {

class Cover {
public:
    Cover(PLA& source, PLA& pool, int method, RandomSource random = DefaultRandomSource());

    // Every '~' output of every pool term becomes '1' or '0' by the implicant test.
    void ResolveUndefOutputs();
    // Deletes pool terms whose coverage another term covers too. The rows
    // are no longer packed after, as after Run.
    void RemoveDominatedTerms();
    // The selected pool terms, moved out of the pool into a new PLA with the
    // pool's header. The rows are no longer packed after: the cover vectors
    // of terms not yet computed cannot be computed any more.
    PLA Run();
    // Per output, keeps only the result terms needed for it and widens the
    // terms so disconnected.
    void Sparse_output(PLA& result);

    // Solves stop with their best cover once the process has used this much
    // CPU time (seconds); 0: never.
    void setDeadline(double processCpuSeconds) { deadline = processCpuSeconds; }
    // Whether a solve so far was ended by the deadline before it finished.
    bool stopped() const noexcept { return anyStopped; }

    // Packs the on-set cubes of every output of the source (the rows of the
    // whole-function problem) and frees the source's cube lists; done once,
    // here or at the first use of the rows.
    void PackRows();

    std::vector<std::int32_t> SolveMatrix(const CovMatrix& matrix);
    // The rows of the whole problem each term contains. The covering keeps
    // them by the term's place: the k-th of the pool, or after Run the k-th
    // of the result; between the calls the pool changes through the
    // covering alone.
    void ComputeCoverVectors();
    void ComputeCoverVector(std::size_t k);
    // The rows of the whole problem that the k-th term contains, increasing,
    // once ComputeCoverVector has run for it (a copy).
    std::vector<std::uint32_t> coverRows(std::size_t k) const;
    void ExpandTerm(Term& term);

private:
    // The term packed into packedTerm and its literals into literalSlots.
    void packTerm(const Term& term);
    // The rows term contains, increasing, written to out (room for every
    // row); returns how many.
    template <typename Id>
    std::size_t containedRows(const Term& term, Id* out);
    // Where a term's rows are stored: count ids from at of chunk chunk.
    // Two words: a chunk takes a term at fewer than kChunkIds ids from its
    // start, and there are fewer than 2^20 chunks.
    struct RowPlace {
        static constexpr std::uint32_t kUnknown = ~std::uint32_t{0};
        static constexpr unsigned kAtBits = 12;
        std::uint32_t slot = 0;          // chunk << kAtBits | at
        std::uint32_t count = kUnknown;  // kUnknown: not computed
        std::uint32_t chunk() const noexcept { return slot >> kAtBits; }
        std::uint32_t at() const noexcept { return slot & ((1u << kAtBits) - 1); }
    };
    // Computes the rows of term into place, unless known.
    void computeCoverVector(RowPlace& place, const Term& term);
    // Computes term's rows into found and stores them at place.
    template <typename Id>
    void computeRows(const Term& term, RowPlace& place, std::vector<Id>& found);
    // Frees the packed rows and the scratch of the containment tests.
    void releaseRows();
    // Stores count rows at place, in the last chunk of width Stored or a new one.
    template <typename Stored, typename Id>
    void storeRows(RowPlace& place, const Id* rows, std::size_t count);
    // The chunks of row ids of width Id, and the rows stored at place in them.
    template <typename Id>
    std::vector<std::vector<Id>>& chunksOf() noexcept;
    template <typename Id>
    std::span<const Id> storedRows(const RowPlace& place) noexcept;
    // The steps that read the stored rows, for the width they are stored in
    // (and the dominance for the width of the pool's term numbers).
    template <typename Stored, typename TermId>
    void removeDominated();
    template <typename Stored>
    void sparseOutput(PLA& result);
    // Solves output i's problem and takes output i from the result terms
    // its solution leaves out, marking them in disconnected; chosen is
    // scratch kept from output to output.
    void disconnectUnchosen(PLA& result, std::uint32_t i, const CovMatrix& matrix, std::vector<std::uint8_t>& chosen,
                            std::vector<std::uint8_t>& disconnected);
    // Moves the pool terms' rows, in pool order, to the front of the chunks
    // of width Stored and frees the chunks left empty; the terms' places
    // must run in pool order.
    template <typename Stored>
    void packChunks();
    // Run's matrix of every term's rows, solved, with ids of type Id.
    template <typename Stored, typename Id>
    PLA solveWhole();
    // The parts of solveWhole the id width does not touch: the column
    // starts and costs (returns whether the terms' chunks run in pool order),
    // the pool terms of the solution's columns, the solve's time in trials.csv.
    bool wholeColumns(std::vector<std::uint32_t>& start, std::vector<std::int32_t>& costs);
    std::vector<PLA::iterator> chosenTerms(const std::vector<std::int32_t>& solution);
    void recordSolveTime(float elapsed);
    // SolveMatrix for a matrix no one reads during the solve; a narrow one
    // only by the default heuristic.
    template <typename Id>
    std::vector<std::int32_t> SolveOwnMatrix(BasicCovMatrix<Id>& matrix);

    PLA& source;
    PLA& pool;
    int method;
    RandomSource random;
    double deadline = 0;
    bool anyStopped = false;
    // Row k packed (CubeStd::pack) at 2 * rowWordCount * k, so a containment
    // test is a few word operations on contiguous memory.
    std::vector<std::uint32_t> rowWords;
    std::size_t rowWordCount = 0;
    std::vector<std::uint32_t> outputRowStart;  // m + 1 row numbers once loaded
    // Per output, for input p and value v, one bit per row of that output
    // (32 to a word, rows numbered from the output's first) set when the row
    // fixes p to v, at literalRows[literalStart[i] + (2 * p + v) * words of i].
    // A term contains exactly the rows in the intersection of its literals'
    // sets, so a cover vector is a few word ANDs per literal.
    std::vector<std::uint32_t> literalRows;
    std::vector<std::size_t> literalStart;
    std::vector<std::uint32_t> packedTerm;      // the term being tested, packed
    std::vector<std::size_t> literalSlots;      // its literals, 2 * p + v
    std::vector<std::uint32_t> outputPart;      // rows of one output the term contains
    std::vector<std::uint32_t> foundRows;       // rows the term contains, before they are stored
    std::vector<std::uint16_t> narrowFound;     // the same where the ids are 16 bits wide
    // The rows of every computed term, in the order computed, as ranges of
    // chunks: a term's rows lie in one chunk. The ids are 16 bits wide when
    // every row fits (narrowRows), else 32.
    bool narrowRows = false;
    std::vector<std::vector<std::uint16_t>> narrowChunks;
    std::vector<std::vector<std::uint32_t>> coverChunks;
    std::vector<RowPlace> places;  // per term by its place, see ComputeCoverVectors
};

}  // namespace kaon
