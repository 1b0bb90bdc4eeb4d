#include "Covering/FastCover.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "Covering/FastCoverMask.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"

namespace kaon {
namespace {

// Costs are integers, so a node whose bound exceeds upper - 1 holds no better
// cover; the margin absorbs the rounding of the bound's sums.
constexpr double kMargin = 1e-6;

// The subgradient schedules: the root climbs long and from a wide step; a
// node starts from its parent's multipliers and only needs a short climb.
constexpr int kRootSteps = 3000;
// Lambda scales the step: a multiplier moves by lambda * (upper - value) / norm times its
// subgradient. With upper 20, value 12 and norm 4 the first factor is 2 * 8 / 4 = 4.
constexpr double kRootLambda = 2.0;
// Steps in a row without a better bound before lambda is halved.
constexpr int kRootStall = 20;
constexpr int kNodeSteps = 60;
constexpr double kNodeLambda = 2.0;
constexpr int kNodeStall = 10;
// Ten halvings take lambda from 2 to about 0.00195 and end a climb with steps to spare. At a node
// the 60 steps run out first, as they leave room for five halvings at most.
constexpr double kMinLambda = 0.002;
// The refinement: the share of the open rows that the fixed columns of the
// best cover first cover, its growth after a round without a better cover,
// and the climb on the rest.
constexpr double kRefineStart = 0.3;
// Without a better cover the share runs 0.3, 0.33, 0.363 and passes 1 after 13 rounds, which ends
// the refinement; a better cover sets it back to the start.
constexpr double kRefineGrowth = 1.1;
constexpr int kRefineSteps = 300;
// The share of the best cover's cost by which the root's bound must fall short
// for the search to refine its best cover: on the weighted OR-Library sets it
// stays under a sixth, on random problems of near-unit costs over a quarter.
constexpr double kWideGap = 0.2;
// The branch column: averaged Lagrangean choice nearest this, over one half
// so that the first branch, which takes the column, is the likelier one (on
// OR-Library sets B-D half the time of the most fractional; scpd3 a quarter).
constexpr double kBranchTarget = 0.75;

// A negative number would become a huge index, so markers such as -1 and ~j must be tested or
// decoded before they get here.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// The outcome of a cover known to be minimal.
SolveOutcome Proven(const CovMatrix& matrix, std::vector<std::int32_t> cover) {
    SolveOutcome result;
    std::sort(cover.begin(), cover.end());
    for (const std::int32_t j : cover) result.cost += matrix.costs[At(j)];
    result.columns = std::move(cover);
    result.lowerBound = result.cost;
    result.proven = true;
    return result;
}

}  // namespace

// Runs a search whose costs and masks are already filled in: bit r is local row r, bit k is
// columns[k], at most 64 of each. On entry cover holds the columns fixed beforehand. True means
// the search's choice has been appended; on false cover is as it was on entry, and a cover found
// on the way has been offered as an upper bound.
inline bool FastCover::FinishSmall(MaskSearch& search, std::size_t rows, std::span<const std::int32_t> columns,
                            std::vector<std::int32_t>& cover) {
    // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own. Three
    // rows give (1 << 3) - 1 = 0b111.
    const std::uint64_t open = rows == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << rows) - 1;
    const std::uint64_t allowed = columns.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << columns.size()) - 1;
    const bool solved = search.Run(open, allowed);
    stats.nodes += search.nodes;
    if (!solved && !search.found) return false;
    const std::size_t fixedEnd = cover.size();
    // Clearing the lowest set bit each time visits the chosen bits in ascending order: 0b1010
    // gives 1, then 3.
    for (std::uint64_t chosen = search.best; chosen != 0; chosen &= chosen - 1)
        cover.push_back(columns[At(std::countr_zero(chosen))]);
    if (solved) return true;
    // The full search takes over from the best cover found.
    std::int64_t cost = 0;
    // The sum includes the columns fixed beforehand, since Offer compares costs of covers of the
    // whole table.
    for (const std::int32_t j : cover) cost += matrix.costs[At(j)];
    Offer(cost, cover);
    cover.resize(fixedEnd);
    return false;
}

// Builds the masks from the open rows and active columns alone, so cover must come in holding the
// taken columns.
bool FastCover::SolveSmall(std::span<const std::int32_t> rows, std::span<const std::int32_t> columns,
                           std::vector<std::int32_t>& cover) {
    MaskSearch search;
    // rows and columns are increasing; a row's local number is its place among them.
    const auto localRow = [&](std::int32_t i) {
        return static_cast<int>(std::lower_bound(rows.begin(), rows.end(), i) - rows.begin());
    };
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::int32_t j = columns[k];
        search.cost[k] = matrix.costs[At(j)];
        for (const std::int32_t i : matrix.rowsOf(j)) {
            const auto r = static_cast<std::size_t>(localRow(i));
            // A column also covers rows outside the list, for which the search lands on the next
            // larger one or the end. With rows {2, 5}, row 3 gives r = 1, and rows[1] = 5 shows it
            // is not there.
            if (r == rows.size() || rows[r] != i) continue;
            search.colRows[k] |= std::uint64_t{1} << r;
            search.rowCols[r] |= std::uint64_t{1} << k;
        }
    }
    return FinishSmall(search, rows.size(), columns, cover);
}

