// LCMC on random covering matrices: sparse ones like those of real pools,
// and denser ones where the selection steps have many ties. The exact
// methods on weighted matrices shaped like OR-Library sets 4 and 6.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "Covering/HeurCover.h"
#include "Covering/Solvers.h"

namespace {

// Every row gets one covering column for sure, then each entry is set with
// the given probability (in thousandths).
kaon::CovMatrix randomMatrix(std::uint32_t rows, std::uint32_t columns, unsigned perMille) {
    // The seed depends on the dimensions alone, so every run, and every method measured at one
    // size, gets the same matrix.
    std::mt19937 gen(rows * 7919u + columns);
    std::uniform_int_distribution<unsigned> pick(0, 999);
    std::uniform_int_distribution<std::uint32_t> column(0, columns - 1);
    kaon::CovMatrixBuilder entries(rows, columns);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c)
            if (pick(gen) < perMille) entries.set(r, c);
        // Without this entry a sparse row could stay empty and the problem would have no cover.
        // The column drawn may be one the row already has. With 1000 columns at 20 per mille a row
        // gets about 20 entries from the loop above.
        entries.set(r, column(gen));
    }
    return entries.build();
}

void LCMC(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    const auto columns = static_cast<std::uint32_t>(state.range(1));
    const kaon::CovMatrix m = randomMatrix(rows, columns, static_cast<unsigned>(state.range(2)));
    std::size_t chosen = 0;
    for (auto _ : state) {
        // Restarting the sequence in each iteration makes every pass solve the same problem with
        // the same random numbers, so the times are comparable and the count reported at the end
        // holds for all of them.
        std::uint32_t seed = 1;
        const kaon::RandomSource random = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 30 of the state, a value from 0 to 32767; the low bits of such a
            // generator have short periods.
            return static_cast<int>((seed >> 16) & 0x7fff);
        };
        const auto solution = kaon::HeurCover(m, random).Solve();
        chosen = solution.size();
        benchmark::DoNotOptimize(solution.data());
    }
    state.counters["columns_chosen"] = static_cast<double>(chosen);
}

void Exact(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(1));
    const auto columns = static_cast<std::uint32_t>(state.range(2));
    kaon::CovMatrix m = randomMatrix(rows, columns, static_cast<unsigned>(state.range(3)));
    // Prices are seeded by the column count, not the method, so methods 3 and 4 solve identical
    // weighted problems and their cost counters can be compared directly.
    std::mt19937 gen(columns);
    std::uniform_int_distribution<std::int32_t> price(1, 100);
    for (auto& cost : m.costs) cost = price(gen);
    std::int64_t cost = 0;
    for (auto _ : state) {
        cost = kaon::SolveCoveringWithin(m, static_cast<int>(state.range(0)), kaon::SolveLimits{}).cost;
        benchmark::DoNotOptimize(cost);
    }
    state.counters["cost"] = static_cast<double>(cost);
}

}  // namespace

// The order of the arguments must match the state.range indexes in Exact: the method comes first,
// which shifts rows, columns and density by one against LCMC.
BENCHMARK(Exact)
    ->ArgNames({"method", "rows", "cols", "permille"})
    ->Args({3, 200, 1000, 20})
    ->Args({4, 200, 1000, 20})
    ->Args({3, 200, 1000, 50})
    ->Args({4, 200, 1000, 50})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(LCMC)
    ->ArgNames({"rows", "cols", "permille"})
    ->Args({300, 300, 20})
    ->Args({300, 300, 100})
    ->Args({1000, 1000, 5})
    ->Args({1000, 1000, 20})
    ->Args({1000, 1000, 100})
    ->Args({3000, 3000, 2})
    ->Args({3000, 3000, 20})
    ->Args({3000, 1000, 20})
    ->Args({1000, 3000, 20})
    ->Unit(benchmark::kMillisecond);
