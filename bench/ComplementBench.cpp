// Off-set generation of every output of each benchmark file: the time a run
// spends before its first implicant test, and the number of off-set cubes
// that every later implicant test walks.
//
// The files are every *.pla below tests/data/corpus, or below the directory
// given by --corpus=DIR or the KAON_CORPUS environment variable (for example
// a copy of the public benchmark suites); files the reader refuses are left
// out. --skip=a,b leaves out the files of those names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/Exceptions.h"
#include "Kernel/PLA.h"
#include "Kernel/PLAFile.h"

namespace {

namespace fs = std::filesystem;

// o64's on-set is 65 products of two literals over disjoint variables, so
// its off-set needs 2^65 cubes: no cover of it fits in memory.
const char* const defaultSkip = "o64";

void offSets(benchmark::State& state, const std::shared_ptr<const kaon::PLA>& source) {
    std::optional<kaon::PLA> pla;
    std::size_t cubes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pla.emplace(*source);
        state.ResumeTiming();
        cubes = 0;
        for (std::uint32_t i = 0; i < pla->nOutputs; ++i) cubes += pla->getOffSet(i).size();
        benchmark::DoNotOptimize(cubes);
    }
    state.counters["offcubes"] = static_cast<double>(cubes);
    state.counters["inputs"] = source->nInputs;
    state.counters["outputs"] = source->nOutputs;
    state.counters["terms"] = static_cast<double>(source->size());
}

}  // namespace

int main(int argc, char** argv) {
    fs::path corpus = KAON_CORPUS_DIR;
    if (const char* env = std::getenv("KAON_CORPUS")) corpus = env;
    std::set<std::string> skip;
    std::string skipList = defaultSkip;
    std::vector<char*> rest;
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg.rfind("--corpus=", 0) == 0)
            corpus = arg.substr(9);
        else if (arg.rfind("--skip=", 0) == 0)
            skipList = arg.substr(7);
        else
            rest.push_back(argv[k]);
    }
    std::istringstream names(skipList);
    for (std::string name; std::getline(names, name, ',');) skip.insert(name);

    std::vector<fs::path> files;
    if (fs::is_directory(corpus))
        for (const auto& entry : fs::recursive_directory_iterator(corpus))
            if (entry.is_regular_file() && entry.path().extension() == ".pla") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << "no PLA files below " << corpus << "\n";
        return 1;
    }
    for (const auto& file : files) {
        if (skip.count(file.stem().string()) != 0) continue;
        auto pla = std::make_shared<kaon::PLA>();
        try {
            kaon::ReadPLA(file.string(), *pla);
        } catch (const kaon::CException&) {
            continue;
        }
        const std::string name = "OffSets/" + file.lexically_relative(corpus).replace_extension().string();
        benchmark::RegisterBenchmark(name.c_str(), offSets, std::shared_ptr<const kaon::PLA>(pla))
            ->Unit(benchmark::kMillisecond);
    }

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