bool FastCover::SolveFewRows(std::vector<std::int32_t>& cover) {
    // The columns that meet no row are left out (a per-output table may hold
    // hundreds of them), the rest keep their order.
    std::int32_t used = 0;
    for (std::int32_t j = 0; j < n; ++j) used += matrix.rowsOf(j).empty() ? 0 : 1;
    if (used > 64) return false;
    MaskSearch search;
    std::array<std::int32_t, 64> columns{};
    std::size_t k = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        if (matrix.rowsOf(j).empty()) continue;
        columns[k] = j;
        search.cost[k] = matrix.costs[At(j)];
        for (const std::int32_t i : matrix.rowsOf(j)) {
            search.colRows[k] |= std::uint64_t{1} << i;
            search.rowCols[At(i)] |= std::uint64_t{1} << k;
        }
        ++k;
    }
    maskColumns = k;
    return FinishSmall(search, At(m), std::span(columns).first(k), cover);
}

bool FastCover::SolveNarrow(std::vector<std::int32_t>& cover) {
    if (m <= 64 && n <= 64) {
        // The table as it is: its own numbers are the search's.
        MaskSearch search;
        std::array<std::int32_t, 64> all{};
        for (std::int32_t j = 0; j < n; ++j) {
            all[At(j)] = j;
            search.cost[At(j)] = matrix.costs[At(j)];
            for (const std::int32_t i : matrix.rowsOf(j)) {
                search.colRows[At(j)] |= std::uint64_t{1} << i;
                search.rowCols[At(i)] |= std::uint64_t{1} << j;
            }
        }
        maskColumns = At(n);
        return FinishSmall(search, At(m), std::span(all).first(At(n)), cover);
    }
    if (m <= 64) return SolveFewRows(cover);
    if (n > 128) return false;
    MaskSearch search;
    NarrowTable left;
    if (!ReduceNarrow(matrix, search, left)) return false;
    cover = std::move(left.taken);
    if (left.rows == 0 || FinishSmall(search, left.rows, left.columns, cover)) return true;
    cover.clear();
    return false;
}

// Splits the reduced root into problems that share no open row, so their costs and bounds add up.
// Needs BuildActive to have run. Returns false, with result untouched, when there are fewer than
// two blocks.
bool FastCover::SolveBlocks(SolveOutcome& result) {
    // Number the blocks: open rows joined through their free columns.
    std::vector<std::int32_t> block(At(m), -1), rowAt(At(m), 0), queue;
    std::int32_t blocks = 0;
    for (const std::int32_t first : openRows) {
        if (block[At(first)] >= 0) continue;
        block[At(first)] = blocks;
        queue.assign(1, first);
        // A row is numbered as it is queued, not as it is popped, so it enters the queue once.
        while (!queue.empty()) {
            const std::int32_t i = queue.back();
            queue.pop_back();
            for (const std::int32_t j : matrix.columnsOf(i)) {
                if (state[At(j)] != kFree) continue;
                for (const std::int32_t k : matrix.rowsOf(j))
                    if (rowCover[At(k)] == 0 && block[At(k)] < 0) {
                        block[At(k)] = blocks;
                        queue.push_back(k);
                    }
            }
        }
        ++blocks;
    }
    // A single block would hand the same problem to a new solver, which would split it again
    // without end.
    if (blocks < 2) return false;

    // Each block is a problem of its own, in the order of its first row.
    std::vector<std::vector<std::int32_t>> rowsOfBlock(At(blocks)), columnsOfBlock(At(blocks));
    for (const std::int32_t i : openRows) {
        // A row's number within its block is the block's size before it is added.
        rowAt[At(i)] = static_cast<std::int32_t>(rowsOfBlock[At(block[At(i)])].size());
        rowsOfBlock[At(block[At(i)])].push_back(i);
    }
    // The open rows of an active column lie in one block, so the first decides; BuildActive leaves
    // out columns with no open row, so there is a first.
    for (std::size_t a = 0; a < activeCols.size(); ++a)
        columnsOfBlock[At(block[At(activeRows[At(activeStart[a])])])].push_back(activeCols[a]);

    blockParts.clear();
    for (std::int32_t b = 0; b < blocks; ++b) {
        const std::vector<std::int32_t>& rows = rowsOfBlock[At(b)];
        const std::vector<std::int32_t>& columns = columnsOfBlock[At(b)];
        // Compressed columns: those of column k are ids[start[k]] up to ids[start[k + 1]]. Rows
        // {0, 2} and {1} give start {0, 2, 3} and ids {0, 2, 1}.
        std::vector<std::uint32_t> start{0}, ids;
        for (const std::int32_t j : columns) {
            for (const std::int32_t i : matrix.rowsOf(j))
                if (rowCover[At(i)] == 0) ids.push_back(static_cast<std::uint32_t>(rowAt[At(i)]));
            start.push_back(static_cast<std::uint32_t>(ids.size()));
        }
        CovMatrix& part =
            blockParts.emplace_back(static_cast<std::uint32_t>(rows.size()), std::move(start), std::move(ids));
        for (std::size_t k = 0; k < columns.size(); ++k) part.costs[k] = matrix.costs[At(columns[k])];
    }
    // -1 marks a greedy cost not yet computed; BlockGreedyCost fills it in on first use.
    blockGreedy.assign(At(blocks), -1);

    std::vector<std::int32_t> cover;
    // Both running totals start with the cost of the columns the root reductions took, which
    // belong to no block.
    blockCost = fixedCost;
    blockBound = fixedCost;
    bool proven = true;
    for (std::int32_t j = 0; j < n; ++j)
        if (state[At(j)] == kTaken) cover.push_back(j);
    // The loop counter is a member because ShowBlockProgress reads it while a block's solver is
    // running.
    for (blockAt = 0; blockAt < blockParts.size(); ++blockAt) {
        if (progress->due()) ShowBlockProgress(0, -1, 0);
        // The blocks share the time left; a block past it still returns a cover.
        SolveLimits partLimits;
        // Zero seconds means no limit, so an exhausted budget is passed on as a millisecond rather
        // than 0, which would let the block run unbounded.
        if (limitSeconds > 0)
            partLimits.seconds =
                std::max(limitSeconds - (static_cast<double>(ProcessCpuSeconds()) - startSeconds), 1e-3);
        FastCover solver(blockParts[blockAt]);
        // Both links must be set before Solve: without progress the block would create a display
        // of its own, and without whole it would report its own numbers instead of the totals.
        solver.whole = this;
        solver.progress = progress;
        const SolveOutcome solved = solver.Solve(partLimits);
        stats.nodes += solver.SearchStats().nodes;
        stats.steps += solver.SearchStats().steps;
        stats.refinements += solver.SearchStats().refinements;
        const std::vector<std::int32_t>& columns = columnsOfBlock[blockAt];
        // The block's solver numbers columns from 0, so they are mapped back to this table's
        // numbers.
        for (const std::int32_t k : solved.columns) cover.push_back(columns[At(k)]);
        blockCost += solved.cost;
        blockBound += solved.lowerBound;
        proven = proven && solved.proven;
        stopped = stopped || solved.stopped;
    }
    const std::int64_t bound = blockBound;
    blockParts.clear();
    std::sort(cover.begin(), cover.end());
    result.cost = 0;
    for (const std::int32_t j : cover) result.cost += matrix.costs[At(j)];
    result.columns = std::move(cover);
    // One unproven block leaves the whole unproven; the sum of the block bounds then still holds
    // as a lower bound.
    result.lowerBound = proven ? result.cost : bound;
    result.proven = proven;
    result.stopped = stopped;
    return true;
}

