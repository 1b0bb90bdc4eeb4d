#include "Covering/FastCoverMask.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>

namespace kaon {
namespace {

std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// The mask search: rows and columns numbered from 0 to 63, a set of either
// one word. Past this many nodes it gives up and hands its best cover over;
// the tables it solves need a few dozen to a few hundred.
constexpr std::uint64_t kSmallNodes = 2000;

// The number of members of a set, word-wise: the product is built for any
// x86-64, whose popcount instruction it may not assume, and the library call
// that std::popcount becomes there costs more than these few operations.
int Members(std::uint64_t set) {
    set -= (set >> 1) & 0x5555555555555555u;
    set = (set & 0x3333333333333333u) + ((set >> 2) & 0x3333333333333333u);
    set = (set + (set >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((set * 0x0101010101010101u) >> 56);
}

}  // namespace

inline bool MaskSearch::Reduce(std::uint64_t& open, std::uint64_t& allowed, std::uint64_t& taken, std::int64_t& spent) {
    for (;;) {
        for (bool changed = true; changed;) {
            changed = false;
            for (std::uint64_t rest = open; rest != 0; rest &= rest - 1) {
                const int i = First(rest);
                if ((open & Bit(i)) == 0) continue;
                const std::uint64_t columns = rowCols[At(i)] & allowed;
                if (columns == 0) return false;
                if ((columns & (columns - 1)) != 0) continue;
                const int j = First(columns);
                taken |= columns;
                allowed &= ~columns;
                spent += cost[At(j)];
                open &= ~colRows[At(j)];
                changed = true;
            }
        }
        // Only a dominated column that meets an open row can leave a row
        // with one column; the rest go quietly.
        if (open == 0) return true;
        bool dropped = false;
        for (std::uint64_t rest = allowed; rest != 0; rest &= rest - 1) {
            const int j = First(rest);
            const std::uint64_t rows = colRows[At(j)] & open;
            if (rows == 0) {
                allowed &= ~Bit(j);
                continue;
            }
            // A dominating column shares every one of j's rows, so those of
            // j's first row are the only candidates. Of two equal columns of
            // equal cost the later one goes.
            for (std::uint64_t others = rowCols[At(First(rows))] & allowed & ~Bit(j); others != 0;
                 others &= others - 1) {
                const int k = First(others);
                const std::uint64_t kRows = colRows[At(k)] & open;
                if ((rows & ~kRows) != 0 || cost[At(k)] > cost[At(j)]) continue;
                if (cost[At(k)] == cost[At(j)] && kRows == rows && k > j) continue;
                allowed &= ~Bit(j);
                dropped = true;
                break;
            }
        }
        if (!dropped) return true;
    }
}

inline std::int64_t MaskSearch::DualBound(std::uint64_t open, std::uint64_t allowed) {
    for (std::uint64_t rest = allowed; rest != 0; rest &= rest - 1) residual[At(First(rest))] = cost[At(First(rest))];
    std::array<std::uint64_t, 65> byCount{};
    int most = 0;
    for (std::uint64_t rest = open; rest != 0; rest &= rest - 1) {
        const int count = Members(rowCols[At(First(rest))] & allowed);
        byCount[At(count)] |= Bit(First(rest));
        most = std::max(most, count);
    }
    std::int64_t bound = 0;
    for (int count = 1; count <= most; ++count)
        for (std::uint64_t rest = byCount[At(count)]; rest != 0; rest &= rest - 1) {
            const std::uint64_t columns = rowCols[At(First(rest))] & allowed;
            std::int64_t price = std::numeric_limits<std::int64_t>::max();
            for (std::uint64_t c = columns; c != 0; c &= c - 1) price = std::min(price, residual[At(First(c))]);
            for (std::uint64_t c = columns; c != 0; c &= c - 1) residual[At(First(c))] -= price;
            bound += price;
        }
    return bound;
}

void MaskSearch::Search(std::uint64_t open, std::uint64_t allowed, std::uint64_t taken, std::int64_t spent) {
    if (++nodes > kSmallNodes) {
        gaveUp = true;
        return;
    }
    std::int64_t bound = 0;
    for (;;) {
        if (!Reduce(open, allowed, taken, spent) || spent >= bestCost) return;
        if (open == 0) {
            bestCost = spent;
            best = taken;
            found = true;
            return;
        }
        bound = spent + DualBound(open, allowed);
        if (bound >= bestCost) return;
        // A cover with column j costs at least bound + its residual cost.
        std::uint64_t fixed = 0;
        for (std::uint64_t rest = allowed; rest != 0; rest &= rest - 1)
            if (bound + residual[At(First(rest))] >= bestCost) fixed |= Bit(First(rest));
        if (fixed == 0) break;
        allowed &= ~fixed;
    }
    // The branch: the row with the fewest columns.
    int row = First(open);
    int fewest = 65;
    for (std::uint64_t rest = open; rest != 0; rest &= rest - 1) {
        const int count = Members(rowCols[At(First(rest))] & allowed);
        if (count < fewest) {
            fewest = count;
            row = First(rest);
        }
    }
    // Its columns, least residual cost first, then cheapest per open row;
    // each branch forbids the columns tried before it.
    std::array<int, 64> order{};
    std::array<int, 64> reach{};
    std::array<std::int64_t, 64> slack{};
    int count = 0;
    for (std::uint64_t columns = rowCols[At(row)] & allowed; columns != 0; columns &= columns - 1) {
        const int j = First(columns);
        reach[At(j)] = Members(colRows[At(j)] & open);
        slack[At(j)] = residual[At(j)];
        order[At(count++)] = j;
    }
    std::sort(order.begin(), order.begin() + count, [&](int a, int b) {
        if (slack[At(a)] != slack[At(b)]) return slack[At(a)] < slack[At(b)];
        const std::int64_t left = cost[At(a)] * reach[At(b)], right = cost[At(b)] * reach[At(a)];
        return left != right ? left < right : a < b;
    });
    for (int k = 0; k < count; ++k) {
        const int j = order[At(k)];
        Search(open & ~colRows[At(j)], allowed & ~Bit(j), taken | Bit(j), spent + cost[At(j)]);
        if (gaveUp) return;
        allowed &= ~Bit(j);
    }
}

namespace {

// The rows of a table of at most 128 columns, each a set of its columns.
class ColumnSet {
public:
    void add(int j) { word[At(j >> 6)] |= std::uint64_t{1} << (j & 63); }
    bool has(int j) const { return (word[At(j >> 6)] >> (j & 63) & 1) != 0; }
    bool empty() const { return (word[0] | word[1]) == 0; }
    int size() const { return Members(word[0]) + Members(word[1]); }
    bool within(const ColumnSet& other) const {
        return (word[0] & ~other.word[0]) == 0 && (word[1] & ~other.word[1]) == 0;
    }
    bool meets(const ColumnSet& other) const { return ((word[0] & other.word[0]) | (word[1] & other.word[1])) != 0; }
    void keep(const ColumnSet& other) {
        word[0] &= other.word[0];
        word[1] &= other.word[1];
    }
    void drop(const ColumnSet& other) {
        word[0] &= ~other.word[0];
        word[1] &= ~other.word[1];
    }
    void join(const ColumnSet& other) {
        word[0] |= other.word[0];
        word[1] |= other.word[1];
    }
    template <class Visit>
    void each(Visit visit) const {
        for (std::size_t w = 0; w < 2; ++w)
            for (std::uint64_t rest = word[w]; rest != 0; rest &= rest - 1)
                visit(static_cast<int>(w * 64) + std::countr_zero(rest));
    }

private:
    std::array<std::uint64_t, 2> word{};
};

// The row sets that the narrow reductions keep before they give the table up
// to the full search: past this the quadratic row dominance costs more than
// the full search's own reductions.
constexpr std::size_t kNarrowRows = 256;

// ReduceNarrow on the rows' sets of columns.
bool ReduceSets(std::span<const std::int32_t> cost, std::vector<ColumnSet>& rows, ColumnSet& allowed,
                ColumnSet& taken) {
    std::array<ColumnSet, 128> shared{};  // per column: the columns meeting every open row it meets
    std::array<bool, 128> hit{};
    for (;;) {
        // Essentials, then the rows they cover go.
        bool changed = false;
        for (ColumnSet& r : rows) {
            r.keep(allowed);
            if (r.size() != 1 || r.within(taken)) continue;
            taken.join(r);
            changed = true;
        }
        allowed.drop(taken);
        std::erase_if(rows, [&](const ColumnSet& r) { return r.meets(taken); });
        // A row containing another row's columns goes; of equal rows, all but the first.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ColumnSet& a, const ColumnSet& b) { return a.size() < b.size(); });
        std::size_t kept = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].empty()) return false;
            bool inside = false;
            for (std::size_t k = 0; k < kept && !inside; ++k) inside = rows[k].within(rows[r]);
            if (inside) continue;
            if (kept == kNarrowRows) return false;
            rows[kept++] = rows[r];
        }
        changed = changed || kept < rows.size();
        rows.resize(kept);
        if (rows.size() <= 64 && allowed.size() <= 64) return true;
        // Column j goes when another column k meets all its rows at no more
        // cost; of two columns of equal cost and rows, the later one.
        allowed.each([&](int j) {
            shared[At(j)] = allowed;
            hit[At(j)] = false;
        });
        for (const ColumnSet& r : rows)
            r.each([&](int j) {
                shared[At(j)].keep(r);
                hit[At(j)] = true;
            });
        ColumnSet dropped;
        allowed.each([&](int j) {
            if (!hit[At(j)]) {
                dropped.add(j);
                return;
            }
            bool dominated = false;
            shared[At(j)].each([&](int k) {
                if (dominated || k == j || dropped.has(k) || cost[At(k)] > cost[At(j)]) return;
                dominated = cost[At(k)] < cost[At(j)] || !shared[At(k)].has(j) || k < j;
            });
            if (dominated) dropped.add(j);
        });
        if (!dropped.empty()) changed = true;
        allowed.drop(dropped);
        if (!changed) return false;
    }
}

}  // namespace

bool ReduceNarrow(const CovMatrix& matrix, MaskSearch& search, NarrowTable& left) {
    const auto n = static_cast<std::int32_t>(matrix.columns());
    std::vector<ColumnSet> rows(matrix.rows());
    ColumnSet allowed, taken;
    for (std::int32_t j = 0; j < n; ++j) {
        allowed.add(j);
        for (const std::int32_t i : matrix.rowsOf(j)) rows[At(i)].add(j);
    }
    if (!ReduceSets(matrix.costs, rows, allowed, taken)) return false;
    taken.each([&](int j) { left.taken.push_back(j); });
    std::array<int, 128> local{};
    allowed.each([&](int j) {
        local[At(j)] = static_cast<int>(left.columns.size());
        left.columns.push_back(j);
    });
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r].each([&](int j) {
            const int k = local[At(j)];
            search.rowCols[r] |= std::uint64_t{1} << k;
            search.colRows[At(k)] |= std::uint64_t{1} << r;
        });
    for (std::size_t k = 0; k < left.columns.size(); ++k) search.cost[k] = matrix.costs[At(left.columns[k])];
    left.rows = rows.size();
    return true;
}

}  // namespace kaon
