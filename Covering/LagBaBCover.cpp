#include "Covering/LagBaBCover.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <string>
#include <utility>

#include "Covering/Reduction.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"

namespace kaon {

namespace {

// Hoare's quicksort on the middle element. The pivot value is read once per
// partition: re-reading it after an exchange moved another element into the
// middle position can leave the range unsorted. The two parts of a range
// are disjoint, so sorting the smaller one first (the only recursion, at
// most log2 n deep) and looping on the larger gives the same order.
template <class Before>
void QuickSort(std::vector<LineNode>& a, std::int64_t lo, std::int64_t hi, Before before) {
    while (lo < hi) {
        std::int64_t i = lo;
        std::int64_t j = hi;
        const LineNode pivot = a[static_cast<std::size_t>((lo + hi) / 2)];
        do {
            while (before(a[static_cast<std::size_t>(i)], pivot)) ++i;
            while (before(pivot, a[static_cast<std::size_t>(j)])) --j;
            if (i <= j) {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            QuickSort(a, lo, j, before);
            lo = i;
        } else {
            QuickSort(a, i, hi, before);
            hi = j;
        }
    }
}

template <class Before>
void QuickSort(std::vector<LineNode>& a, Before before) {
    if (a.size() > 1) QuickSort(a, 0, static_cast<std::int64_t>(a.size()) - 1, before);
}

}  // namespace

// ---------------------------------------------------------------------------
// ReducedMatrix

ReducedMatrix::ReducedMatrix(const CovMatrix& matrix, ReductionShared& sharedData) : shared(&sharedData) {
    rows.resize(matrix.rows());
    for (std::uint32_t r = 0; r < matrix.rows(); ++r) rows[r].index = static_cast<std::int32_t>(r);
    columns.resize(matrix.columns());
    for (std::uint32_t k = 0; k < matrix.columns(); ++k) {
        const auto c = static_cast<std::int32_t>(matrix.columns() - 1 - k);
        columns[k].index = c;
        columns[k].cost = matrix.costs[c];
    }
}

void ReducedMatrix::Recount() {
    for (LineNode& r : rows) r.count = 0;
    std::size_t kept = 0;
    for (const LineNode& c : columns) {
        const std::uint8_t* covers = shared->Column(c.index);
        std::int32_t count = 0;
        for (LineNode& r : rows) {
            if (covers[r.index]) {
                ++count;
                ++r.count;
            }
        }
        if (count == 0) continue;
        columns[kept] = c;
        columns[kept++].count = count;
    }
    columns.resize(kept);
}

void ReducedMatrix::Sort() {
    Recount();
    QuickSort(columns, [](const LineNode& a, const LineNode& b) {
        return a.cost < b.cost || (a.cost == b.cost && a.count > b.count);
    });
    QuickSort(rows, [](const LineNode& a, const LineNode& b) { return a.count < b.count; });
}

// Removal marks nodes in the shared flags (indexed by list position) and
// Compact drops them, so a walk over a list can remove while it goes.
void ReducedMatrix::Compact() {
    std::size_t kept = 0;
    for (std::size_t p = 0; p < rows.size(); ++p)
        if (!shared->rowGone[p]) rows[kept++] = rows[p];
    rows.resize(kept);
    kept = 0;
    for (std::size_t p = 0; p < columns.size(); ++p)
        if (!shared->colGone[p]) columns[kept++] = columns[p];
    columns.resize(kept);
}

void ReducedMatrix::RemoveRowsOf(std::int32_t column) {
    const std::uint8_t* covers = shared->Column(column);
    for (std::size_t p = 0; p < rows.size(); ++p)
        if (covers[rows[p].index]) shared->rowGone[p] = 1;
}

void ReducedMatrix::TakeColumn(std::int32_t column) {
    shared->rowGone.assign(rows.size(), 0);
    shared->colGone.assign(columns.size(), 0);
    RemoveRowsOf(column);
    for (std::size_t p = 0; p < columns.size(); ++p)
        if (columns[p].index == column) shared->colGone[p] = 1;
    Compact();
}

void ReducedMatrix::RemoveColumn(std::int32_t column) {
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [column](const LineNode& c) { return c.index == column; });
    if (it != columns.end()) columns.erase(it);
}

// A row without columns (left out by the branches) takes no part.
bool ReducedMatrix::RowDominance(std::vector<LineNode>& taken) {
    Recount();
    std::vector<std::int32_t>& ids = shared->lines;  // row positions with columns
    ids.clear();
    for (std::size_t p = 0; p < rows.size(); ++p)
        if (rows[p].count != 0) ids.push_back(static_cast<std::int32_t>(p));
    SubsetTable& table = shared->lineSets;
    table.reset(ids.size(), columns.size());
    for (std::size_t q = 0; q < columns.size(); ++q) {
        const std::uint8_t* covers = shared->Column(columns[q].index);
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (covers[rows[static_cast<std::size_t>(ids[k])].index]) table.add(k, q);
    }
    table.seal();
    MarkDominatedRows(table, shared->lineDead);
    std::vector<std::uint8_t>& rowGone = shared->rowGone;
    std::vector<std::uint8_t>& colGone = shared->colGone;
    rowGone.assign(rows.size(), 0);
    colGone.assign(columns.size(), 0);
    bool changed = false;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        if (shared->lineDead[k] == 0) continue;
        rowGone[static_cast<std::size_t>(ids[k])] = 1;
        changed = true;
    }
    EssentialColumns(table, shared->lineDead, shared->essentials);
    for (const std::uint32_t q : shared->essentials) {
        taken.push_back(columns[q]);
        RemoveRowsOf(columns[q].index);
        colGone[q] = 1;
        changed = true;
    }
    Compact();
    return changed;
}