// A block's solver borrows its display and must leave it running, so only an owner ends it.
// Clearing progress lets a later Solve create a new one.
void FastCover::EndProgress() {
    if (ownProgress == nullptr) return;
    ownProgress.reset();
    progress = nullptr;
}

void FastCover::ShowProgress(std::uint64_t nodes, std::int64_t cover, std::int64_t bound) {
    if (whole == nullptr)
        progress->show(nodes, cover, bound);
    else
        whole->ShowBlockProgress(nodes, cover, bound);
}

// Turns the numbers of the running block into totals for the whole: finished blocks at their cost,
// the running one at its best cover, later ones at a greedy cover. With 12 finished, 5 running and
// greedy costs 4 and 6 to come it shows 27. Later blocks add nothing to the bound, which stays
// valid because costs are not negative.
void FastCover::ShowBlockProgress(std::uint64_t nodes, std::int64_t cover, std::int64_t bound) {
    std::int64_t total = blockCost + (cover >= 0 ? cover : BlockGreedyCost(blockAt));
    for (std::size_t b = blockAt + 1; b < blockParts.size(); ++b) total += BlockGreedyCost(b);
    ShowProgress(stats.nodes + nodes, total, blockBound + bound);
}

std::int64_t FastCover::BlockGreedyCost(std::size_t b) {
    // Priced only once the line is shown, so that a quick solve pays nothing.
    if (blockGreedy[b] < 0) {
        const CovMatrix& part = blockParts[b];
        // One vector of ones, as long as the larger dimension, serves both as the rows to cover
        // and as the usable columns.
        const std::vector<std::uint8_t> all(std::max(part.rows(), part.columns()), 1);
        std::vector<double> price(part.costs.begin(), part.costs.end());
        std::vector<std::int32_t> chosen;
        blockGreedy[b] = greedy.Run(part, std::span(all).first(part.rows()), std::span(all).first(part.columns()),
                                    price, chosen);
    }
    return blockGreedy[b];
}

FastCover::FastCover(const CovMatrix& problem)
    : matrix(problem), m(static_cast<std::int32_t>(problem.rows())), n(static_cast<std::int32_t>(problem.columns())) {
    // An empty row has no cover at all. Ruling it out here lets ReduceRoot ignore the result of
    // Propagate.
    for (std::int32_t i = 0; i < m; ++i)
        if (matrix.columnsOf(i).empty())
            throw RuntimeException("FastCover::Solve: Something's wrong. Some rows are not covered.");
    // The bounds rely on this: the cost of the taken columns is used as a lower bound for whatever
    // is added to them.
    if (std::any_of(matrix.costs.begin(), matrix.costs.end(), [](std::int32_t c) { return c < 0; }))
        throw RuntimeException("FastCover::Solve: Negative column cost");
}

