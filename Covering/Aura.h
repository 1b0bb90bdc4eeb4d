// Aura-II: the exact solver of the unate covering problem (covering method 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Covering/CovMatrix.h"
#include "Covering/SearchProgress.h"

namespace kaon {

// What the reductions at the root leave of a problem (for inspection and tests).
struct AuraReduced {
    std::vector<std::int32_t> essentials;  // columns taken, in the order found
    std::vector<std::int32_t> rows;        // remaining rows, in list order
    std::vector<std::int32_t> columns;     // remaining columns, in list order
};

struct AuraStats {
    std::uint64_t nodes = 0;           // branch-and-bound nodes entered
    std::uint64_t partitionNodes = 0;  // partition-search nodes entered
    std::size_t maxDepth = 0;          // deepest branch-and-bound node, the root at 0
    bool stoppedByTimeLimit = false;   // the search ended early: the cover may not be minimal
};

class Aura {
public:
    // Takes its own transposed copy of the matrix; the matrix is not kept.
    explicit Aura(const CovMatrix& matrix);
    ~Aura();
    Aura(const Aura&) = delete;
    Aura& operator=(const Aura&) = delete;

    // Nodes whose lower bound is within this distance of the best cover are
    // finished by the partition search; 0 or less turns it off. Default 50.
    void setPartitionGap(std::int64_t gap);
    // Processor-time limit in seconds, consulted only while time checking is on.
    // Once it is reached the search takes no new branch after it has a cover;
    // a node whose reductions outlast it before then ends the search, and a
    // greedy cover by the branching rule is returned. Either way a cover,
    // though maybe not a minimal one.
    void setTimeLimit(double seconds);
    void setTimeCheck(bool on);
    // Shows the search's progress there (nullptr, the default: nowhere).
    void setProgress(SearchProgress* progress);

    // A cover of least total cost, columns in the order they were taken.
    // Raises RuntimeException "Aura::Solve: Something's wrong. Some rows are
    // not covered." when some row has no column (no columns at all included),
    // and "Aura::Solve: Negative column cost" for a cost below 0.
    std::vector<std::int32_t> Solve();
    // The reductions of the root alone.
    AuraReduced Reduce();

    const AuraStats& stats() const noexcept;

private:
    struct Search;
    std::unique_ptr<Search> search;
};

}  // namespace kaon
