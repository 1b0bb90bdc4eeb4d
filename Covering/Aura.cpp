// Aura-II: exact unate covering by depth-first branch and bound.
//
// Every node reduces its problem to a fixed point (essential columns, row and
// column dominance, by the reductions all solvers share), bounds it from below with a greedy set of pairwise
// independent rows, and branches on the column that covers most rows per unit
// of cost: first taking it, then leaving it out. A node whose bound comes
// within partitionGap of the best cover is finished by the partition search,
// which branches on rows over blocks of candidate columns instead.
//
// The matrix is held once, transposed, as a bit set of rows per column and a
// bit set of columns per row. A search state is then two bit sets (its
// remaining rows and columns): a clone copies only those, and every count is
// an AND and a popcount. List order is index order, rows ascending and columns
// descending; removals never reorder, so every "first in list order"
// tie-break is a walk over the bits in that direction.
//
// Both searches keep their open nodes in frames, one per depth, reused from
// node to node, and never on the call stack: the depth can grow with the
// number of columns.
#include "Covering/Aura.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <deque>
#include <limits>
#include <new>
#include <stdexcept>

#include "Covering/Reduction.h"
#include "Covering/SubsetTable.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

using Word = std::uint64_t;
constexpr std::uint32_t kWordBits = 64;

std::size_t wordsFor(std::uint32_t bits) { return (static_cast<std::size_t>(bits) + kWordBits - 1) / kWordBits; }
bool testBit(const Word* set, std::uint32_t i) { return ((set[i / kWordBits] >> (i % kWordBits)) & 1u) != 0; }
void setBit(Word* set, std::uint32_t i) { set[i / kWordBits] |= Word{1} << (i % kWordBits); }
void clearBit(Word* set, std::uint32_t i) { set[i / kWordBits] &= ~(Word{1} << (i % kWordBits)); }
bool anyBit(const std::vector<Word>& set) {
    return std::any_of(set.begin(), set.end(), [](Word w) { return w != 0; });
}
std::uint32_t lowestBit(Word w) { return static_cast<std::uint32_t>(std::countr_zero(w)); }
std::uint32_t highestBit(Word w) { return kWordBits - 1 - static_cast<std::uint32_t>(std::countl_zero(w)); }

// Calls f(i) for every set bit of a & b, ascending.
template <class F>
void forEachAnd(const Word* a, const Word* b, std::size_t words, F&& f) {
    for (std::size_t w = 0; w < words; ++w) {
        for (Word m = a[w] & b[w]; m != 0; m &= m - 1) f(static_cast<std::uint32_t>(w * kWordBits + lowestBit(m)));
    }
}

// Calls f(i) for every set bit of a & b, descending (column list order).
template <class F>
void forEachAndDown(const Word* a, const Word* b, std::size_t words, F&& f) {
    for (std::size_t w = words; w-- > 0;) {
        for (Word m = a[w] & b[w]; m != 0;) {
            const std::uint32_t bit = highestBit(m);
            m &= ~(Word{1} << bit);
            f(static_cast<std::uint32_t>(w * kWordBits + bit));
        }
    }
}

// One node of the search: the remaining rows and columns and what the path
// to it has paid.
struct State {
    std::vector<Word> rows;
    std::vector<Word> cols;
    std::int64_t cost = 0;  // cost so far
};

// Columns taken below some node, in the order taken, and their total cost.
struct Solution {
    std::vector<std::int32_t> cols;
    std::int64_t cost = 0;
    void take(std::uint32_t c, std::int64_t colCost) {
        cols.push_back(static_cast<std::int32_t>(c));
        cost += colCost;
    }
    void append(const Solution& other) {
        cols.insert(cols.end(), other.cols.begin(), other.cols.end());
        cost += other.cost;
    }
    void reset() {
        cols.clear();
        cost = 0;
    }
};

// Candidate columns, one block per row that some chosen column must cover.
// Block i is cand[begin[i], end[i]), in column list order; blocks never share
// a column.
struct Partition {
    std::vector<std::uint32_t> cand;
    std::vector<std::uint32_t> begin, end;
    std::vector<std::int64_t> cheapest;  // per block
    std::int64_t sum = 0;                // sum of cheapest: the cost any choice pays at least