bool ReducedMatrix::ColumnDominance() {
    Recount();
    SubsetTable& table = shared->lineSets;
    table.reset(columns.size(), rows.size());
    for (std::size_t q = 0; q < columns.size(); ++q) {
        const std::uint8_t* covers = shared->Column(columns[q].index);
        for (std::size_t p = 0; p < rows.size(); ++p)
            if (covers[rows[p].index]) table.add(q, p);
    }
    table.seal();
    // A pass is quadratic in the columns: a wide node reads the clock as it goes.
    const bool finished = MarkDominatedColumns(
        table, shared->colGone, [&](std::uint32_t q) { return columns[q].cost; },
        [&] { return shared->deadline > 0 && ProcessCpuSeconds() >= shared->deadline; });
    if (!finished) shared->stopped = true;
    shared->rowGone.assign(rows.size(), 0);
    const bool changed = std::find(shared->colGone.begin(), shared->colGone.end(), 1) != shared->colGone.end();
    Compact();
    return changed;
}

bool ReducedMatrix::EssentialReduction(std::vector<LineNode>& taken) {
    Recount();
    std::vector<std::uint8_t>& rowGone = shared->rowGone;
    std::vector<std::uint8_t>& colGone = shared->colGone;
    rowGone.assign(rows.size(), 0);
    colGone.assign(columns.size(), 0);
    bool changed = false;
    for (;;) {
        std::size_t p = 0;
        while (p < rows.size() && (rowGone[p] || rows[p].count != 1)) ++p;
        if (p == rows.size()) break;
        const std::int32_t r = rows[p].index;
        std::size_t q = 0;
        while (q < columns.size() && (colGone[q] || !shared->Column(columns[q].index)[r])) ++q;
        if (q == columns.size()) break;  // unreachable: the count says one column covers it
        taken.push_back(columns[q]);
        RemoveRowsOf(columns[q].index);
        colGone[q] = 1;
        changed = true;
    }
    Compact();
    return changed;
}

// ---------------------------------------------------------------------------
// LagBaBCover