// Sets up the state with no column decided and no row covered. A second call returns at once and
// does not reset anything.
void FastCover::Prepare() {
    if (prepared) return;
    prepared = true;
    state.assign(At(n), kFree);
    rowCover.assign(At(m), 0);
    rowLive.assign(At(m), 1);
    rowFree.resize(At(m));
    for (std::int32_t i = 0; i < m; ++i) rowFree[At(i)] = static_cast<std::int32_t>(matrix.columnsOf(i).size());
    u.assign(At(m), 0);
    bestU.assign(At(m), 0);
    subgradient.assign(At(m), 0);
    reduced.assign(At(n), 0);
    xAverage.assign(At(n), 0);
    mark.assign(At(std::max(m, n)), 0);
    scratchUsable.assign(At(n), 0);
    scratchPrice.assign(At(n), 0);
    // A row's multiplier starts at the least cost per row of its columns.
    for (std::int32_t i = 0; i < m; ++i) {
        // These multipliers leave no reduced cost negative: a column of cost 6 over 3 rows offers
        // 2 per row, so its rows get at most 2 each and 6 together. The first bound is then simply
        // their sum.
        double least = std::numeric_limits<double>::max();
        for (const std::int32_t j : matrix.columnsOf(i))
            least = std::min(least, static_cast<double>(matrix.costs[At(j)]) /
                                        static_cast<double>(matrix.rowsOf(j).size()));
        u[At(i)] = least;
    }
    firstU = u;
}

// Nothing goes to pending, as the rows that lose a free column here are covered by the same step.
void FastCover::Take(std::int32_t j) {
    state[At(j)] = kTaken;
    fixedCost += matrix.costs[At(j)];
    trail.push_back(j);
    for (const std::int32_t i : matrix.rowsOf(j)) {
        --rowFree[At(i)];
        ++rowCover[At(i)];
    }
}

// Open rows left with one free column or none are queued, so Propagate has to run before the node
// is used further.
void FastCover::Forbid(std::int32_t j) {
    state[At(j)] = kForbidden;
    // ~j is negative even for column 0, where -j would look like a taken column.
    trail.push_back(~j);
    for (const std::int32_t i : matrix.rowsOf(j)) {
        --rowFree[At(i)];
        if (rowCover[At(i)] == 0 && rowFree[At(i)] <= 1) pending.push_back(i);
    }
}

// Reverses decisions, newest first, until markAt entries remain. pending is not rolled back, so it
// must be empty here; Evaluate leaves it so on every return.
void FastCover::Undo(std::size_t markAt) {
    while (trail.size() > markAt) {
        const std::int32_t t = trail.back();
        trail.pop_back();
        const std::int32_t j = t >= 0 ? t : ~t;
        state[At(j)] = kFree;
        if (t >= 0) fixedCost -= matrix.costs[At(j)];
        for (const std::int32_t i : matrix.rowsOf(j)) {
            ++rowFree[At(i)];
            if (t >= 0) --rowCover[At(i)];
        }
    }
}

// Takes the last free column of each queued open row. False means an open row has none left, so
// the node holds no cover; the queue is then emptied to keep its rows from leaking into the next
// node.
bool FastCover::Propagate() {
    while (!pending.empty()) {
        const std::int32_t i = pending.back();
        pending.pop_back();
        if (rowCover[At(i)] != 0) continue;
        if (rowFree[At(i)] == 0) {
            pending.clear();
            return false;
        }
        // ReduceRoot queues all rows, including those that still have a choice.
        if (rowFree[At(i)] > 1) continue;
        for (const std::int32_t j : matrix.columnsOf(i)) {
            if (state[At(j)] != kFree) continue;
            Take(j);
            break;
        }
    }
    return true;
}

bool FastCover::RowDominance() {
    // Row i is dropped when another open row's free columns all cover i:
    // covering that row covers i. Of two equal rows the later one goes.
    bool changed = false;
    for (std::int32_t i = 0; i < m; ++i) {
        if (rowCover[At(i)] != 0) continue;
        std::int32_t pivot = -1;
        for (const std::int32_t j : matrix.columnsOf(i)) {
            if (state[At(j)] != kFree) continue;
            mark[At(j)] = 1;
            if (pivot < 0 || matrix.rowsOf(j).size() < matrix.rowsOf(pivot).size()) pivot = j;
        }
        // Candidates are the rows of i's shortest free column, which keeps the scan short; a
        // dominating row without that column is not looked at and i just stays. Each open row
        // needs a free column here, which Propagate ensures.
        for (const std::int32_t k : matrix.rowsOf(pivot)) {
            if (k == i || rowCover[At(k)] != 0 || rowFree[At(k)] > rowFree[At(i)]) continue;
            // With equal counts, inclusion means equal sets; skipping the later row keeps the two
            // from dropping each other.
            if (rowFree[At(k)] == rowFree[At(i)] && k > i) continue;
            bool inside = true;
            for (const std::int32_t j : matrix.columnsOf(k))
                if (state[At(j)] == kFree && mark[At(j)] == 0) {
                    inside = false;
                    break;
                }
            if (!inside) continue;
            // The extra count closes the row for the whole search: it is not on the trail, so Undo
            // cannot take it back. rowLive tells the greedy covers to leave the row out as well.
            rowLive[At(i)] = 0;
            ++rowCover[At(i)];
            changed = true;
            break;
        }
        for (const std::int32_t j : matrix.columnsOf(i)) mark[At(j)] = 0;
    }
    return changed;
}