    std::size_t blocks() const { return begin.size(); }
    void reset() {
        cand.clear();
        begin.clear();
        end.clear();
        cheapest.clear();
        sum = 0;
    }
    void openBlock() { begin.push_back(static_cast<std::uint32_t>(cand.size())); }
    void closeBlock(const std::vector<std::int64_t>& cost) {
        end.push_back(static_cast<std::uint32_t>(cand.size()));
        std::int64_t low = std::numeric_limits<std::int64_t>::max();
        for (std::uint32_t i = begin.back(); i < end.back(); ++i) low = std::min(low, cost[cand[i]]);
        cheapest.push_back(low);
        sum += low;
    }
};

// One open node of the branch and bound, reused by every node at its depth.
struct Frame {
    State excluded;  // the node before its branching column was taken
    Solution taken, left;
    Solution* sol = nullptr;  // where the node's columns go
    std::int64_t bound = 0;   // the node's lower bound, path cost included
    std::int64_t before = 0;  // the path cost before the column
    std::uint32_t column = 0;
    bool leftRan = false;  // the branch without the column has been entered
};

// One open node of the partition search, reused by every node at its depth.
struct PartFrame {
    std::vector<Word> rows;  // the rows of the child being searched
    Partition child;
    std::vector<Word>* nodeRows = nullptr;  // the node's own rows and blocks
    const Partition* node = nullptr;
    std::uint32_t row = 0;  // the branching row
    std::size_t k = 0;      // the child being searched
    bool found = false;     // some child found a cheaper choice
    std::vector<char> meets, inside;   // per block of the node: meets / lies in the branching row's columns
    std::vector<std::uint32_t> fresh;  // the branching row's columns in no block
};

}  // namespace

struct Aura::Search {
    std::uint32_t nRows = 0, nCols = 0;
    std::size_t rowWords = 0, colWords = 0;
    std::vector<Word> colRows;  // per column, the rows it covers (rowWords words each)
    std::vector<Word> rowCols;  // per row, the columns covering it (colWords words each)
    std::vector<std::int64_t> cost;

    // Measured on random problems (unit costs; costs 1 to 20), on prime
    // implicant tables (costs 2 to 10) and on Beasley's scpe set: with 50 the
    // partition search finishes the nodes near the incumbent and the searches
    // ran 10 to 140 times faster than without it, and 2 to 3 times faster
    // than with the partition search at every node.
    std::int64_t partitionGap = 50;
    double timeLimit = 0;
    bool timeCheck = false;
    float startTime = 0;
    unsigned clockCalls = 0;
    SearchProgress* progress = nullptr;
    std::size_t depthNow = 0;  // of the branch-and-bound node being searched

    std::int64_t sentinel = 1;  // sum of all costs + 1: "no cover"
    std::int64_t incumbent = 1;
    AuraStats stats;

    // Valid for the state last recounted.
    std::vector<std::int32_t> rowCount, colCount;
    std::vector<std::int64_t> rowWeight;  // sum of the counts of a row's columns

    State bound;                         // the lower bound's throw-away clone
    std::vector<std::uint32_t> boundRows;  // the independent rows it chose, in order
    // The reductions' rows or columns as sets, and their ids in list order.
    SubsetTable lineSets;
    std::vector<std::uint32_t> lineIds, essentials;
    std::vector<std::uint8_t> lineDead;
    std::deque<Frame> frames;

    // Partition search (one at a time; it never re-enters the branch and bound).
    const State* partNode = nullptr;
    std::int64_t gapBase = 0;  // incumbent - node cost so far - c0, kept up to date
    std::int64_t c0 = 0;       // the first partition's sum
    Solution partBest;
    Partition partRoot;
    std::vector<Word> partRootRows;
    std::vector<std::int64_t> rowMinCost;  // cheapest column of the node covering a row
    std::vector<std::int32_t> blockOf;     // block of a candidate column, -1 elsewhere
    std::vector<std::uint32_t> blockHits, touched;
    std::deque<PartFrame> partFrames;

    explicit Search(const CovMatrix& m);

    const Word* rowsOf(std::uint32_t c) const { return colRows.data() + c * rowWords; }
    const Word* colsOf(std::uint32_t r) const { return rowCols.data() + r * colWords; }