LagBaBCover::LagBaBCover(const CovMatrix& coverMatrix, int mode) : matrix(coverMatrix), reductionMode(mode) {
    try {
        const std::uint32_t rowCount = matrix.rows();
        const std::uint32_t columnCount = matrix.columns();
        shared.rowCount = rowCount;
        shared.byColumn.resize(static_cast<std::size_t>(rowCount) * columnCount);
        for (std::uint32_t c = 0; c < columnCount; ++c)
            for (const std::uint32_t r : matrix.rowsOf(c)) shared.byColumn[static_cast<std::size_t>(c) * rowCount + r] = 1;
        root = ReducedMatrix(matrix, shared);
        std::int64_t total = 0;
        for (std::uint32_t c = 0; c < columnCount; ++c) total += matrix.costs[c];
        upperBound = infinity = total + 1;
    } catch (const std::bad_alloc&) {
        throw RuntimeException("Aura: Not enough memory");
    }
}

std::vector<std::int32_t> LagBaBCover::Solve() {
    // The search cannot tell an uncoverable row: reductions keep it and the
    // bound only grows on it, so such a matrix would end with a partial
    // cover. Dominance assumes no column pays to be taken. Refuse both here.
    const std::string uncovered = "LagBaBCover::Solve: Something's wrong. Some rows are not covered.";
    for (std::uint32_t r = 0; r < matrix.rows(); ++r)
        if (matrix.columnsOf(r).empty()) throw RuntimeException(uncovered);
    if (std::any_of(matrix.costs.begin(), matrix.costs.end(), [](std::int32_t c) { return c < 0; }))
        throw RuntimeException("LagBaBCover::Solve: Negative column cost");

    std::vector<std::int32_t> result;
    try {
        startTime = ProcessCpuSeconds();
        if (timeLimit > 0) shared.deadline = static_cast<double>(startTime) + timeLimit;
        Search(root, solution);
        for (std::int32_t p = solution.head; p >= 0; p = solutionNodes[p].next)
            result.push_back(solutionNodes[p].column.index);
    } catch (const std::bad_alloc&) {
        throw RuntimeException("Aura: Not enough memory");
    }
    return result;
}

void LagBaBCover::Append(SolutionList& list, const LineNode& column) {
    std::int32_t p = freeNodes;
    if (p >= 0) {
        freeNodes = solutionNodes[p].next;
        solutionNodes[p] = SolutionNode{column, -1};
    } else {
        p = static_cast<std::int32_t>(solutionNodes.size());
        solutionNodes.push_back(SolutionNode{column, -1});
    }
    if (list.tail >= 0)
        solutionNodes[list.tail].next = p;
    else
        list.head = p;
    list.tail = p;
    list.cost += column.cost;
}

void LagBaBCover::AppendList(SolutionList& list, SolutionList& tail) {
    if (tail.head >= 0) {
        if (list.tail >= 0)
            solutionNodes[list.tail].next = tail.head;
        else
            list.head = tail.head;
        list.tail = tail.tail;
    }
    list.cost += tail.cost;
    tail = SolutionList{};
}

void LagBaBCover::Free(SolutionList& list) {
    if (list.head >= 0) {
        solutionNodes[list.tail].next = freeNodes;
        freeNodes = list.head;
    }
    list = SolutionList{};
}

ReducedMatrix& LagBaBCover::CopyAt(std::size_t depth, const ReducedMatrix& source) {
    while (excludeCopies.size() <= depth) excludeCopies.push_back(std::make_unique<ReducedMatrix>());
    ReducedMatrix& copy = *excludeCopies[depth];
    copy = source;  // reuses the copy's capacity
    return copy;
}

void LagBaBCover::add_to_solution_masked(SolutionList& list, const ReducedMatrix& matrixNode,
                                         const std::vector<std::uint8_t>& mask, std::int32_t n) {
    columnPosition.assign(matrix.columns(), -1);
    for (std::size_t q = 0; q < matrixNode.columns.size(); ++q)
        columnPosition[matrixNode.columns[q].index] = static_cast<std::int32_t>(q);
    for (std::int32_t p = n - 1; p >= 0; --p) {
        if (!mask[p]) continue;
        if (columnPosition[p] < 0)
            throw KaonException("LagBaBCover::add_to_solution_masked: could not find column link");
        Append(list, matrixNode.columns[columnPosition[p]]);
    }
}

