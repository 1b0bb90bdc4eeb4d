// Reading PLA text from memory, apart from the file system: the largest
// corpus file, the one with the most rows, and one function written with its
// rows carried over three lines and with them split into three fields.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Kernel/PLAFile.h"

namespace {

std::string fileText(const char* name) {
    std::ifstream in(std::filesystem::path(KAON_CORPUS_DIR) / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReadPLAText(benchmark::State& state, const char* name) {
    const std::string text = fileText(name);
    std::size_t terms = 0;
    for (auto _ : state) {
        kaon::PLA pla;
        kaon::ReadPLA(kaon::TextSource(text), name, pla);
        terms = pla.size();
        benchmark::DoNotOptimize(terms);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["terms"] = static_cast<double>(terms);
}

BENCHMARK_CAPTURE(ReadPLAText, apex5, "iwls93/apex5.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadPLAText, pdc, "iwls93/pdc.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadPLAText, ex4_carried_rows, "espresso_tlex/ex4.pla")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadPLAText, ex4p_split_rows, "iwls93/ex4p.pla")->Unit(benchmark::kMillisecond);

}  // namespace