    bool timeUp();
    // Called once per node of either search.
    void showProgress();
    void checkProblem() const;
    State rootState() const;
    void recount(State& s, bool weights);
    bool essentialsAndRowDominance(State& s, Solution& taken);
    bool columnDominance(State& s);
    void reduce(State& s, Solution& taken);
    std::int64_t lowerBound(const State& s);
    std::uint32_t chooseColumn(State& s);
    enum class Entered { Failed, Found, Branched };
    Entered enter(State& s, Solution& sol, std::size_t depth);
    bool solve(State& root, Solution& sol);
    // Takes the branching rule's column until every row is covered.
    void greedy(State& s, Solution& sol);

    bool partitionSearch(const State& node, std::int64_t diff, Solution& sol);
    Entered enterPart(std::vector<Word>& rows, Partition& p, std::size_t depth);
    bool nextChild(PartFrame& f);
    bool partition(std::vector<Word>& rows, Partition& p);
    void complete(const Partition& p);
    void mapBlocks(const Partition& p);
    void unmapBlocks(const Partition& p);
    std::uint32_t chooseRow(const std::vector<Word>& rows, const Partition& p);
};

Aura::Search::Search(const CovMatrix& m)
    : nRows(m.rows()), nCols(m.columns()), rowWords(wordsFor(m.rows())), colWords(wordsFor(m.columns())) {
    colRows.assign(nCols * rowWords, 0);
    rowCols.assign(nRows * colWords, 0);
    for (std::uint32_t r = 0; r < nRows; ++r) {
        Word* cols = rowCols.data() + r * colWords;
        for (const std::uint32_t c : m.columnsOf(r)) {
            setBit(cols, c);
            setBit(colRows.data() + c * rowWords, r);
        }
    }
    cost.assign(m.costs.begin(), m.costs.end());
    std::int64_t total = 0;
    for (std::int64_t c : cost) total += c;
    sentinel = total + 1;
    incumbent = sentinel;
    rowCount.assign(nRows, 0);
    colCount.assign(nCols, 0);
    rowWeight.assign(nRows, 0);
    rowMinCost.assign(nRows, 0);
    blockOf.assign(nCols, -1);
    blockHits.assign(nRows + 1, 0);
}

bool Aura::Search::timeUp() {
    if (!timeCheck) return false;
    if (!stats.stoppedByTimeLimit && (clockCalls++ % 16) == 0 &&
        static_cast<double>(ProcessCpuSeconds() - startTime) >= timeLimit) {
        stats.stoppedByTimeLimit = true;
    }
    return stats.stoppedByTimeLimit;
}

// The open nodes are the branches still to take below the frames of the
// current path and the node being searched, inside its parent's subtree.
void Aura::Search::showProgress() {
    if (progress == nullptr || !progress->due()) return;
    const bool haveCover = incumbent < sentinel;
    std::int64_t low = haveCover ? incumbent : std::numeric_limits<std::int64_t>::max();
    for (std::size_t k = 0; k < depthNow; ++k)
        if (!frames[k].leftRan) low = std::min(low, frames[k].bound);
    if (depthNow > 0) low = std::min(low, frames[depthNow - 1].bound);
    if (low == std::numeric_limits<std::int64_t>::max()) low = 0;
    progress->show(stats.nodes + stats.partitionNodes, haveCover ? incumbent : -1, low);
}

// The search relies on every row keeping a column (an empty column list would
// pass for a complete cover) and on costs of 0 or more (the bound adds the
// cheapest column of each independent row).
void Aura::Search::checkProblem() const {
    for (std::uint32_t r = 0; r < nRows; ++r) {
        const Word* cols = colsOf(r);
        if (std::all_of(cols, cols + colWords, [](Word w) { return w == 0; })) {
            throw RuntimeException("Aura::Solve: Something's wrong. Some rows are not covered.");
        }
    }
    for (std::int64_t c : cost) {
        if (c < 0) throw RuntimeException("Aura::Solve: Negative column cost");
    }
}

State Aura::Search::rootState() const {
    State s;
    s.rows.assign(rowWords, ~Word{0});
    s.cols.assign(colWords, ~Word{0});
    if (nRows % kWordBits != 0) s.rows.back() = (Word{1} << (nRows % kWordBits)) - 1;
    if (nCols % kWordBits != 0) s.cols.back() = (Word{1} << (nCols % kWordBits)) - 1;
    return s;
}

