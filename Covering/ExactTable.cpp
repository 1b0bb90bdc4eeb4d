/*
 * Finds a smallest set of prime terms that covers the on-set of every output. Build splits the
 * on-set cubes into a complete table of rows, each listing the primes that can cover it, and Solve
 * reduces that table, solves what is left and then exchanges primes for ones with fewer literals.
 * SolveByPoints instead starts from few rows and calls Solve repeatedly, adding a row for each
 * point the last answer missed. Both ways first fill the packed primes, drivers and on-set cubes
 * through packPrimes, and index must follow any change of rows before Solve, since driven is the
 * inverse of rows. Covers and Redundant answer from the table or from the cubes, depending on
 * pointRows.
 */
#include "Covering/ExactTable.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <unistd.h>

#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PackedCube.h"
#include "Kernel/Progress.h"

namespace kaon {

namespace {

// A live entry of a list under a kill mask.
std::vector<std::uint32_t> live(const std::vector<std::uint32_t>& list, const std::vector<std::uint8_t>& alive) {
    // The order of the list is kept, so sorted lists stay sorted for the std::includes tests in
    // Solve.
    std::vector<std::uint32_t> out;
    for (const std::uint32_t x : list)
        if (alive[x]) out.push_back(x);
    return out;
}

}  // namespace

ExactTable::ExactTable(PLA& src, const PLA& primeTerms) : source(src), primes(primeTerms) {}

bool ExactTable::pastDeadline() const { return deadline > 0 && ProcessCpuSeconds() >= deadline; }

// A cube takes 2 * W words: W words marking the fixed inputs, then W words with their values. With
// 40 inputs W is 2, and prime k starts at word 4 * k.
void ExactTable::packPrimes() {
    W = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    packed.assign(primes.size() * 2 * W, 0);
    literals.clear();
    drivers.assign(source.nOutputs, {});
    std::uint32_t k = 0;
    for (const Term& t : primes.Terms()) {
        t.pack(packed.data() + 2 * W * k);
        literals.push_back(t.literalCount());
        // Primes are numbered in term order, so each drivers list is ascending. The binary search
        // in drivingOutput needs this, and the column lists of the rows inherit it.
        for (std::uint32_t i = 0; i < source.nOutputs; ++i)
            if (t.om(i) == '1') drivers[i].push_back(k);
        ++k;
    }
    onSet.assign(source.nOutputs, {});
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
        for (const CubeStd& cube : source.getOnSet(i)) {
            // The cube is packed into the words just added; the address is taken after the resize,
            // which may move the buffer.
            onSet[i].resize(onSet[i].size() + 2 * W);
            cube.pack(onSet[i].data() + onSet[i].size() - 2 * W);
        }
    }
}

// Rows are visited in ascending order, so each driven list is sorted, as the subset tests in Solve
// and fewerLiterals require.
void ExactTable::index() {
    driven.assign(primes.size(), {});
    for (std::uint32_t r = 0; r < rows.size(); ++r)
        for (const std::uint32_t c : rows[r].columns) driven[c].push_back(r);
}

