// kaon: the command-line driver.
//
// One pass: banner, seeding, argument scan and validation, reading the
// source, then one mode (check, echo or minimise), the report, the run log
// "trials.csv", the result file. Errors arrive as exceptions and end the run
// with their message on standard error and status 1. The profiling table is
// printed at every normal process exit.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Engine/KaonAlg.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PLA.h"
#include "Kernel/PLAFile.h"
#include "Kernel/Profiling.h"
#include "Kernel/VHDL.h"
#include "Kernel/Verilog.h"

namespace {

using namespace kaon;

constexpr const char* usageText =
    "Syntax: kaon [options] source.pla dest.[pla | vhdl]\n"
    "Options:\n"
    "   -i n      Define the number of iterations. 1 is default.\n"
    "   -CDFC n   Define CD/FC ratio (0-100). 0 is default (only CD-search is run).\n"
    "   -CD_m n   Define CD-Search mutation ratio (0-100). 2% is default.\n"
    "   -DF n     Set FC-Min depth factor (0-99). 50% is default.\n"
    "   -IE n     Set implicant expansion method:\n"
    "                0 - none\n"
    "                1 - fast\n"
    "                2 - multiple (default)\n"
    "                3 - scatter\n"
    "                4 - exhaustive (exact)\n"
    "   -IR n     Set implicant reduction method:\n"
    "                0 - none\n"
    "                1 - fast (default)\n"
    "                2 - multiple\n"
    "                3 - exhaustive (exact)\n"
    "   -CP n     Set covering problem solution method:\n"
    "                0 - LCMC heuristic (default)\n"
    "                1 - Aura-II (exact)\n"
    "                2 - Lagrangean heuristic\n"
    "                3 - B&B driven by Lagrangean heuristic (exact)\n"
    "   -nomin    No minimization is performed, the function is just echoed\n"
    "   -check    Perform the consistency check only\n";

struct Settings {
    std::int32_t cdfcRatio = 0;
    std::int32_t iterations = 1;
    std::int32_t mutationRatio = 2;
    std::int32_t expansionMethod = 1;
    std::int32_t reductionMethod = 1;
    std::int32_t depthFactor = 50;
    std::int32_t coverMethod = 0;
    bool echo = false;
    bool check = false;
    std::optional<std::string> source;
    std::optional<std::string> destination;
};

// atoi semantics (leading blanks, a sign, digits up to the first non-digit,
// 0 without digits), saturating instead of overflowing.
std::int32_t toInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1) value = std::int64_t{INT_MAX} + 1;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > INT_MAX ? INT_MAX : value);
}

// How an option's value is stored.
enum class Store { Plain, NonNegative, Range0to3, Expansion, Switch };

struct Option {
    const char* name;
    Store store;
    std::int32_t Settings::*value;  // for Switch: unused
    bool Settings::*flag;           // for Switch only
};

// Compared in this order; names match exactly and case-sensitively.
const Option options[] = {
    {"-i", Store::NonNegative, &Settings::iterations, nullptr},
    {"-CDFC", Store::Plain, &Settings::cdfcRatio, nullptr},
    {"-CD_m", Store::Plain, &Settings::mutationRatio, nullptr},
    {"-DF", Store::Plain, &Settings::depthFactor, nullptr},
    {"-IE", Store::Expansion, &Settings::expansionMethod, nullptr},
    {"-IR", Store::Range0to3, &Settings::reductionMethod, nullptr},
    {"-CP", Store::Range0to3, &Settings::coverMethod, nullptr},
    {"-nomin", Store::Switch, nullptr, &Settings::echo},
    {"-check", Store::Switch, nullptr, &Settings::check},
};

// False when the command line is not acceptable (usage is then printed).
bool storeValue(Settings& s, const Option& o, std::int32_t n) {
    const auto u = static_cast<std::uint32_t>(n);  // the range tests treat n as unsigned
    switch (o.store) {
        case Store::Plain: s.*o.value = n; break;
        case Store::NonNegative:
            // A negative iteration count would become an endless run.
            if (n < 0) return false;
            s.*o.value = n;
            break;
        case Store::Range0to3:
            if (u <= 3) s.*o.value = n;
            break;
        case Store::Expansion: {
            // Command-line 3 (scatter) is method 4, command-line 4 (exhaustive) method 3.
            static constexpr std::int32_t method[] = {0, 1, 2, 4, 3};
            if (u <= 4) s.*o.value = method[u];
            break;
        }
        case Store::Switch: break;
    }
    return true;
}