// Counts, per remaining column, the remaining rows it covers and, per row, the
// columns covering it; columns left with no row go. With weights, a row also
// gets the sum of its columns' counts.
void Aura::Search::recount(State& s, bool weights) {
    forEachAnd(s.rows.data(), s.rows.data(), rowWords, [&](std::uint32_t r) {
        rowCount[r] = 0;
        rowWeight[r] = 0;
    });
    for (std::size_t w = colWords; w-- > 0;) {
        for (Word live = s.cols[w]; live != 0; live &= live - 1) {
            const auto c = static_cast<std::uint32_t>(w * kWordBits + lowestBit(live));
            std::int32_t n = 0;
            forEachAnd(rowsOf(c), s.rows.data(), rowWords, [&](std::uint32_t r) {
                ++rowCount[r];
                ++n;
            });
            colCount[c] = n;
            if (n == 0) {
                clearBit(s.cols.data(), c);
            } else if (weights) {
                forEachAnd(rowsOf(c), s.rows.data(), rowWords, [&](std::uint32_t r) { rowWeight[r] += n; });
            }
        }
    }
}

// Every row that contains another row's columns goes, and a row left with a
// single column makes that column essential. It needs no counts: a column
// without rows covers no row here either. A row without columns (left out
// by the branches) takes no part.
bool Aura::Search::essentialsAndRowDominance(State& s, Solution& taken) {
    lineIds.clear();
    forEachAnd(s.rows.data(), s.rows.data(), rowWords, [&](std::uint32_t r) {
        const Word* cols = colsOf(r);
        for (std::size_t w = 0; w < colWords; ++w) {
            if ((cols[w] & s.cols[w]) != 0) {
                lineIds.push_back(r);
                return;
            }
        }
    });
    lineSets.reset(lineIds.size(), nCols);
    for (std::size_t k = 0; k < lineIds.size(); ++k) {
        const Word* cols = colsOf(lineIds[k]);
        for (std::size_t w = 0; w < colWords; ++w) lineSets.orWord(k, w, cols[w] & s.cols[w]);
    }
    lineSets.seal();
    MarkDominatedRows(lineSets, lineDead);
    bool changed = false;
    for (std::size_t k = 0; k < lineIds.size(); ++k) {
        if (lineDead[k] == 0) continue;
        clearBit(s.rows.data(), lineIds[k]);
        changed = true;
    }
    EssentialColumns(lineSets, lineDead, essentials);
    for (const std::uint32_t c : essentials) {
        taken.take(c, cost[c]);
        s.cost += cost[c];
        const Word* covered = rowsOf(c);
        for (std::size_t w = 0; w < rowWords; ++w) s.rows[w] &= ~covered[w];
        clearBit(s.cols.data(), c);
        changed = true;
    }
    return changed;
}

// Removes every column whose rows another column covers at no greater cost;
// of columns with equal rows and equal cost the first in list order stays.
bool Aura::Search::columnDominance(State& s) {
    recount(s, false);
    lineIds.clear();
    forEachAndDown(s.cols.data(), s.cols.data(), colWords, [&](std::uint32_t c) { lineIds.push_back(c); });
    lineSets.reset(lineIds.size(), nRows);
    for (std::size_t k = 0; k < lineIds.size(); ++k) {
        const Word* covered = rowsOf(lineIds[k]);
        for (std::size_t w = 0; w < rowWords; ++w) lineSets.orWord(k, w, covered[w] & s.rows[w]);
    }
    lineSets.seal();
    MarkDominatedColumns(
        lineSets, lineDead, [&](std::uint32_t k) { return cost[lineIds[k]]; }, [] { return false; });
    bool changed = false;
    for (std::size_t k = 0; k < lineIds.size(); ++k) {
        if (lineDead[k] == 0) continue;
        clearBit(s.cols.data(), lineIds[k]);
        changed = true;
    }
    return changed;
}

void Aura::Search::reduce(State& s, Solution& taken) {
    bool columnsRan = false;
    for (;;) {
        // Rounds of column dominance can take a good part of a second each
        // on a wide problem, so each round after the first reads the clock.
        if (timeCheck && columnsRan && static_cast<double>(ProcessCpuSeconds() - startTime) >= timeLimit) {
            stats.stoppedByTimeLimit = true;
            return;
        }
        const bool rowsChanged = essentialsAndRowDominance(s, taken);
        if (!rowsChanged && columnsRan) return;
        columnsRan = true;
        if (!columnDominance(s)) return;
    }
}