// Splits every on-set cube until each prime of its output either contains the piece or misses it,
// so that all points of the piece share one set of primes and make one row. On false a limit was
// reached: rows is empty and driven has not been rebuilt.
bool ExactTable::Build() {
    rows.clear();
    pointRows = false;
    packPrimes();
    Progress progress("Covering rows");
    std::uint64_t steps = 0;
    std::uint64_t work = 0;

    std::vector<Piece> stack;
    std::vector<std::uint32_t> fixedIn(W * 32), partial;
    // A piece can be dropped, with all its parts, when the primes containing
    // it include the columns of a row of its output already made: every cover
    // of that row covers the piece. The rows of the output, by their first
    // column, find such a row.
    // Each row is listed with a one-word signature of its columns, so that
    // most rows are rejected without reading them; the rest are checked
    // against the containing primes marked once per test.
    struct Listed {
        std::uint64_t signature;
        std::uint32_t row;
    };
    auto signatureOf = [](const std::vector<std::uint32_t>& columns) {
        std::uint64_t sig = 0;
        // Columns 3 and 67 share bit 3. Such a clash can only let a row through to the full check;
        // it never rejects a row whose columns are all present.
        for (const std::uint32_t c : columns) sig |= std::uint64_t{1} << (c % 64);
        return sig;
    };
    std::vector<std::vector<Listed>> byFirst(primes.size());
    std::vector<std::uint32_t> containing, mark(primes.size(), 0);
    std::uint32_t stamp = 0;
    auto dominated = [&] {
        // A new stamp makes all earlier marks stale, which spares clearing the array for every
        // test.
        ++stamp;
        for (const std::uint32_t c : containing) mark[c] = stamp;
        const std::uint64_t sig = signatureOf(containing);
        // A row whose columns all contain the piece has its first column among them too, so only
        // these lists need a look. That first column is known to match, and the full check starts
        // at the second.
        for (const std::uint32_t c : containing) {
            work += byFirst[c].size();
            for (const Listed& listed : byFirst[c]) {
                if ((listed.signature & ~sig) != 0) continue;
                const auto& cols = rows[listed.row].columns;
                if (cols.size() <= containing.size() &&
                    std::all_of(cols.begin() + 1, cols.end(), [&](std::uint32_t d) { return mark[d] == stamp; }))
                    return true;
            }
        }
        return false;
    };
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
        // A row of another output says nothing about the points of this one, so the lists start
        // empty for each output.
        for (auto& list : byFirst) list.clear();
        for (std::size_t at = 0; at < onSet[i].size(); at += 2 * W) {
            Piece first{std::vector<std::uint32_t>(onSet[i].begin() + static_cast<std::ptrdiff_t>(at),
                                                   onSet[i].begin() + static_cast<std::ptrdiff_t>(at + 2 * W)),
                        {}};
            for (const std::uint32_t c : drivers[i])
                if (packed::Meets(prime(c), first.cube.data(), W)) first.meeting.push_back(c);
            stack.push_back(std::move(first));
            while (!stack.empty()) {
                Piece p = std::move(stack.back());
                stack.pop_back();
                progress.update(rows.size());
                ++steps;
                work += p.meeting.size();
                // The work count is compared at every piece, the clock read only at every 1024th.
                if (work > workLimit || ((steps & 1023u) == 0 && pastDeadline())) {
                    rows.clear();
                    return false;
                }
                // No prime of this output reaches the piece, so no choice of columns could cover
                // it.
                if (p.meeting.empty()) throw KaonException("Exact: on-set and off-set are not orthogonal");
                containing.clear();
                partial.clear();
                for (const std::uint32_t c : p.meeting)
                    (packed::Contains(prime(c), p.cube.data(), W) ? containing : partial).push_back(c);
                // Testing before the split prunes the whole subtree of the piece, and testing
                // before a row is made also keeps out repeated rows. A later row that is a subset
                // of an earlier one does not remove it here; the row reduction in Solve does.
                if (dominated()) continue;
                if (partial.empty()) {
                    if (rows.size() >= rowLimit) {
                        rows.clear();
                        return false;
                    }
                    // The listing must come before the push: it reads p.meeting, which is moved
                    // from next, and takes rows.size() as the number of the row about to be added.
                    byFirst[p.meeting.front()].push_back(Listed{signatureOf(p.meeting), static_cast<std::uint32_t>(rows.size())});
                    rows.push_back(Row{i, std::move(p.meeting)});
                    continue;
                }
                pushHalves(p, partial, fixedIn, stack);
            }
        }
    }
    index();
    return true;
}