bool FastCover::ColumnDominance() {
    // Column j goes when one free column covers its open rows at no more
    // cost, or when the cheapest other columns of its rows cost no more
    // together. Either way some minimum cover avoids j.
    bool changed = false;
    for (std::int32_t j = 0; j < n; ++j) {
        if (state[At(j)] != kFree) continue;
        std::int32_t openCount = 0;
        std::int32_t pivot = -1;
        double cheapest = 0;
        for (const std::int32_t i : matrix.rowsOf(j)) {
            if (rowCover[At(i)] != 0) continue;
            ++openCount;
            mark[At(i)] = 1;
            // A column covering all of j's open rows must cover this one too, so the row with the
            // fewest free columns gives the shortest complete list of candidates.
            if (pivot < 0 || rowFree[At(i)] < rowFree[At(pivot)]) pivot = i;
            double least = std::numeric_limits<double>::max();
            for (const std::int32_t k : matrix.columnsOf(i))
                if (k != j && state[At(k)] == kFree) least = std::min(least, static_cast<double>(matrix.costs[At(k)]));
            cheapest += least;
        }
        const std::int32_t cost = matrix.costs[At(j)];
        // If the cheapest other columns of j's two rows cost 2 and 3, j goes at cost 5 or more. A
        // row with no other free column contributes the largest double, which keeps j.
        bool dominated = openCount == 0 || static_cast<double>(cost) >= cheapest;
        if (!dominated) {
            for (const std::int32_t k : matrix.columnsOf(pivot)) {
                if (k == j || state[At(k)] != kFree || matrix.costs[At(k)] > cost) continue;
                std::int32_t hits = 0;
                // Marks are set on j's open rows alone, so k covers them all exactly when the hits
                // reach openCount.
                for (const std::int32_t i : matrix.rowsOf(k)) hits += mark[At(i)];
                if (hits < openCount) continue;
                if (matrix.costs[At(k)] == cost && k > j) {
                    // Equal cost: j yields only when k does not cover exactly the same rows,
                    // or when it comes later.
                    std::int32_t kOpen = 0;
                    for (const std::int32_t i : matrix.rowsOf(k)) kOpen += rowCover[At(i)] == 0 ? 1 : 0;
                    if (kOpen == openCount) continue;
                }
                dominated = true;
                break;
            }
        }
        for (const std::int32_t i : matrix.rowsOf(j)) mark[At(i)] = 0;
        if (!dominated) continue;
        Forbid(j);
        changed = true;
    }
    return changed;
}

// Alternates forced columns with both dominance tests, at most four times, since each can open the
// way for the others. The last Propagate handles rows that column dominance left with one free
// column.
void FastCover::ReduceRoot() {
    for (std::int32_t i = 0; i < m; ++i) pending.push_back(i);
    for (int pass = 0; pass < 4; ++pass) {
        Propagate();
        const bool rows = RowDominance();
        const bool columns = ColumnDominance();
        if (!rows && !columns) break;
    }
    Propagate();
    // Emptying the trail makes the reductions permanent: no later Undo reaches them, and their
    // cost stays in fixedCost.
    trail.clear();
}

// Open rows of active column a lie from activeStart[a] up to activeStart[a + 1] in activeRows.
// Columns with no open row are left out, though they remain free.
void FastCover::BuildActive() {
    openRows.clear();
    for (std::int32_t i = 0; i < m; ++i)
        if (rowCover[At(i)] == 0) openRows.push_back(i);
    activeCols.clear();
    activeStart.clear();
    activeRows.clear();
    activeStart.push_back(0);
    for (std::int32_t j = 0; j < n; ++j) {
        if (state[At(j)] != kFree) continue;
        const std::size_t before = activeRows.size();
        for (const std::int32_t i : matrix.rowsOf(j))
            if (rowCover[At(i)] == 0) activeRows.push_back(i);
        if (activeRows.size() == before) continue;
        activeCols.push_back(j);
        activeStart.push_back(static_cast<std::int32_t>(activeRows.size()));
    }
}

// For multipliers of at least 0 this bounds every cover of the node from below. With fixedCost 3,
// multipliers 2 and 1.5, a column of cost 3 over both rows and one of cost 2 over the first, the
// reduced costs are -0.5 and 0 and the value is 3 + 3.5 - 0.5 = 6.
double FastCover::LagrangeanValue(std::vector<double>& rc) const {
    double value = static_cast<double>(fixedCost);
    for (const std::int32_t i : openRows) value += u[At(i)];
    for (std::size_t a = 0; a < activeCols.size(); ++a) {
        const std::int32_t j = activeCols[a];
        double r = matrix.costs[At(j)];
        for (std::int32_t p = activeStart[a]; p < activeStart[a + 1]; ++p) r -= u[At(activeRows[At(p)])];
        rc[At(j)] = r;
        if (r < 0) value += r;
    }
    return value;
}

// With upper 10, a bound of 9.1 cuts, because the next whole cost is 10 already; a bound of 9 does
// not.
bool FastCover::Cuts(double bound) const {
    return bound - kMargin > static_cast<double>(upper - 1);
}