// Greedy independent rows: the row whose columns cover fewest other rows
// first; each pays at least its cheapest column. Leaves the rows in boundRows.
std::int64_t Aura::Search::lowerBound(const State& s) {
    bound.rows = s.rows;
    bound.cols = s.cols;
    boundRows.clear();
    std::int64_t total = 0;
    while (anyBit(bound.rows)) {
        recount(bound, true);
        std::int64_t best = -1;
        forEachAnd(bound.rows.data(), bound.rows.data(), rowWords, [&](std::uint32_t r) {
            if (best < 0 || rowWeight[r] < rowWeight[static_cast<std::uint32_t>(best)]) best = r;
        });
        const auto chosen = static_cast<std::uint32_t>(best);
        std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
        forEachAnd(colsOf(chosen), bound.cols.data(), colWords, [&](std::uint32_t c) {
            cheapest = std::min(cheapest, cost[c]);
            const Word* covered = rowsOf(c);
            for (std::size_t w = 0; w < rowWords; ++w) bound.rows[w] &= ~covered[w];
        });
        total += cheapest;
        boundRows.push_back(chosen);
    }
    return total;
}

// The column with the most rows per unit of cost, each row weighted by
// 1 / (its number of columns); the first in list order on ties.
std::uint32_t Aura::Search::chooseColumn(State& s) {
    recount(s, false);
    std::uint32_t chosen = 0;
    float best = 0;
    bool first = true;
    forEachAndDown(s.cols.data(), s.cols.data(), colWords, [&](std::uint32_t c) {
        float sum = 0;
        forEachAnd(rowsOf(c), s.rows.data(), rowWords,
                   [&](std::uint32_t r) { sum = static_cast<float>(sum + 1.0 / rowCount[r]); });
        const float score = sum / static_cast<float>(cost[c]);
        if (first || score > best) {
            chosen = c;
            best = score;
            first = false;
        }
    });
    return chosen;
}

// Enters one node: a leaf or a node finished by the partition search gives
// its outcome at once (Found or Failed); otherwise it takes its branching
// column in s, keeps the node before that in frames[depth] and returns Branched.
Aura::Search::Entered Aura::Search::enter(State& s, Solution& sol, std::size_t depth) {
    ++stats.nodes;
    stats.maxDepth = std::max(stats.maxDepth, depth);
    depthNow = depth;
    showProgress();
    // Past the limit the search takes no new branch once it has a cover. A
    // node whose reductions outlast the limit fails even before the first
    // cover (on a wide problem the dive to it could take minutes): Solve
    // then covers greedily.
    if (incumbent < sentinel && timeUp()) return Entered::Failed;
    reduce(s, sol);
    if (stats.stoppedByTimeLimit) return Entered::Failed;
    if (!anyBit(s.rows) || !anyBit(s.cols)) {
        if (s.cost >= incumbent) return Entered::Failed;
        incumbent = s.cost;
        return Entered::Found;
    }
    const std::int64_t b = s.cost + lowerBound(s);
    const std::int64_t diff = incumbent - b;
    if (diff <= 0) return Entered::Failed;
    if (diff <= partitionGap) return partitionSearch(s, diff, sol) ? Entered::Found : Entered::Failed;

    const std::uint32_t c = chooseColumn(s);
    if (frames.size() <= depth) frames.emplace_back();
    Frame& f = frames[depth];
    f.excluded.rows = s.rows;
    f.excluded.cols = s.cols;
    f.excluded.cost = s.cost;
    f.sol = &sol;
    f.bound = b;
    f.before = s.cost;
    f.column = c;
    f.leftRan = false;

    f.taken.reset();
    f.taken.take(c, cost[c]);
    s.cost += cost[c];
    const Word* covered = rowsOf(c);
    for (std::size_t w = 0; w < rowWords; ++w) s.rows[w] &= ~covered[w];
    clearBit(s.cols.data(), c);
    return Entered::Branched;
}

void Aura::Search::greedy(State& s, Solution& sol) {
    while (anyBit(s.rows)) {
        const std::uint32_t c = chooseColumn(s);
        sol.take(c, cost[c]);
        const Word* covered = rowsOf(c);
        for (std::size_t w = 0; w < rowWords; ++w) s.rows[w] &= ~covered[w];
        clearBit(s.cols.data(), c);
    }
}