// Each prime in partial must meet the piece without containing it, so that it fixes at least one
// input free in the piece; otherwise all counts would be zero and the chosen input meaningless.
// For an unrestricted piece and the primes 1- and 11, the first input counts 2 and the second 1.
// Splitting on the first leaves one half outside both primes and the other inside 1-.
void ExactTable::pushHalves(const Piece& p, const std::vector<std::uint32_t>& partial,
                            std::vector<std::uint32_t>& fixedIn, std::vector<Piece>& stack) const {
    // The input fixed in the most of those primes, free in the piece: each
    // half then lies inside or outside each prime that fixes it.
    std::fill(fixedIn.begin(), fixedIn.end(), 0);
    for (const std::uint32_t c : partial) {
        const std::uint32_t* q = prime(c);
        for (std::size_t w = 0; w < W; ++w)
            for (std::uint32_t bits = q[w] & ~p.cube[w]; bits != 0; bits &= bits - 1)
                ++fixedIn[w * 32 + static_cast<std::size_t>(std::countr_zero(bits))];
    }
    // The position encodes word and bit together: input 37 is bit 5 of word 1. On a tie the lowest
    // input wins.
    const auto v = static_cast<std::size_t>(std::max_element(fixedIn.begin(), fixedIn.end()) - fixedIn.begin());
    const std::size_t w = v / 32;
    const std::uint32_t bit = 1u << (v % 32);
    // The half with value 0 only marks the input as fixed, relying on value bits being 0 where an
    // input is free. The half with value 1 is pushed last and therefore handled first.
    for (const bool value : {false, true}) {
        Piece half{p.cube, {}};
        half.cube[w] |= bit;
        if (value) half.cube[W + w] |= bit;
        // A half lies within the piece, so only primes that met the piece can meet it.
        for (const std::uint32_t c : p.meeting)
            if (packed::Meets(prime(c), half.cube.data(), W)) half.meeting.push_back(c);
        stack.push_back(std::move(half));
    }
}

std::vector<std::uint32_t> ExactTable::drivingOutput(const std::vector<std::uint32_t>& chosen, std::uint32_t i) const {
    std::vector<std::uint32_t> among;
    for (const std::uint32_t c : chosen)
        if (std::binary_search(drivers[i].begin(), drivers[i].end(), c)) among.push_back(c);
    return among;
}

// True when some point of the cube lies in none of the given primes, and that point is then
// stored. False means fully covered only if partLimit is 0 or was not exceeded, because running
// out of parts also returns false.
bool ExactTable::uncoveredPoint(const std::uint32_t* cube, const std::vector<std::uint32_t>& among,
                                std::vector<std::uint32_t>& point, std::uint64_t partLimit) const {
    // Splits the cube on an input that a prime meeting it fixes, until each
    // part lies in a prime or meets none; the stack holds the parts to see.
    std::vector<Piece> stack;
    std::vector<std::uint32_t> fixedIn(W * 32);
    Piece first{std::vector<std::uint32_t>(cube, cube + 2 * W), {}};
    for (const std::uint32_t c : among)
        if (packed::Meets(prime(c), cube, W)) first.meeting.push_back(c);
    stack.push_back(std::move(first));
    for (std::uint64_t parts = 1; !stack.empty(); ++parts) {
        if (partLimit > 0 && parts > partLimit) return false;
        Piece p = std::move(stack.back());
        stack.pop_back();
        if (std::any_of(p.meeting.begin(), p.meeting.end(),
                        [&](std::uint32_t c) { return packed::Contains(prime(c), p.cube.data(), W); }))
            continue;
        if (p.meeting.empty()) {
            // The part's lowest point: every input it leaves free at 0.
            point.assign(2 * W, 0);
            for (std::size_t w = 0; w < W; ++w) {
                const std::size_t bits = std::min<std::size_t>(32, source.nInputs - 32 * w);
                // All inputs of the point are marked fixed. With 40 inputs the second word has 8
                // in use, giving mask 255; a full word is handled apart because shifting a 32-bit
                // value by 32 is undefined.
                point[w] = bits == 32 ? ~0u : (1u << bits) - 1;
                point[W + w] = p.cube[W + w];
            }
            return true;
        }
        // None of the meeting primes contains the part, so each fixes a free input, as pushHalves
        // requires.
        pushHalves(p, p.meeting, fixedIn, stack);
    }
    return false;
}

bool ExactTable::Covers(const std::vector<std::uint32_t>& columns) const {
    // In point mode rows holds only some of the conditions, so a choice satisfying all of them may
    // still miss part of the function. The on-set cubes themselves are checked instead.
    if (pointRows) {
        std::vector<std::uint32_t> point;
        for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
            const std::vector<std::uint32_t> among = drivingOutput(columns, i);
            for (std::size_t at = 0; at < onSet[i].size(); at += 2 * W)
                if (uncoveredPoint(onSet[i].data() + at, among, point)) return false;
        }
        return true;
    }
    std::vector<std::uint8_t> chosen(primes.size(), 0);
    for (const std::uint32_t c : columns) chosen[c] = 1;
    return std::all_of(rows.begin(), rows.end(), [&](const Row& row) {
        return std::any_of(row.columns.begin(), row.columns.end(), [&](std::uint32_t c) { return chosen[c] != 0; });
    });
}