bool scanArguments(int argc, char** argv, Settings& s) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg.empty() || arg[0] != '-') {
            if (!s.source)
                s.source = arg;
            else
                s.destination = arg;
            continue;
        }
        const Option* match = nullptr;
        for (const Option& o : options)
            if (arg == o.name) {
                match = &o;
                break;
            }
        if (!match) return false;
        if (match->store == Store::Switch) {
            s.*match->flag = true;
            continue;
        }
        if (k + 1 >= argc) return false;  // the value would lie past the last argument
        if (!storeValue(s, *match, toInt(argv[++k]))) return false;
    }
    return true;
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int usage() {
    std::cout << usageText;
    return 1;
}

int fail(const std::string& message) {
    std::cout.flush();
    std::cerr << message << '\n';
    return 1;
}

void appendRunLog(float elapsed, std::size_t terms) {
    std::ofstream log("trials.csv", std::ios::app);
    if (log) log << elapsed << "; " << terms << '\n';
}

int run(int argc, char** argv) {
    std::cout << "Kaon 3.0h, compiled " << __DATE__ << ", " << __TIME__ << '\n';
    if (argc - 1 < 2) return usage();
    std::srand(static_cast<unsigned>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));

    Settings s;
    if (!scanArguments(argc, argv, s)) return usage();
    if (!s.source) return usage();
    if (!s.check) {
        if (!s.destination) return usage();
        const std::string ext = lower(extensionOf(*s.destination));
        if (ext != "pla" && ext != "vhd" && ext != "vhdl" && ext != "v") return usage();
    }

    float start = ProcessCpuSeconds();
    PLA source;
    try {
        ReadPLA(*s.source, source);
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory");
    } catch (const CException& e) {
        return fail(e.getMessage());
    }

    try {
        if (s.check) {
            std::cout << (source.isConsistent() ? "PLA is consistent."
                                                : "PLA is NOT consistent. OFF-set intersects the ON-set.")
                      << '\n';
            return 0;
        }

        PLA result;
        if (s.echo) {
            result = source;
        } else {
            KaonAlg alg(source);
            alg.cdfcRatio = s.cdfcRatio;
            alg.iterations = s.iterations;
            alg.mutationRatio = s.mutationRatio;
            alg.expansionMethod = s.expansionMethod;
            alg.reductionMethod = s.reductionMethod;
            alg.depthFactor = s.depthFactor;
            alg.coverMethod = s.coverMethod;
            start = ProcessCpuSeconds();
            result = alg.Run();
        }

        const float elapsed = ProcessCpuSeconds() - start;
        const std::size_t terms = result.size();
        const std::uint64_t literals = result.LiteralCount();
        const std::uint64_t cost = result.OutputCost();
        std::cout << "CPU time: " << elapsed << " s\n"
                  << "Result terms: " << terms << '\n'
                  << "Result literals: " << literals << '\n'
                  << "Result output cost: " << cost << '\n';
        std::cout.flush();
        std::cerr << elapsed << "; " << terms << "; " << literals << "; " << cost << '\n';
        appendRunLog(ProcessCpuSeconds() - start, terms);

        const std::string ext = lower(extensionOf(*s.destination));
        if (ext == "pla")
            WritePLA(*s.destination, result);
        else if (ext == "v")
            WriteVerilog(*s.destination, result);
        else
            WriteVHDL(*s.destination, result);
        return 0;
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory");
    } catch (const CException& e) {
        return fail(e.getMessage());
    }
}

void printProfile() {
    profiling::printTable(std::cout);
    std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(printProfile);
    const std::int64_t begin = profiling::ticks();
    const int status = run(argc, argv);
    // The driver's own row appears only after a completed run.
    if (status == 0) profiling::add(Timed::Main, profiling::ticks() - begin);
    return status;
}
