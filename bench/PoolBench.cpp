// The pool's phases between generation and covering on corpus functions
// whose pools are large next to their off-sets: copying the pool (every
// term's bit planes), settling its '~' outputs against the off-sets, and
// the dominance pass over the terms' cover vectors. The source and the raw
// CD-Search pool are built once, outside the timed loops.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Covering/Cover.h"
#include "Engine/CDSearch.h"
#include "Kernel/PLAFile.h"

namespace {

struct Function {
    kaon::PLA source;
    kaon::PLA pool;
};

Function functionOf(const char* name) {
    Function f;
    kaon::ReadPLA((std::filesystem::path(KAON_CORPUS_DIR) / name).string(), f.source);
    f.source.RemoveContainedTerms();
    f.pool = kaon::PLA(f.source.nInputs, f.source.nOutputs, kaon::ParsePLAType("f"));
    kaon::CDSearch(f.source, f.pool).Run();
    return f;
}

void CopyPool(benchmark::State& state, const char* name) {
    Function f = functionOf(name);
    for (auto _ : state) {
        kaon::PLA copy(f.pool);
        benchmark::DoNotOptimize(copy.size());
    }
    state.counters["terms"] = static_cast<double>(f.pool.size());
}

void SettleUndefinedOutputs(benchmark::State& state, const char* name) {
    Function f = functionOf(name);
    for (auto _ : state) {
        state.PauseTiming();
        kaon::PLA copy(f.pool);
        state.ResumeTiming();
        for (kaon::Term& t : copy.Terms()) f.source.resolveUndefinedOutputs(t);
        benchmark::DoNotOptimize(copy.size());
    }
}

void PoolDominance(benchmark::State& state, const char* name) {
    Function f = functionOf(name);
    for (kaon::Term& t : f.pool.Terms()) f.source.resolveUndefinedOutputs(t);
    f.pool.RemoveContainedTerms();
    std::size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kaon::PLA copy(f.pool);
        state.ResumeTiming();
        kaon::Cover(f.source, copy, 0).RemoveDominatedTerms();
        kept = copy.size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = static_cast<double>(kept);
}

}  // namespace

BENCHMARK_CAPTURE(CopyPool, mainpla, "espresso_examples/mainpla.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettleUndefinedOutputs, mainpla, "espresso_examples/mainpla.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettleUndefinedOutputs, prom1, "espresso_examples/prom1.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PoolDominance, ex5, "espresso_tlex/ex5.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PoolDominance, prom1, "espresso_examples/prom1.pla")->Unit(benchmark::kMillisecond);