// Tells whether output i stays covered once c no longer drives it, given that the present choice
// covers it. The table branch looks only at driving, so that mask must be 0 for columns outside
// chosen.
bool ExactTable::Redundant(std::uint32_t c, std::uint32_t i, const std::vector<std::uint32_t>& chosen,
                           const std::vector<std::uint8_t>& driving) const {
    if (pointRows) {
        std::vector<std::uint32_t> others, point;
        for (const std::uint32_t d : chosen)
            if (d != c && driving[d]) others.push_back(d);
        for (std::size_t at = 0; at < onSet[i].size(); at += 2 * W) {
            const std::uint32_t* cube = onSet[i].data() + at;
            // A cube that c does not meet loses nothing when c goes, so it needs no search.
            if (packed::Meets(prime(c), cube, W) && uncoveredPoint(cube, others, point)) return false;
        }
        return true;
    }
    for (const std::uint32_t r : driven[c]) {
        if (rows[r].output != i) continue;
        const auto& cols = rows[r].columns;
        // One row of this output with c as its only driving column is enough to keep c.
        if (std::none_of(cols.begin(), cols.end(), [&](std::uint32_t d) { return d != c && driving[d] != 0; }))
            return false;
    }
    return true;
}

// Takes the column covering the most uncovered core rows, fewer literals deciding a tie. Every
// core row must have a column in coreCols, or the best gain could reach 0 with rows left and the
// loop would not end.
std::vector<std::uint32_t> ExactTable::greedy(const std::vector<std::uint32_t>& coreRows,
                                              const std::vector<std::uint32_t>& coreCols) const {
    std::vector<std::uint8_t> inCore(primes.size(), 0), rowIn(rows.size(), 0), covered(rows.size(), 0);
    for (const std::uint32_t c : coreCols) inCore[c] = 1;
    for (const std::uint32_t r : coreRows) rowIn[r] = 1;
    std::vector<std::uint32_t> gain(primes.size(), 0);
    // Adding the 0 or 1 of inCore leaves the gain of columns outside the core at 0.
    for (const std::uint32_t r : coreRows)
        for (const std::uint32_t c : rows[r].columns) gain[c] += inCore[c];
    std::vector<std::uint32_t> chosen;
    std::size_t left = coreRows.size();
    while (left > 0) {
        std::uint32_t best = coreCols.front();
        for (const std::uint32_t c : coreCols)
            if (gain[c] > gain[best] || (gain[c] == gain[best] && literals[c] < literals[best])) best = c;
        chosen.push_back(best);
        for (const std::uint32_t r : driven[best]) {
            // driven lists every row of the full table, including those the reduction removed, so
            // rows outside the core are skipped.
            if (!rowIn[r] || covered[r]) continue;
            covered[r] = 1;
            --left;
            for (const std::uint32_t c : rows[r].columns) gain[c] -= inCore[c];
        }
    }
    // Drop what the later choices made redundant, last taken first.
    std::vector<std::uint32_t> count(rows.size(), 0);
    for (const std::uint32_t c : chosen)
        for (const std::uint32_t r : driven[c]) count[r] += rowIn[r];
    std::vector<std::uint32_t> kept;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const auto& rs = driven[*it];
        if (std::all_of(rs.begin(), rs.end(), [&](std::uint32_t r) { return !rowIn[r] || count[r] > 1; })) {
            // The counts drop before the next column is tested, so that a row covered twice cannot
            // lose both of its columns.
            for (const std::uint32_t r : rs) count[r] -= rowIn[r];
        } else {
            kept.push_back(*it);
        }
    }
    return kept;
}