// Depth-first over the nodes below root, first the branch that takes a
// node's column (in the node's own state), then the one that leaves it out
// (in the frame's copy). True when it found a cover cheaper than the
// incumbent; its columns below root are then appended to sol.
bool Aura::Search::solve(State& root, Solution& sol) {
    State* s = &root;
    Solution* into = &sol;
    std::size_t depth = 0;
    for (;;) {
        const Entered e = enter(*s, *into, depth);
        if (e == Entered::Branched) {
            into = &frames[depth].taken;
            ++depth;
            continue;
        }
        bool found = e == Entered::Found;
        // Back up to the next frame with a branch still to take.
        for (;;) {
            if (depth == 0) return found;
            Frame& f = frames[depth - 1];
            if (!f.leftRan) {
                if (!found) f.taken.cost = sentinel;
                if (f.taken.cost != sentinel && f.before + f.taken.cost == f.bound) {
                    f.sol->append(f.taken);
                    found = true;
                    --depth;
                    continue;
                }
                clearBit(f.excluded.cols.data(), f.column);
                f.left.reset();
                f.leftRan = true;
                s = &f.excluded;
                into = &f.left;
                break;
            }
            if (!found) f.left.cost = sentinel;
            if (f.taken.cost < f.left.cost) {
                f.sol->append(f.taken);
                found = true;
            } else if (f.left.cost != sentinel) {
                f.sol->append(f.left);
                found = true;
            } else {
                found = false;
            }
            --depth;
        }
    }
}

// Finishes a node from the independent rows of its lower bound (still in
// boundRows): one block of candidates per such row, then a search over the
// node's other rows that decides which block's column covers each of them.
bool Aura::Search::partitionSearch(const State& node, std::int64_t diff, Solution& sol) {
    partNode = &node;
    partRoot.reset();
    partRootRows = node.rows;
    for (std::uint32_t r : boundRows) {
        clearBit(partRootRows.data(), r);
        partRoot.openBlock();
        forEachAndDown(colsOf(r), node.cols.data(), colWords, [&](std::uint32_t c) { partRoot.cand.push_back(c); });
        partRoot.closeBlock(cost);
    }
    forEachAnd(partRootRows.data(), partRootRows.data(), rowWords, [&](std::uint32_t r) {
        std::int64_t low = std::numeric_limits<std::int64_t>::max();
        forEachAnd(colsOf(r), node.cols.data(), colWords, [&](std::uint32_t c) { low = std::min(low, cost[c]); });
        rowMinCost[r] = low;
    });
    c0 = partRoot.sum;
    gapBase = diff;
    partBest.reset();
    if (!partition(partRootRows, partRoot)) return false;
    sol.append(partBest);
    return true;
}

void Aura::Search::complete(const Partition& p) {
    const std::int64_t found = partNode->cost + p.sum;
    gapBase += found - incumbent;
    incumbent = found;
    partBest.reset();
    for (std::size_t i = 0; i < p.blocks(); ++i) {
        std::uint32_t pick = p.cand[p.begin[i]];
        for (std::uint32_t j = p.begin[i]; j < p.end[i]; ++j) {
            if (cost[p.cand[j]] < cost[pick]) pick = p.cand[j];
        }
        partBest.take(pick, cost[pick]);
    }
}

void Aura::Search::mapBlocks(const Partition& p) {
    for (std::size_t i = 0; i < p.blocks(); ++i) {
        for (std::uint32_t j = p.begin[i]; j < p.end[i]; ++j) blockOf[p.cand[j]] = static_cast<std::int32_t>(i);
    }
}

void Aura::Search::unmapBlocks(const Partition& p) {
    for (std::size_t i = 0; i < p.blocks(); ++i) {
        for (std::uint32_t j = p.begin[i]; j < p.end[i]; ++j) blockOf[p.cand[j]] = -1;
    }
}

// The row hit by fewest blocks; on equal hits the one whose hits leave the
// largest share of the blocks' candidates (product of the shares), then the
// first. Needs the blocks mapped.
std::uint32_t Aura::Search::chooseRow(const std::vector<Word>& rows, const Partition& p) {
    std::int64_t chosen = -1;
    std::size_t bestHits = 0;
    float bestShare = 0;
    forEachAnd(rows.data(), rows.data(), rowWords, [&](std::uint32_t r) {
        touched.clear();
        forEachAnd(colsOf(r), partNode->cols.data(), colWords, [&](std::uint32_t c) {
            const std::int32_t b = blockOf[c];
            if (b < 0) return;
            if (blockHits[static_cast<std::uint32_t>(b)]++ == 0) touched.push_back(static_cast<std::uint32_t>(b));
        });
        std::sort(touched.begin(), touched.end());
        float share = 1;
        for (std::uint32_t b : touched) {
            const std::uint32_t size = p.end[b] - p.begin[b];
            share = share * (static_cast<float>(size - blockHits[b]) / static_cast<float>(size));
            blockHits[b] = 0;
        }
        if (chosen < 0 || touched.size() < bestHits || (touched.size() == bestHits && share > bestShare)) {
            chosen = r;
            bestHits = touched.size();
            bestShare = share;
        }
    });
    return static_cast<std::uint32_t>(chosen);
}