// Raises the bound by subgradient steps and returns false when it cuts the node. It leaves the
// best multipliers in u and their bound in nodeBound, but reduced belongs to the last step, so
// callers run LagrangeanValue again. upper must be set first, as it gives the step length.
bool FastCover::Ascend(int maxSteps, double lambda, int stallSteps, int heuristicEvery) {
    double bestValue = -std::numeric_limits<double>::max();
    int stall = 0;
    for (int step = 0; step < maxSteps; ++step) {
        ++stats.steps;
        const double value = LagrangeanValue(reduced);
        for (const std::int32_t i : openRows) subgradient[At(i)] = 1;
        for (std::size_t a = 0; a < activeCols.size(); ++a) {
            const std::int32_t j = activeCols[a];
            const double x = reduced[At(j)] < 0 ? 1.0 : 0.0;
            // A fading average of how often the column is chosen, restarted at each climb;
            // BranchColumn reads it.
            xAverage[At(j)] = step == 0 ? x : 0.9 * xAverage[At(j)] + 0.1 * x;
            if (x == 0) continue;
            // Ends as 1 minus the chosen columns covering the row: an uncovered row gets 1 and its
            // multiplier rises, one covered three times gets -2 and it falls.
            for (std::int32_t p = activeStart[a]; p < activeStart[a + 1]; ++p) subgradient[At(activeRows[At(p)])] -= 1;
        }
        if (value > bestValue + kMargin) {
            bestValue = value;
            for (const std::int32_t i : openRows) bestU[At(i)] = u[At(i)];
            stall = 0;
        } else if (++stall >= stallSteps) {
            lambda /= 2;
            stall = 0;
        }
        if (Cuts(bestValue)) break;
        if (heuristicEvery > 0 && step % heuristicEvery == 0) {
            Heuristic(reduced);
            // The greedy cover may have lowered upper, so the same bound can cut now.
            if (Cuts(bestValue)) break;
        }
        double norm = 0;
        for (const std::int32_t i : openRows) {
            double& s = subgradient[At(i)];
            // A multiplier at 0 cannot fall further; counting its component would only shorten the
            // step for the others.
            if (s < 0 && u[At(i)] <= 0) s = 0;
            norm += s * s;
        }
        // A zero subgradient: the Lagrangean choice is a cover on which the
        // bound is its cost, so nothing better lies in this node.
        if (norm == 0 || lambda < kMinLambda) break;
        // The clock is read every 64 steps, which a node's climb does not reach; Evaluate checks
        // the time between its rounds.
        if (step % 64 == 63 && OutOfTime()) break;
        const double t = lambda * (static_cast<double>(upper) - value) / norm;
        for (const std::int32_t i : openRows) u[At(i)] = std::max(0.0, u[At(i)] + t * subgradient[At(i)]);
    }
    for (const std::int32_t i : openRows) u[At(i)] = bestU[At(i)];
    nodeBound = bestValue;
    return !Cuts(bestValue);
}

// Completes the taken columns greedily, pricing the active ones by rc. At a leaf there are no
// active columns, and the taken ones alone are offered.
void FastCover::Heuristic(const std::vector<double>& rc) {
    scratchCover.clear();
    for (std::int32_t j = 0; j < n; ++j) {
        scratchUsable[At(j)] = 0;
        if (state[At(j)] == kTaken) scratchCover.push_back(j);
    }
    for (const std::int32_t j : activeCols) {
        scratchUsable[At(j)] = 1;
        scratchPrice[At(j)] = rc[At(j)];
    }
    const std::int64_t cost = greedy.Run(matrix, rowLive, scratchUsable, scratchPrice, scratchCover,
                                         wideGap ? std::span<const double>(u) : std::span<const double>());
    if (cost >= 0) Offer(cost, scratchCover);
}

// Looks for a better cover by fixing part of the best one and climbing on the rest. True means the
// root must be evaluated again, because upper fell or the second climb cut the root; in the latter
// case u holds the multipliers that cut it.
bool FastCover::Refine() {
    const std::int64_t entry = upper;
    // The climbs below overwrite the averages, while branching at the root needs those of its own
    // climb.
    keptAverage.assign(xAverage.begin(), xAverage.end());
    // A second climb from the first multipliers, a greedy cover at every step.
    const double rootValue = nodeBound;
    std::copy(firstU.begin(), firstU.end(), u.begin());
    if (!Ascend(kRootSteps, kRootLambda, kRootStall, 1)) {
        std::copy(keptAverage.begin(), keptAverage.end(), xAverage.begin());
        return true;
    }
    const double entryBound = std::max(rootValue, nodeBound);
    LagrangeanValue(reduced);
    keptU.assign(u.begin(), u.end());
    rowHits.assign(At(m), 0);
    const auto open = static_cast<double>(openRows.size());
    double fraction = kRefineStart;
    while (fraction < 1 && !OutOfTime()) {
        // A column of the best cover is promising when its reduced cost is
        // low and few of its rows are covered by it alone (the multipliers
        // of rows covered k times count (k - 1) / k).
        keptCover.assign(best.begin(), best.end());
        for (const std::int32_t j : keptCover)
            for (const std::int32_t i : matrix.rowsOf(j)) ++rowHits[At(i)];
        ranked.clear();
        for (const std::int32_t j : keptCover) {
            if (state[At(j)] != kFree) continue;
            // Low scores are fixed first. A row this column alone covers adds nothing, while one
            // covered twice with multiplier 4 adds 4 * 1 / 2 = 2, so overlap moves a column back.
            double score = std::max(0.0, reduced[At(j)]);
            for (const std::int32_t i : matrix.rowsOf(j))
                if (rowCover[At(i)] == 0)
                    score += keptU[At(i)] * (rowHits[At(i)] - 1) / rowHits[At(i)];
            ranked.emplace_back(score, j);
        }
        for (const std::int32_t j : keptCover)
            for (const std::int32_t i : matrix.rowsOf(j)) rowHits[At(i)] = 0;
        std::sort(ranked.begin(), ranked.end());
        const std::size_t markAt = trail.size();
        std::size_t coveredRows = 0;
        for (const auto& [score, j] : ranked) {
            if (static_cast<double>(coveredRows) >= fraction * open) break;
            // Counted before Take, which would mark these rows covered.
            for (const std::int32_t i : matrix.rowsOf(j)) coveredRows += rowCover[At(i)] == 0 ? 1 : 0;
            Take(j);
        }
        const std::int64_t before = upper;
        ++stats.refinements;
        BuildActive();
        if (!openRows.empty() && Ascend(kRefineSteps, kRootLambda, kRootStall, 1)) {
            LagrangeanValue(reduced);
            Heuristic(reduced);
        }
        // The order matters: BuildActive reads the counters Undo restores, and the reduced costs
        // need both the restored multipliers and the rebuilt lists.
        Undo(markAt);
        std::copy(keptU.begin(), keptU.end(), u.begin());
        BuildActive();
        LagrangeanValue(reduced);
        fraction = upper < before ? kRefineStart : fraction * kRefineGrowth;
    }
    std::copy(keptAverage.begin(), keptAverage.end(), xAverage.begin());
    // The climbs in the loop bound covers containing the fixed columns, not the root, so the
    // root's own bound is put back.
    nodeBound = entryBound;
    return upper < entry;
}