// Repeats three reductions until none applies: forced columns, implied rows and dominated columns.
// The remaining core gets a greedy cover and, if size and time allow, an exact solve. It works on
// copies of the lists, because greedy and fewerLiterals read the full rows and driven afterwards.
ExactOutcome ExactTable::Solve(int method, const RandomSource& random) {
    ExactOutcome outcome;
    const auto R = static_cast<std::uint32_t>(rows.size());
    const auto C = static_cast<std::uint32_t>(primes.size());
    std::vector<std::uint8_t> rowAlive(R, 1), colAlive(C, 1);
    std::vector<std::vector<std::uint32_t>> rowCols(R), colRows(C);
    for (std::uint32_t r = 0; r < R; ++r) rowCols[r] = rows[r].columns;
    for (std::uint32_t c = 0; c < C; ++c) colRows[c] = driven[c];
    std::vector<std::uint32_t> essential;

    Progress progress("Table reduction, passes");
    std::uint64_t passes = 0;
    auto compact = [&] {
        for (std::uint32_t r = 0; r < R; ++r)
            if (rowAlive[r]) rowCols[r] = live(rowCols[r], colAlive);
        for (std::uint32_t c = 0; c < C; ++c) {
            if (!colAlive[c]) continue;
            colRows[c] = live(colRows[c], rowAlive);
            // A column without live rows is in no live row's list, so the row lists filtered just
            // before need no second pass.
            if (colRows[c].empty()) colAlive[c] = 0;
        }
    };
    bool changed = true;
    bool stopped = false;
    while (changed && !stopped) {
        changed = false;
        compact();
        for (std::uint32_t r = 0; r < R; ++r) {
            if (!rowAlive[r]) continue;
            std::uint32_t n = 0, c = 0;
            // n counts the live columns and c keeps the first. A row with just one, such as {4},
            // forces column 4 into every cover, and all rows of column 4 are then settled.
            for (const std::uint32_t d : rowCols[r])
                if (colAlive[d] && n++ == 0) c = d;
            if (n != 1) continue;
            essential.push_back(c);
            for (const std::uint32_t x : colRows[c]) rowAlive[x] = 0;
            colAlive[c] = 0;
            changed = true;
        }
        compact();

        // Row B goes when another row A's columns are among B's (covering A covers B).
        std::vector<std::uint32_t> order;
        for (std::uint32_t r = 0; r < R; ++r)
            if (rowAlive[r]) order.push_back(r);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return rowCols[a].size() < rowCols[b].size(); });
        std::vector<std::uint32_t> rank(R, 0);
        // A row may only remove rows ranked after it. Of two identical rows exactly one therefore
        // survives.
        for (std::uint32_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
        for (const std::uint32_t a : order) {
            if (!rowAlive[a]) continue;
            progress.update(passes);
            // A row that includes all of A's columns also has A's rarest one, so scanning that
            // column's rows finds every candidate. With A = {2, 5} and B = {2, 5, 9}, B goes.
            std::uint32_t pivot = rowCols[a].front();
            for (const std::uint32_t c : rowCols[a])
                if (colRows[c].size() < colRows[pivot].size()) pivot = c;
            for (const std::uint32_t b : colRows[pivot]) {
                if (b == a || !rowAlive[b] || rank[b] < rank[a]) continue;
                if (std::includes(rowCols[b].begin(), rowCols[b].end(), rowCols[a].begin(), rowCols[a].end())) {
                    rowAlive[b] = 0;
                    changed = true;
                }
            }
        }
        compact();

        // Column c goes when another column d covers its rows with no more literals.
        for (std::uint32_t c = 0; c < C; ++c) {
            if (!colAlive[c]) continue;
            progress.update(passes);
            // Any column covering all rows of c is also in c's shortest row, so the candidates
            // come from that row alone.
            std::uint32_t pivot = colRows[c].front();
            for (const std::uint32_t r : colRows[c])
                if (rowCols[r].size() < rowCols[pivot].size()) pivot = r;
            for (const std::uint32_t d : rowCols[pivot]) {
                if (d == c || !colAlive[d]) continue;
                // The index settles full ties: of identical columns 3 and 7, column 7 goes and 3
                // stays. A column with fewer literals than the one covering its rows is kept, so
                // that the cheaper choice is not lost.
                const bool cheaper = literals[d] < literals[c] ||
                                     (literals[d] == literals[c] &&
                                      (colRows[d].size() > colRows[c].size() || d < c));
                if (cheaper &&
                    std::includes(colRows[d].begin(), colRows[d].end(), colRows[c].begin(), colRows[c].end())) {
                    colAlive[c] = 0;
                    changed = true;
                    break;
                }
            }
        }
        // Stopping between passes is sound, since each removal so far leaves a cover with the
        // fewest terms reachable.
        stopped = pastDeadline();
        ++passes;
    }
    compact();

    std::vector<std::uint32_t> coreRows, coreCols;
    for (std::uint32_t r = 0; r < R; ++r)
        if (rowAlive[r]) coreRows.push_back(r);
    for (std::uint32_t c = 0; c < C; ++c)
        if (colAlive[c]) coreCols.push_back(c);

    outcome.columns = essential;
    // With no rows left the forced columns alone are the cover, and none of them can be spared.
    if (coreRows.empty()) {
        outcome.proven = true;
        outcome.lowerBound = essential.size();
        std::sort(outcome.columns.begin(), outcome.columns.end());
        return outcome;
    }

    // Rows that share no column need one term each.
    std::uint64_t independent = 0;
    {
        std::vector<std::uint8_t> used(C, 0);
        std::vector<std::uint32_t> byLength = coreRows;
        std::stable_sort(byLength.begin(), byLength.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return rowCols[a].size() < rowCols[b].size(); });
        // For rows {1, 2}, {3, 4} and {2, 3} the first two are taken and the third skipped, so at
        // least 2 terms are needed. Trying short rows first blocks fewer columns for the later
        // ones.
        for (const std::uint32_t r : byLength) {
            if (std::any_of(rowCols[r].begin(), rowCols[r].end(), [&](std::uint32_t c) { return used[c] != 0; }))
                continue;
            ++independent;
            for (const std::uint32_t c : rowCols[r]) used[c] = 1;
        }
    }
    // Computed before the solver so that there is a valid cover even when the exact solve is
    // skipped or cut short.
    std::vector<std::uint32_t> best = greedy(coreRows, coreCols);
    std::uint64_t bound = independent;

    const std::size_t bytes = coreRows.size() * coreCols.size();
    if (stopped || pastDeadline() || bytes > matrixLimit) {
        outcome.stopped = true;
    } else {
        // Every column costs 1: the solver proves the number of terms. Costs
        // that also count literals make the search prove the literal total
        // among the smallest covers too, which on cores of a few hundred rows
        // costs orders of magnitude more; so only a small core is solved
        // again with them, and elsewhere fewer literals are sought by
        // exchanging primes afterwards.
        CovMatrixBuilder entries(static_cast<std::uint32_t>(coreRows.size()), static_cast<std::uint32_t>(coreCols.size()));
        // Both column lists are ascending and compact left only live columns in the rows, so j
        // moves forward once per row and always finds its match.
        for (std::uint32_t k = 0; k < coreRows.size(); ++k) {
            const auto& cols = rowCols[coreRows[k]];
            std::uint32_t j = 0;
            for (const std::uint32_t c : cols) {
                while (coreCols[j] < c) ++j;
                entries.set(k, j);
            }
        }
        CovMatrix matrix = entries.build();
        SolveLimits limits;
        limits.progress = isatty(STDERR_FILENO) == 1;
        // The minimum keeps the limit positive if the deadline passes after the check above.
        if (deadline > 0) limits.seconds = std::max(deadline - static_cast<double>(ProcessCpuSeconds()), 1e-3);
        const SolveOutcome solved = SolveCoveringWithin(matrix, method, limits, random);
        outcome.stopped = solved.stopped;
        bound = std::max(bound, static_cast<std::uint64_t>(std::max<std::int64_t>(solved.lowerBound, 0)));
        // A stopped solve replaces the greedy cover only when it is smaller.
        if (solved.columns.size() < best.size() || solved.proven) {
            best.clear();
            for (const std::int32_t j : solved.columns) best.push_back(coreCols[static_cast<std::uint32_t>(j)]);
        }
        if (solved.proven) {
            bound = best.size();
            if (bytes <= literalCoreLimit && !pastDeadline()) {
                // Any cover of the fewest terms has fewer literals than the weight.
                const std::int64_t weight = static_cast<std::int64_t>(best.size() * source.nInputs + 1);
                // With 3 terms and 10 inputs the weight is 31. Three terms then cost at most 93 +
                // 30 = 123 and four at least 124, so saving literals can never pay for an extra
                // term.
                for (std::uint32_t j = 0; j < coreCols.size(); ++j)
                    matrix.costs[j] = static_cast<std::int32_t>(weight + literals[coreCols[j]]);
                const SolveOutcome weighted = SolveCoveringWithin(matrix, method, limits, random);
                // Anything not proven, or of another size, is discarded and the term minimum found
                // first stands.
                if (weighted.proven && weighted.columns.size() == best.size()) {
                    best.clear();
                    for (const std::int32_t j : weighted.columns) best.push_back(coreCols[static_cast<std::uint32_t>(j)]);
                }
            }
        }
    }
    // A cover as large as the bound is a minimum whatever found it.
    if (best.size() == bound) outcome.proven = true;
    // The forced columns are needed in addition to whatever the core requires, so the two bounds
    // add up.
    outcome.lowerBound = essential.size() + bound;
    outcome.columns.insert(outcome.columns.end(), best.begin(), best.end());
    // Exchanges keep the number of columns, so the bound and the proof stay valid.
    fewerLiterals(outcome.columns);
    std::sort(outcome.columns.begin(), outcome.columns.end());
    return outcome;
}