// Enters one node of the partition search: a choice of one candidate per
// block of p that also covers `rows` and costs less than the incumbent. Gives
// Found (the choice in partBest) or Failed at once, or chooses the row to
// branch on and returns Branched with partFrames[depth] ready for its children.
Aura::Search::Entered Aura::Search::enterPart(std::vector<Word>& rows, Partition& p, std::size_t depth) {
    ++stats.partitionNodes;
    showProgress();
    if (incumbent < sentinel && timeUp()) return Entered::Failed;
    std::int64_t gap = gapBase + c0 - p.sum;  // what a completion may add to p.sum and still win
    if (gap <= 0) return Entered::Failed;
    if (!anyBit(rows)) {
        complete(p);
        return Entered::Found;
    }
    mapBlocks(p);
    std::int64_t d = 1;
    for (std::int64_t c : p.cheapest) d = std::max(d, c);
    if (gap <= d) {
        // A row whose every column costs at least the gap cannot be covered
        // by an extra column, only by the chosen candidate of a block: with
        // no such block the node fails, with one that block must cover it.
        bool failed = false;
        forEachAnd(rows.data(), rows.data(), rowWords, [&](std::uint32_t r) {
            if (failed || rowMinCost[r] < gap) return;
            std::int32_t only = -1;
            bool several = false;
            forEachAnd(colsOf(r), partNode->cols.data(), colWords, [&](std::uint32_t c) {
                const std::int32_t b = blockOf[c];
                if (b < 0 || b == only) return;
                if (only >= 0) several = true;
                only = b;
            });
            if (only < 0) {
                failed = true;
                return;
            }
            if (several) return;
            const auto b = static_cast<std::uint32_t>(only);
            std::uint32_t keep = p.begin[b];
            std::int64_t low = std::numeric_limits<std::int64_t>::max();
            for (std::uint32_t j = p.begin[b]; j < p.end[b]; ++j) {
                const std::uint32_t c = p.cand[j];
                if (testBit(rowsOf(c), r)) {
                    p.cand[keep++] = c;
                    low = std::min(low, cost[c]);
                } else {
                    blockOf[c] = -1;
                }
            }
            p.end[b] = keep;
            p.sum += low - p.cheapest[b];
            p.cheapest[b] = low;
            clearBit(rows.data(), r);
        });
        gap = gapBase + c0 - p.sum;
        if (failed || gap <= 0) {
            unmapBlocks(p);
            return Entered::Failed;
        }
        if (!anyBit(rows)) {
            unmapBlocks(p);
            complete(p);
            return Entered::Found;
        }
    }

    const std::uint32_t r = chooseRow(rows, p);
    const Word* br = colsOf(r);
    clearBit(rows.data(), r);
    if (partFrames.size() <= depth) partFrames.emplace_back();
    PartFrame& f = partFrames[depth];
    const std::size_t nb = p.blocks();
    f.meets.assign(nb, 0);
    f.inside.assign(nb, 1);
    for (std::size_t i = 0; i < nb; ++i) {
        for (std::uint32_t j = p.begin[i]; j < p.end[i]; ++j) {
            if (testBit(br, p.cand[j])) {
                f.meets[i] = 1;
            } else {
                f.inside[i] = 0;
            }
        }
    }
    f.fresh.clear();
    forEachAndDown(br, partNode->cols.data(), colWords, [&](std::uint32_t c) {
        if (blockOf[c] < 0) f.fresh.push_back(c);
    });
    unmapBlocks(p);
    f.nodeRows = &rows;
    f.node = &p;
    f.row = r;
    f.k = 0;
    f.found = false;
    return Entered::Branched;
}