// A tie keeps the earlier cover. The first cover is accepted whatever upper holds.
void FastCover::Offer(std::int64_t cost, const std::vector<std::int32_t>& cover) {
    if (haveBest && cost >= upper) return;
    haveBest = true;
    upper = cost;
    best = cover;
    std::sort(best.begin(), best.end());
}

// A cover using a column of reduced cost r > 0 costs at least nodeBound + r, and one avoiding a
// column of r < 0 at least nodeBound - r. With upper 20 and nodeBound 16.5, r = 3 forbids the
// column (19.5 > 19) and r = -2.6 takes it (19.1 > 19). reduced must match the current
// multipliers.
int FastCover::FixByReducedCost() {
    int fixed = 0;
    for (const std::int32_t j : activeCols) {
        if (state[At(j)] != kFree) continue;
        const double r = reduced[At(j)];
        if (r > 0 && Cuts(nodeBound + r)) {
            Forbid(j);
            ++fixed;
        } else if (r < 0 && Cuts(nodeBound - r)) {
            Take(j);
            ++fixed;
        }
    }
    return fixed;
}

// Repeats propagation, climb and fixing while columns get fixed, for five rounds at most. kCut
// means no better cover lies here, kLeaf that the taken columns cover everything and were offered,
// kBranch that the node is still open, with the active lists ready for BranchColumn.
FastCover::Outcome FastCover::Evaluate(bool root) {
    ++stats.nodes;
    for (int round = 0;; ++round) {
        if (!Propagate()) return Outcome::kCut;
        BuildActive();
        if (openRows.empty()) {
            Heuristic(reduced);
            return Outcome::kLeaf;
        }
        if (Cuts(static_cast<double>(fixedCost))) return Outcome::kCut;
        // Reported as open, not cut, so that Solve sees the stop instead of counting the node as
        // finished.
        if (round > 0 && OutOfTime()) return Outcome::kBranch;
        const bool open = root && round == 0 ? Ascend(kRootSteps, kRootLambda, kRootStall, 10)
                                             : Ascend(kNodeSteps, kNodeLambda, kNodeStall, 0);
        if (!open) return Outcome::kCut;
        nodeBound = std::max(nodeBound, LagrangeanValue(reduced));
        Heuristic(reduced);
        if (Cuts(nodeBound)) return Outcome::kCut;
        if (FixByReducedCost() == 0 || round >= 4) break;
    }
    // The last round's fixing may have left rows with one free column or none.
    if (!Propagate()) return Outcome::kCut;
    BuildActive();
    if (openRows.empty()) {
        Heuristic(reduced);
        return Outcome::kLeaf;
    }
    LagrangeanValue(reduced);
    return Outcome::kBranch;
}

std::int32_t FastCover::BranchColumn() const {
    std::int32_t pick = -1;
    double pickScore = -1;
    for (const std::int32_t j : activeCols) {
        const double x = xAverage[At(j)];
        const double score = -std::abs(x - kBranchTarget);
        if (score > pickScore || (score == pickScore && reduced[At(j)] < reduced[At(pick)])) {
            pick = j;
            pickScore = score;
        }
    }
    // Passes once an average exceeds 0.01. Scores peak at 0 for an average of 0.75: 0.6 scores
    // -0.15 and beats 1, which scores -0.25.
    if (pickScore > 0.01 - kBranchTarget) return pick;
    // No column is ever chosen: branch on the cheapest column of the row with the fewest.
    std::int32_t row = openRows.front();
    for (const std::int32_t i : openRows)
        if (rowFree[At(i)] < rowFree[At(row)]) row = i;
    pick = -1;
    for (const std::int32_t j : matrix.columnsOf(row))
        if (state[At(j)] == kFree && (pick < 0 || reduced[At(j)] < reduced[At(pick)])) pick = j;
    return pick;
}