// Each row is a condition every cover must meet, so the minimum over a few rows is a lower bound
// for the whole function. When such a minimum turns out to cover all cubes, it is a minimum of the
// function too. Otherwise the missed points become new rows and the solve is repeated.
ExactOutcome ExactTable::SolveByPoints(int method, const RandomSource& random) {
    rows.clear();
    pointRows = true;
    packPrimes();
    struct Miss {
        std::uint32_t output;
        std::size_t at;  // of the on-set cube in onSet[output]
        std::vector<std::uint32_t> point;
    };
    std::vector<Miss> missing;
    std::vector<std::uint32_t> point(2 * W);
    auto findMissing = [&](const std::vector<std::uint32_t>& columns) {
        missing.clear();
        for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
            const std::vector<std::uint32_t> among = drivingOutput(columns, i);
            // Each missed cube contributes one point per round, and that point lies in none of the
            // chosen primes driving this output.
            for (std::size_t at = 0; at < onSet[i].size(); at += 2 * W)
                if (uncoveredPoint(onSet[i].data() + at, among, point)) missing.push_back(Miss{i, at, point});
        }
    };
    // The columns and, for each cube they miss, the prime with the fewest
    // literals containing it.
    auto completed = [&](std::vector<std::uint32_t> columns) {
        for (const Miss& m : missing) {
            const std::uint32_t* cube = onSet[m.output].data() + m.at;
            std::uint32_t pick = 0;
            bool found = false;
            for (const std::uint32_t c : drivers[m.output])
                if (packed::Contains(prime(c), cube, W) && (!found || literals[c] < literals[pick])) {
                    pick = c;
                    found = true;
                }
            if (!found) throw KaonException("Exact: on-set and off-set are not orthogonal");
            columns.push_back(pick);
        }
        // One prime may have been picked for several cubes or outputs, so repeats are removed
        // before covers are compared by size.
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        return columns;
    };

    ExactOutcome best;     // the smallest cover of the function seen
    ExactOutcome relaxed;  // a minimum of the rows so far; none before the first solve
    std::uint64_t bound = 0;
    seedWholeCubeRows();
    // Without seed rows relaxed has no columns, and the first findMissing then reports a point of
    // every on-set cube.
    if (!rows.empty()) {
        index();
        relaxed = Solve(method, random);
        bound = relaxed.lowerBound;
    }
    for (bool first = true;; first = false) {
        findMissing(relaxed.columns);
        if (missing.empty()) {
            relaxed.lowerBound = bound;
            relaxed.proven = relaxed.proven || relaxed.columns.size() == bound;
            return relaxed;
        }
        std::vector<std::uint32_t> cover = completed(relaxed.columns);
        // best starts with no columns, so the first cover must be taken without comparing sizes.
        if (first || cover.size() < best.columns.size()) best.columns = std::move(cover);
        // relaxed misses part of the function here, so the completed cover is returned with the
        // bound reached so far.
        if (relaxed.stopped || pastDeadline() || rows.size() + missing.size() > rowLimit) {
            best.lowerBound = bound;
            best.proven = best.columns.size() == bound;
            best.stopped = true;
            return best;
        }
        for (const Miss& m : missing) {
            Row row{m.output, {}};
            // None of the current columns is in the new row, so the same choice cannot come back
            // in a later round.
            for (const std::uint32_t c : drivers[m.output])
                if (packed::Contains(prime(c), m.point.data(), W)) row.columns.push_back(c);
            if (row.columns.empty()) throw KaonException("Exact: on-set and off-set are not orthogonal");
            rows.push_back(std::move(row));
        }
        index();
        relaxed = Solve(method, random);
        // A solve that was cut short may give a weaker bound than an earlier round. The older one
        // still holds, since rows are only added.
        bound = std::max(bound, relaxed.lowerBound);
    }
}