bool LagBaBCover::FullReduction(ReducedMatrix& matrixNode) {
    if (matrixNode.columns.empty()) return false;
    bool any = false;
    bool columnsDone = false;
    bool changed = true;
    while (changed && !shared.stopped) {
        changed = matrixNode.RowDominance(taken);
        any = any || changed;
        if (changed || !columnsDone) {
            changed = matrixNode.ColumnDominance();
            columnsDone = true;
            any = any || changed;
        }
    }
    return any;
}

void LagBaBCover::ReduceNode(ReducedMatrix& matrixNode, SolutionList& list, std::size_t depth) {
    taken.clear();
    if (reductionMode == 2 || (reductionMode == 1 && depth == 0))
        FullReduction(matrixNode);
    else
        matrixNode.EssentialReduction(taken);
    SolutionList fixed;
    for (const LineNode& column : taken) Append(fixed, column);
    matrixNode.fixedCost += fixed.cost;
    AppendList(list, fixed);
}

// The clock is read every 16 nodes: a node costs far more than the read, but
// there are many of them.
bool LagBaBCover::OutOfTime() {
    if (timeLimit <= 0 || timeUp || (stats.nodes & 15) != 0) return timeUp;
    timeUp = static_cast<double>(ProcessCpuSeconds() - startTime) >= timeLimit;
    return timeUp;
}

// The open nodes are the branches still to take below the frames of the
// current path and the node entered, inside its parent's subtree.
void LagBaBCover::ShowProgress(std::size_t depth) {
    if (progress == nullptr || !progress->due()) return;
    std::int64_t bound = upperBound;
    for (std::size_t k = 0; k < depth; ++k)
        if (!frames[k].excludeRan) bound = std::min(bound, frames[k].bound);
    if (depth > 0) bound = std::min(bound, frames[depth - 1].bound);
    if (bound == infinity) bound = 0;
    progress->show(stats.nodes, upperBound == infinity ? -1 : upperBound, bound);
}