std::int64_t FastCover::OpenBound() const {
    // The open nodes are the exclusion branches still to take and the node
    // under way, inside the deepest frame's subtree; the root's bound holds
    // for all of them.
    std::int64_t bound = stack.empty() ? rootBound : stack.back().bound;
    // With pending bounds 10 and 13 and a frame of bound 12 already on its second branch, the
    // result is 10.
    for (const Frame& f : stack)
        if (!f.second) bound = std::min(bound, f.bound);
    // A bound recorded before upper fell may lie above it, hence the cap.
    return std::min(std::max(bound, rootBound), upper);
}

// Also the place where progress is shown. Once stopped is set it stays set, and the search unwinds
// from there.
bool FastCover::OutOfTime() {
    if (progress != nullptr && progress->due()) ShowProgress(stats.nodes, haveBest ? upper : -1, OpenBound());
    if (limitSeconds <= 0) return false;
    const double now = static_cast<double>(ProcessCpuSeconds()) - startSeconds;
    if (now >= limitSeconds) stopped = true;
    return stopped;
}

// Bounds the optimum without searching for a cover: knownUpper only steers the climb and its cut.
// Costs are whole, so 6.2 becomes 7, while the margin keeps 6.0000001 at 6.
std::int64_t FastCover::RootBound(std::int64_t knownUpper) {
    Prepare();
    upper = knownUpper;
    haveBest = true;
    BuildActive();
    if (openRows.empty()) return 0;
    Ascend(kRootSteps, kRootLambda, kRootStall, 0);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(nodeBound - kMargin)));
}

SolveOutcome FastCover::Solve(const SolveLimits& limits) {
    SolveOutcome result;
    const auto solved = [&](std::vector<std::int32_t> cover) {
        EndProgress();
        return Proven(matrix, std::move(cover));
    };
    std::vector<std::int32_t> cover;
    // With few rows and more than 64 columns that meet them the root's own
    // reductions cost less than those on the rows' sets of columns, wide rows
    // making them quadratic.
    if (m <= 64 || n <= 128) {
        if (SolveNarrow(cover)) return solved(std::move(cover));
        cover.clear();
    }
    Prepare();
    limitSeconds = limits.seconds;
    startSeconds = static_cast<double>(ProcessCpuSeconds());
    if (progress == nullptr) {
        ownProgress = std::make_unique<SearchProgress>(limits.progress);
        progress = ownProgress.get();
    }

    ReduceRoot();
    BuildActive();
    if (SolveBlocks(result)) {
        EndProgress();
        return result;
    }
    // A second mask search pays only where the reductions took something
    // away from a table the first one gave up on.
    if (openRows.size() <= 64 && activeCols.size() <= 64 &&
        (maskColumns == 0 || openRows.size() < At(m) || activeCols.size() < maskColumns)) {
        for (std::int32_t j = 0; j < n; ++j)
            if (state[At(j)] == kTaken) cover.push_back(j);
        if (openRows.empty() || SolveSmall(openRows, activeCols, cover)) return solved(std::move(cover));
        cover.clear();
    }
    {
        std::fill(scratchPrice.begin(), scratchPrice.end(), 0.0);
        scratchCover.clear();
        for (std::int32_t j = 0; j < n; ++j) {
            scratchUsable[At(j)] = state[At(j)] == kFree ? 1 : 0;
            scratchPrice[At(j)] = matrix.costs[At(j)];
            if (state[At(j)] == kTaken) scratchCover.push_back(j);
        }
        Offer(greedy.Run(matrix, rowLive, scratchUsable, scratchPrice, scratchCover), scratchCover);
    }

    const auto ceilBound = [](double b) { return static_cast<std::int64_t>(std::ceil(b - kMargin)); };
    Outcome outcome = Evaluate(true);
    rootBound = outcome == Outcome::kBranch ? ceilBound(nodeBound) : upper;
    // Where the bound stays far below the best cover the search cannot close
    // the gap soon, and the best cover it can find is what counts.
    wideGap = outcome == Outcome::kBranch &&
              static_cast<double>(upper - rootBound) > kWideGap * static_cast<double>(upper);
    if (wideGap && Refine()) {
        --stats.nodes;
        outcome = Evaluate(false);
    }
    while (!stopped) {
        if (outcome == Outcome::kBranch && !OutOfTime()) {
            const std::int32_t j = BranchColumn();
            const std::size_t depth = stack.size();
            if (savedU.size() <= depth) savedU.emplace_back();
            savedU[depth].assign(u.begin(), u.end());
            stack.push_back({j, false, trail.size(), ceilBound(nodeBound)});
            Take(j);
            outcome = Evaluate(false);
            continue;
        }
        if (stopped) break;
        bool resumed = false;
        while (!stack.empty() && !resumed) {
            Frame& f = stack.back();
            Undo(f.trailMark);
            if (f.second || f.bound >= upper) {
                stack.pop_back();
                continue;
            }
            f.second = true;
            const std::vector<float>& saved = savedU[stack.size() - 1];
            for (std::size_t i = 0; i < saved.size(); ++i) u[i] = saved[i];
            Forbid(f.column);
            outcome = Evaluate(false);
            resumed = true;
        }
        if (!resumed) break;
    }

    EndProgress();
    result.columns = best;
    result.cost = upper;
    result.stopped = stopped;
    result.proven = !stopped;
    if (stopped) {
        result.lowerBound = OpenBound();
    } else {
        result.lowerBound = upper;
    }
    result.proven = result.proven || result.lowerBound >= upper;
    return result;
}

}  // namespace kaon