// Seeds a row for a cube with a point that no partly overlapping prime contains. Only the primes
// containing the whole cube can cover that point, so they are exactly its columns. Cubes left out,
// by the part limit or the deadline, cost no correctness because SolveByPoints checks all cubes
// later.
void ExactTable::seedWholeCubeRows() {
    // Most cubes that have such a point show it within a few splits; a cube
    // whose cutting primes cover it would have to be searched through.
    constexpr std::uint64_t SeedPartLimit = 4096;
    std::vector<std::uint32_t> containing, partial, point;
    for (std::uint32_t i = 0; i < source.nOutputs; ++i)
        for (std::size_t at = 0; at < onSet[i].size(); at += 2 * W) {
            if (pastDeadline()) return;
            const std::uint32_t* cube = onSet[i].data() + at;
            containing.clear();
            partial.clear();
            for (const std::uint32_t c : drivers[i])
                if (packed::Meets(prime(c), cube, W))
                    (packed::Contains(prime(c), cube, W) ? containing : partial).push_back(c);
            if (!containing.empty() && (partial.empty() || uncoveredPoint(cube, partial, point, SeedPartLimit)))
                rows.push_back(Row{i, containing});
        }
}

// Replaces a column by an unchosen prime with fewer literals that covers the rows depending on it
// alone. Every row in the table stays covered; in point mode those are only the rows so far, and
// findMissing checks the result against the cubes.
void ExactTable::fewerLiterals(std::vector<std::uint32_t>& columns) const {
    std::vector<std::uint32_t> count(rows.size(), 0);
    std::vector<std::uint8_t> chosen(primes.size(), 0);
    for (const std::uint32_t c : columns) {
        chosen[c] = 1;
        for (const std::uint32_t r : driven[c]) ++count[r];
    }
    // Columns with the most literals choose their replacement first.
    std::stable_sort(columns.begin(), columns.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return literals[a] > literals[b]; });
    std::vector<std::uint32_t> only;
    for (std::uint32_t& c : columns) {
        only.clear();
        for (const std::uint32_t r : driven[c])
            if (count[r] == 1) only.push_back(r);
        if (only.empty()) continue;
        // The prime with the fewest literals that covers every row only c covers.
        std::uint32_t swap = c;
        // A replacement must cover the first of these rows too, so its columns hold every
        // candidate. If c has 6 literals and alone covers rows 2 and 9, a prime with 4 literals
        // and rows {2, 5, 9} takes its place.
        for (const std::uint32_t d : rows[only.front()].columns)
            if (!chosen[d] && literals[d] < literals[swap] &&
                std::includes(driven[d].begin(), driven[d].end(), only.begin(), only.end()))
                swap = d;
        if (swap == c) continue;
        // Counts and marks change at once, so later columns are judged against the cover as it now
        // stands.
        for (const std::uint32_t r : driven[c]) --count[r];
        for (const std::uint32_t r : driven[swap]) ++count[r];
        chosen[c] = 0;
        chosen[swap] = 1;
        c = swap;
    }
}

}  // namespace kaon
