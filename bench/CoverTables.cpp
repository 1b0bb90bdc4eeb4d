// The covering problems the minimiser solves, taken out of the run so that the
// exact methods can be compared on them alone.
//
//   CoverTables dump DIR file.pla ...
//     runs the default minimisation's steps up to the covering on every file
//     and writes its tables in the OR-Library format: DIR/NAME.main.txt (pool
//     terms against the on-set cubes of every output) and DIR/NAME.oK.txt (the
//     terms that the -CP 4 cover gives output K against that output's cubes,
//     the tables of the per-output re-covering); NAME is the file's
//     directory and base name, joined by '-'.
//   CoverTables solve METHOD SECONDS table.txt ...
//     solves every table with covering method METHOD, each within SECONDS of
//     CPU (0: no limit), and prints one line per table: the name, the cost,
//     and "optimal" or "not proven".
//
// Run under callgrind with --toggle-collect='kaon::SolveCoveringWithin*' and
// --dump-before=CoverTablesSolved (scripts/cover-count.sh), solve counts the
// instructions of each solve alone: one profile per table, in the order given.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Covering/Cover.h"
#include "Covering/ORLibrary.h"
#include "Covering/Solvers.h"
#include "Engine/CDSearch.h"
#include "Engine/ImplicantExpansion.h"
#include "Engine/ImplicantReduction.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"

// Called after every solve, so that a profiler can cut its counts there.
extern "C" [[gnu::noinline]] void CoverTablesSolved() { asm volatile(""); }

namespace {

struct Table {
    std::uint32_t rows = 0;
    std::vector<std::int32_t> costs;
    std::vector<std::vector<std::uint32_t>> columnRows;  // increasing row numbers, from 0
};

void writeTable(const std::filesystem::path& path, const Table& table) {
    std::vector<std::vector<std::size_t>> rowColumns(table.rows);
    for (std::size_t c = 0; c < table.columnRows.size(); ++c)
        for (const std::uint32_t r : table.columnRows[c]) rowColumns[r].push_back(c + 1);
    std::ofstream out(path);
    out << table.rows << ' ' << table.costs.size() << '\n';
    for (std::size_t c = 0; c < table.costs.size(); ++c) out << (c == 0 ? "" : " ") << table.costs[c];
    out << '\n';
    for (const auto& columns : rowColumns) {
        out << columns.size();
        for (const std::size_t c : columns) out << ' ' << c;
        out << '\n';
    }
    if (!out) throw kaon::IOException("Cannot create a file: " + path.string());
}

// The steps of KaonAlg::Run with the default options, up to the covering.
void dump(const std::filesystem::path& dir, const std::string& file) {
    kaon::PLA source;
    kaon::ReadPLA(file, source);
    kaon::PLA pool(source.nInputs, source.nOutputs, kaon::ParsePLAType("f"));
    kaon::CDSearch search(source, pool);
    kaon::ImplicantExpansion expansion(source, pool, 1);
    kaon::ImplicantReduction reduction(source, pool, 1);
    kaon::Cover cover(source, pool, 4);
    source.RemoveContainedTerms();
    search.Run();
    expansion.Run();
    cover.ResolveUndefOutputs();
    pool.RemoveContainedTerms();
    if (pool.nOutputs != 1) reduction.Run();
    cover.RemoveDominatedTerms();
    cover.ComputeCoverVectors();
    pool.BuildIndex();

    std::vector<std::uint32_t> outputStart{0};
    for (std::uint32_t i = 0; i < source.nOutputs; ++i)
        outputStart.push_back(outputStart.back() + static_cast<std::uint32_t>(source.getOnSet(i).size()));
    Table main;
    main.rows = outputStart.back();
    main.costs.resize(pool.size());
    main.columnRows.resize(pool.size());
    for (const kaon::Term& term : pool.Terms()) {
        const auto c = static_cast<std::size_t>(term.termIndex);
        main.columnRows[c] = cover.coverRows(c);
        main.costs[c] = static_cast<std::int32_t>(pool.nInputs) - term.countDc() + 1;
    }
    const std::filesystem::path path(file);
    const std::string name = path.parent_path().filename().string() + "-" + path.stem().string();
    if (main.rows == 0) return;
    writeTable(dir / (name + ".main.txt"), main);

    kaon::CovMatrixBuilder entries(main.rows, static_cast<std::uint32_t>(pool.size()));
    for (std::size_t c = 0; c < pool.size(); ++c)
        for (const std::uint32_t r : main.columnRows[c]) entries.set(r, static_cast<std::uint32_t>(c));
    kaon::CovMatrix matrix = entries.build();
    matrix.costs = main.costs;
    kaon::SolveLimits limits;
    limits.seconds = 30;
    const std::vector<std::int32_t> chosen = kaon::SolveCoveringWithin(matrix, 4, limits).columns;
    for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
        Table part;
        part.rows = outputStart[i + 1] - outputStart[i];
        if (part.rows == 0) continue;
        for (const std::int32_t c : chosen) {
            const kaon::Term& term = pool.At(static_cast<std::size_t>(c));
            if (!term.isOM_1(i)) continue;
            std::vector<std::uint32_t> rows;
            for (const std::uint32_t r : cover.coverRows(static_cast<std::size_t>(c)))
                if (r >= outputStart[i] && r < outputStart[i + 1]) rows.push_back(r - outputStart[i]);
            part.columnRows.push_back(std::move(rows));
            part.costs.push_back(1);
        }
        writeTable(dir / (name + ".o" + std::to_string(i) + ".txt"), part);
    }
}

int usage() {
    std::cerr << "usage: CoverTables dump DIR file.pla ...\n"
                 "       CoverTables solve METHOD SECONDS table.txt ...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "dump") {
            const std::filesystem::path dir = argv[2];
            std::filesystem::create_directories(dir);
            for (int k = 3; k < argc; ++k) dump(dir, argv[k]);
        } else if (mode == "solve") {
            if (argc < 4) return usage();
            const int method = std::stoi(argv[2]);
            kaon::SolveLimits limits;
            limits.seconds = std::stod(argv[3]);
            for (int k = 4; k < argc; ++k) {
                const kaon::CovMatrix matrix = kaon::ReadORLibrary(argv[k]);
                const kaon::SolveOutcome outcome = kaon::SolveCoveringWithin(matrix, method, limits);
                CoverTablesSolved();
                std::cout << std::filesystem::path(argv[k]).filename().string() << ' ' << outcome.cost << ' '
                          << (outcome.proven ? "optimal" : "not proven") << '\n';
            }
        } else {
            return usage();
        }
    } catch (const kaon::CException& e) {
        std::cerr << e.getMessage() << '\n';
        return 1;
    }
    return 0;
}