// Enters one node: a node that is cut, finished by its bound or a leaf
// gives its outcome at once (Found: its columns appended to list, or Cut);
// otherwise it takes its branching column in node, keeps the node before
// that in excludeCopies[depth] and returns Branched with frames[depth] set.
LagBaBCover::Entered LagBaBCover::Enter(ReducedMatrix& node, SolutionList& list, NodeNumber number,
                                        std::size_t depth) {
    ++stats.nodes;
    stats.maxDepth = std::max(stats.maxDepth, depth);
    ShowProgress(depth);
    ReduceNode(node, list, depth);

    if (!node.rows.empty() && !node.columns.empty()) {
        // With nothing left to gain the bound would cut the node anyway.
        // Past the time limit every node below the root is cut: the root
        // has a cover by then.
        if (node.fixedCost >= upperBound || (depth > 0 && OutOfTime())) {
            list.cost = infinity;
            return Entered::Cut;
        }
        node.Sort();
        viewRows.clear();
        for (const LineNode& r : node.rows) viewRows.push_back(r.index);
        viewColumns.clear();
        for (const LineNode& c : node.columns) viewColumns.push_back(c.index);
        const std::int64_t target = upperBound - node.fixedCost;
        lag.Run(LagNode{matrix, viewRows, viewColumns}, stallLimit, iterationLimit, stepFactor, lambdaMin, target);
        ++stats.lagRuns;
        stats.lagSteps += static_cast<std::uint64_t>(lag.StepsRun());
        const std::int64_t bound = lag.BestLowerCeil();
        const std::int64_t heuristic = lag.HeuristicCost();
        if (bound >= target) {
            list.cost = infinity;
            return Entered::Cut;
        }
        if (bound == heuristic || node.fixedCost + heuristic < upperBound) {
            coverMask.assign(matrix.columns(), 0);
            const std::vector<std::uint8_t>& cover = lag.BestCover();
            for (std::size_t j = 0; j < viewColumns.size(); ++j)
                if (cover[j]) coverMask[viewColumns[j]] = 1;
        }
        if (bound == heuristic) {
            add_to_solution_masked(list, node, coverMask, static_cast<std::int32_t>(matrix.columns()));
            upperBound = node.fixedCost + heuristic;
            recordOpen = false;
            recordNode = number;
            return Entered::Found;
        }
        if (node.fixedCost + heuristic < upperBound) {
            upperBound = node.fixedCost + heuristic;
            recordOpen = true;
            recordNode = number;
            std::swap(recordMask, coverMask);
            recordMatrix = node;
        }

        const std::int32_t branch = lag.BranchColumn();
        const auto at = std::find_if(node.columns.begin(), node.columns.end(),
                                     [branch](const LineNode& c) { return c.index == branch; });
        if (at == node.columns.end())
            throw RuntimeException("LagBaBCover::Search: branching column not found");
        const LineNode chosen = *at;

        CopyAt(depth, node);
        if (frames.size() <= depth) frames.resize(depth + 1);
        Frame& f = frames[depth];
        f.list = &list;
        f.number = number;
        f.column = chosen.index;
        f.excludeRan = false;
        f.bound = node.fixedCost + bound;
        f.include = SolutionList{};
        f.exclude = SolutionList{};
        Append(f.include, chosen);
        node.fixedCost += chosen.cost;
        node.TakeColumn(chosen.index);
        return Entered::Branched;
    }

    assert(node.rows.empty());  // every row keeps a column: checked at the root, kept by the reductions
    if (node.fixedCost >= upperBound) return Entered::Cut;
    upperBound = node.fixedCost;
    recordOpen = false;
    return Entered::Found;
}

// Depth-first over the nodes below top, nodes numbered in the order
// entered: first the branch that takes a node's column (in the node's own
// matrix), then the one that forbids it (in the depth's copy). Found when the
// search found a cover cheaper than the bound it started with; its columns
// are then appended to list.
LagBaBCover::Entered LagBaBCover::Search(ReducedMatrix& top, SolutionList& list) {
    ReducedMatrix* node = &top;
    SolutionList* into = &list;
    NodeNumber number = lastNode;
    std::size_t depth = 0;
    for (;;) {
        Entered e = Enter(*node, *into, number, depth);
        if (e == Entered::Branched) {
            into = &frames[depth].include;
            number = ++lastNode;
            ++depth;
            continue;
        }
        // Back up to the next frame with a branch still to take.
        for (;;) {
            if (depth == 0) return e;
            Frame& f = frames[depth - 1];
            if (!f.excludeRan) {
                if (e == Entered::Cut) f.include.cost = infinity;
                f.excludeRan = true;
                node = excludeCopies[depth - 1].get();
                node->RemoveColumn(f.column);
                into = &f.exclude;
                number = ++lastNode;
                break;
            }
            if (e == Entered::Cut) f.exclude.cost = infinity;
            SolutionList& parent = *f.list;
            e = Entered::Found;
            if (f.include.cost < f.exclude.cost) {
                AppendList(parent, f.include);
                Free(f.exclude);
            } else if (f.exclude.cost == infinity) {
                Free(f.include);
                Free(f.exclude);
                if (recordOpen && recordNode == f.number) {
                    add_to_solution_masked(parent, recordMatrix, recordMask, static_cast<std::int32_t>(matrix.columns()));
                    recordOpen = false;
                } else {
                    e = Entered::Cut;
                }
            } else {
                AppendList(parent, f.exclude);
                Free(f.include);
            }
            --depth;
        }
    }
}

}  // namespace kaon