// Builds the node's next child in f.child and f.rows; false when it has none
// left. Child k: block k's choice is the first to cover the branching row (so
// the blocks before it choose outside its columns); the last child: a column
// of no block does. After a child k whose block lies inside the row's
// columns, later children would find block k empty.
bool Aura::Search::nextChild(PartFrame& f) {
    const Partition& p = *f.node;
    const std::size_t nb = p.blocks();
    const Word* br = colsOf(f.row);
    for (; f.k <= nb; ++f.k) {
        if (f.k < nb && !f.meets[f.k]) continue;
        if (f.k == nb && f.fresh.empty()) return false;
        Partition& child = f.child;
        child.reset();
        for (std::size_t i = 0; i < nb; ++i) {
            child.openBlock();
            for (std::uint32_t j = p.begin[i]; j < p.end[i]; ++j) {
                const std::uint32_t c = p.cand[j];
                const bool inR = testBit(br, c);
                if (i > f.k || (i == f.k && inR) || (i < f.k && !inR)) child.cand.push_back(c);
            }
            child.closeBlock(cost);
        }
        if (f.k == nb) {
            child.openBlock();
            child.cand.insert(child.cand.end(), f.fresh.begin(), f.fresh.end());
            child.closeBlock(cost);
        }
        f.rows = *f.nodeRows;
        return true;
    }
    return false;
}

// Depth-first over the partition nodes below (rows, p). True when it found
// a cheaper choice than the incumbent (in partBest).
bool Aura::Search::partition(std::vector<Word>& rows, Partition& p) {
    std::vector<Word>* nodeRows = &rows;
    Partition* node = &p;
    std::size_t depth = 0;
    for (;;) {
        const Entered e = enterPart(*nodeRows, *node, depth);
        bool found = e == Entered::Found;
        if (e == Entered::Branched) {
            if (nextChild(partFrames[depth])) {
                nodeRows = &partFrames[depth].rows;
                node = &partFrames[depth].child;
                ++depth;
                continue;
            }
            found = false;
        }
        // Back up to the next frame with a child still to try.
        for (;;) {
            if (depth == 0) return found;
            PartFrame& f = partFrames[depth - 1];
            if (found) f.found = true;
            const bool blocked = f.k < f.node->blocks() && f.inside[f.k];
            ++f.k;
            if (!blocked && nextChild(f)) break;
            found = f.found;
            --depth;
        }
        nodeRows = &partFrames[depth - 1].rows;
        node = &partFrames[depth - 1].child;
    }
}

Aura::Aura(const CovMatrix& matrix) {
    try {
        search = std::make_unique<Search>(matrix);
    } catch (const std::bad_alloc&) {
        throw RuntimeException("Aura: Not enough memory");
    } catch (const std::length_error&) {
        throw RuntimeException("Aura: Not enough memory");
    }
}

Aura::~Aura() = default;

void Aura::setPartitionGap(std::int64_t gap) { search->partitionGap = gap; }
void Aura::setTimeLimit(double seconds) { search->timeLimit = seconds; }
void Aura::setTimeCheck(bool on) { search->timeCheck = on; }
void Aura::setProgress(SearchProgress* progress) { search->progress = progress; }
const AuraStats& Aura::stats() const noexcept { return search->stats; }

std::vector<std::int32_t> Aura::Solve() {
    Search& s = *search;
    s.checkProblem();
    try {
        State root = s.rootState();
        Solution sol;
        s.startTime = ProcessCpuSeconds();
        if (!s.solve(root, sol)) {
            // The limit came before the first cover.
            assert(s.stats.stoppedByTimeLimit);
            State fresh = s.rootState();
            Solution cover;
            s.greedy(fresh, cover);
            return cover.cols;
        }
        return sol.cols;
    } catch (const std::bad_alloc&) {
        throw RuntimeException("Aura: Not enough memory");
    }
}

AuraReduced Aura::Reduce() {
    Search& s = *search;
    s.checkProblem();
    try {
        State root = s.rootState();
        Solution taken;
        s.reduce(root, taken);
        AuraReduced out;
        out.essentials = taken.cols;
        forEachAnd(root.rows.data(), root.rows.data(), s.rowWords,
                   [&](std::uint32_t r) { out.rows.push_back(static_cast<std::int32_t>(r)); });
        forEachAndDown(root.cols.data(), root.cols.data(), s.colWords,
                       [&](std::uint32_t c) { out.columns.push_back(static_cast<std::int32_t>(c)); });
        return out;
    } catch (const std::bad_alloc&) {
        throw RuntimeException("Aura: Not enough memory");
    }
}

}  // namespace kaon
