// kaon: the command-line driver.
//
// One pass: argument scan, banner, validation, seeding, reading the source,
// opening the destination, then one mode (check, echo or minimise), the
// report, the run log "trials.csv", the result. Errors arrive as exceptions
// and end the run with their message on standard error and status 1. The
// profiling table is printed at every normal process exit.
//
// With '-' as the destination the result goes to standard output and
// everything else the run prints (banner, report, usage, table) to standard
// error, so that kaon can stand in a pipe. The result reaches its file
// through a temporary file renamed over it, so an interrupted or failed run
// leaves an earlier result as it was.
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Engine/ExactMin.h"
#include "Engine/KaonAlg.h"
#include "Kernel/Ascii.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"
#include "Kernel/FileReplacement.h"
#include "Kernel/MemoryLimit.h"
#include "Kernel/PLA.h"
#include "Kernel/PLAFile.h"
#include "Kernel/Profiling.h"
#include "Kernel/TextOut.h"
#include "Kernel/VHDL.h"
#include "Kernel/Verilog.h"

namespace {

using namespace kaon;

constexpr const char* usageText =
    "Syntax: kaon [options] source.pla dest.[pla | vhdl | v]\n"
    "Options:\n"
    "   -i n      Define the number of iterations. 1 is default.\n"
    "   -CDFC n   Define CD/FC ratio (0-100). 0 is default (only CD-search is run).\n"
    "   -CD_m n   Define CD-Search mutation ratio (0-100). Accepted, has no effect.\n"
    "   -DF n     Set FC-Min depth factor (0-99). 50% is default.\n"
    "   -IE n     Set implicant expansion method:\n"
    "                0 - none\n"
    "                1 - fast (default)\n"
    "                2 - multiple\n"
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
    "                2 - Lagrangean heuristic (not available)\n"
    "                3 - B&B driven by Lagrangean heuristic (exact)\n"
    "                4 - fast exact method\n"
    "   -nomin    No minimization is performed, the function is just echoed\n"
    "   -check    Perform the consistency check only\n"
    "   -exact    Exact minimization: every prime implicant, then a minimum\n"
    "             cover (-CP names the exact method); the report says whether\n"
    "             the result is a proven minimum.\n"
    "   -seed n   Fix the covering heuristic's random sequence (0-4294967295);\n"
    "             the report prints the seed used.\n"
    "   -t s      Stop the covering search once the run has used s seconds of\n"
    "             CPU time and take the best cover found.\n"
    "   -mem n    Stop with \"Not enough memory\" past n MiB; 0: no limit of\n"
    "             kaon's own. Half the physical memory is default.\n"
    "   -h, --help  Print this text.  --version  Print the version line.\n"
    "A source '-' reads standard input; a destination '-' writes the PLA to\n"
    "standard output, and everything else the run prints goes to standard error.\n";

// Where the banner, report, usage and profiling table go.
TextOut standardOutput(stdout);
TextOut standardError(stderr);
TextOut* report = &standardOutput;

// Standard error is unbuffered: each message goes out in one write.
void toStandardError(const std::string& line) {
    report->flush();
    standardError << line;
}
// Set by -h, --help and --version: no mode runs, so the driver's row stays out of the table.
bool onlyInformation = false;

struct Settings {
    std::int32_t cdfcRatio = 0;
    std::int32_t iterations = 1;
    std::int32_t mutationRatio = 2;
    std::int32_t expansionMethod = 1;
    std::int32_t reductionMethod = 1;
    std::int32_t depthFactor = 50;
    std::int32_t coverMethod = 0;
    std::int32_t memoryMiB = -1;  // -1: half the physical memory
    double timeLimit = 0;  // process CPU seconds; 0: none
    std::optional<std::uint32_t> seed;
    bool echo = false;
    bool check = false;
    bool help = false;
    bool version = false;
    bool exact = false;
    bool coverGiven = false;  // -CP named a method (-exact otherwise uses its own default)
    std::optional<std::string> source;
    std::optional<std::string> destination;
    std::vector<std::string> warnings;  // one line each, printed before the run
};

// atoi semantics (leading blanks, a sign, digits up to the first non-digit,
// 0 without digits), saturating instead of overflowing.
std::int32_t toInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && kaon::isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && kaon::isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1) value = std::int64_t{INT_MAX} + 1;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > INT_MAX ? INT_MAX : value);
}

// An optional sign and digits, nothing else: what toInt reads in full.
bool isWholeNumber(const std::string& text) {
    std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!kaon::isDigit(text[i])) return false;
    return true;
}

// How an option's value is stored.
enum class Store { Plain, NonNegative, Range0to3, Range0to4, Expansion, Seed, Seconds, Switch };

struct Option {
    const char* name;
    Store store;
    std::int32_t Settings::*value;  // for the stores of a 32-bit setting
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
    {"-CP", Store::Range0to4, &Settings::coverMethod, nullptr},
    {"-nomin", Store::Switch, nullptr, &Settings::echo},
    {"-check", Store::Switch, nullptr, &Settings::check},
    {"-seed", Store::Seed, nullptr, nullptr},
    {"-t", Store::Seconds, nullptr, nullptr},
    {"-mem", Store::NonNegative, &Settings::memoryMiB, nullptr},
    {"-h", Store::Switch, nullptr, &Settings::help},
    {"--help", Store::Switch, nullptr, &Settings::help},
    {"--version", Store::Switch, nullptr, &Settings::version},
    {"-exact", Store::Switch, nullptr, &Settings::exact},
};

// Stores an option's value. Returns what is wrong with the command line, or
// "" when it is acceptable; values that are only suspicious add a warning.
std::string storeValue(Settings& s, const Option& o, const std::string& text) {
    const std::string name = o.name;
    const std::int32_t n = toInt(text);
    const auto u = static_cast<std::uint32_t>(n);  // the range tests treat n as unsigned
    const bool number = isWholeNumber(text);
    const auto ignored = [&](const char* range) {
        s.warnings.push_back("kaon: warning: " + name + " " + text + " is outside " + range + " and ignored");
    };
    if (!number && o.store != Store::Seed && o.store != Store::Seconds && o.store != Store::NonNegative)
        s.warnings.push_back("kaon: warning: " + name + " takes a whole number; '" + text + "' is read as " +
                             std::to_string(n));
    switch (o.store) {
        case Store::Plain: s.*o.value = n; break;
        case Store::NonNegative:
            // A negative iteration count would become an endless run.
            if (n < 0 || !number) return name + " takes a whole number from 0 up, not '" + text + "'";
            s.*o.value = n;
            break;
        case Store::Range0to3:
            if (u <= 3)
                s.*o.value = n;
            else
                ignored("0-3");
            break;
        case Store::Range0to4:
            if (u <= 4)
                s.*o.value = n;
            else
                ignored("0-4");
            break;
        case Store::Expansion: {
            // Command-line 3 (scatter) is method 4, command-line 4 (exhaustive) method 3.
            static constexpr std::int32_t method[] = {0, 1, 2, 4, 3};
            if (u <= 4)
                s.*o.value = method[u];
            else
                ignored("0-4");
            break;
        }
        case Store::Seed: {
            std::uint32_t seed = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
            if (ec != std::errc() || end != text.data() + text.size())
                return name + " takes a whole number from 0 to 4294967295, not '" + text + "'";
            s.seed = seed;
            break;
        }
        case Store::Seconds: {
            const std::optional<double> seconds = ParseSeconds(text);
            if (!seconds || *seconds > 1e9) return name + " takes a number of seconds above 0, not '" + text + "'";
            s.timeLimit = *seconds;
            break;
        }
        case Store::Switch: break;
    }
    return "";
}

// Returns what is wrong with the command line, or "".
std::string scanArguments(int argc, char** argv, Settings& s) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // A lone '-' names standard input or output.
        if (arg.empty() || arg[0] != '-' || arg == "-") {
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
        if (!match) return "unknown option '" + arg + "'";
        if (match->store == Store::Switch) {
            s.*match->flag = true;
            continue;
        }
        if (k + 1 >= argc) return arg + " needs a value";
        const std::string problem = storeValue(s, *match, argv[++k]);
        if (!problem.empty()) return problem;
        s.coverGiven = s.coverGiven || match->value == &Settings::coverMethod;
    }
    return "";
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string lower(std::string s) {
    for (char& c : s) c = kaon::toLower(c);
    return s;
}

enum class Format { None, Pla, Vhdl, Verilog };

Format formatOf(const std::string& destination) {
    if (destination == "-") return Format::Pla;
    const std::string ext = lower(extensionOf(destination));
    if (ext == "pla") return Format::Pla;
    if (ext == "vhd" || ext == "vhdl") return Format::Vhdl;
    if (ext == "v") return Format::Verilog;
    return Format::None;
}

// What is wrong with the command line once scanned, or "".
std::string validate(int argc, const Settings& s) {
    if (argc - 1 < 2) return "a source file and a destination file are needed";
    if (!s.source) return "no source file";
    if (s.check) return "";
    if (!s.destination) return "no destination file";
    if (formatOf(*s.destination) == Format::None)
        return "the destination '" + *s.destination + "' must end in .pla, .vhd, .vhdl or .v, or be '-'";
    return "";
}

int usage(const std::string& problem) {
    toStandardError("kaon: " + problem + '\n');
    *report << usageText;
    return 1;
}

int fail(const std::string& message) {
    toStandardError(message + '\n');
    return 1;
}

// A side file of the run that could not be written: the result still can.
void warnNotWritten(const char* file) {
    toStandardError(std::string("kaon: warning: ") + file + " cannot be written in the current directory\n");
}

void appendRunLog(float elapsed, std::size_t terms) {
    if (!AppendTextFile("trials.csv", [&](TextOut& out) { out << elapsed << "; " << terms << '\n'; }))
        warnNotWritten("trials.csv");
}

void readSource(const std::string& name, PLA& source) {
    if (name == "-")
        ReadPLA(stdin, "<stdin>", source);
    else
        ReadPLA(name, source);
}

void write(TextOut& out, const std::string& destination, PLA& result) {
    const Format format = formatOf(destination);
    if (format == Format::Pla)
        WritePLA(out, result);
    else if (format == Format::Verilog)
        WriteVerilog(out, result, destination);
    else
        WriteVHDL(out, result, destination);
}

int run(int argc, char** argv) {
    Settings s;
    const std::string problem = scanArguments(argc, argv, s);
    if (s.destination == "-" && !s.check) report = &standardError;
    *report << "Kaon 3.0h, compiled " << __DATE__ << ", " << __TIME__ << '\n';
    onlyInformation = s.help || s.version;
    if (s.help) *report << usageText;
    if (onlyInformation) return 0;
    if (argc - 1 < 2) return usage(validate(argc, s));
    if (!problem.empty()) return usage(problem);
    if (const std::string invalid = validate(argc, s); !invalid.empty()) return usage(invalid);
    for (const std::string& w : s.warnings) toStandardError(w + '\n');
    LimitMemory(s.memoryMiB >= 0 ? static_cast<std::uint64_t>(s.memoryMiB) : DefaultMemoryLimitMiB());

    const std::uint32_t seed =
        s.seed ? *s.seed : static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
    std::srand(seed);

    float start = ProcessCpuSeconds();
    PLA source;
    try {
        readSource(*s.source, source);
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory");
    } catch (const CException& e) {
        return fail(e.getMessage());
    }

    try {
        if (s.check) {
            *report << (source.isConsistent() ? "PLA is consistent."
                                              : "PLA is NOT consistent. OFF-set intersects the ON-set.")
                    << '\n';
            return 0;
        }

        // Opened before the work, so that a destination that cannot be
        // written is known at once.
        std::optional<FileReplacement> destination;
        if (*s.destination != "-") destination.emplace(*s.destination);

        PLA result;
        bool stopped = false;
        std::string exactReport;
        if (s.echo) {
            result = source;
        } else if (s.exact) {
            ExactMin exact(source);
            if (s.coverGiven) exact.coverMethod = s.coverMethod;
            exact.timeLimit = s.timeLimit;
            start = ProcessCpuSeconds();
            result = exact.Run();
            if (exact.poolDumpFailed()) warnNotWritten("implpool.pla");
            exactReport = exact.proven() ? "Exact: proven minimum"
                                         : "Exact: not proven (lower bound " + std::to_string(exact.lowerBound()) + " terms)";
        } else {
            KaonAlg alg(source);
            alg.cdfcRatio = s.cdfcRatio;
            alg.iterations = s.iterations;
            alg.mutationRatio = s.mutationRatio;
            alg.expansionMethod = s.expansionMethod;
            alg.reductionMethod = s.reductionMethod;
            alg.depthFactor = s.depthFactor;
            alg.coverMethod = s.coverMethod;
            alg.timeLimit = s.timeLimit;
            start = ProcessCpuSeconds();
            result = alg.Run();
            stopped = alg.coverStopped();
            if (alg.poolDumpFailed()) warnNotWritten("implpool.pla");
        }

        const float elapsed = ProcessCpuSeconds() - start;
        const std::size_t terms = result.size();
        const std::uint64_t literals = result.LiteralCount();
        const std::uint64_t cost = result.OutputCost();
        *report << "CPU time: " << elapsed << " s\n"
                << "Result terms: " << terms << '\n'
                << "Result literals: " << literals << '\n'
                << "Result output cost: " << cost << '\n';
        if (!s.echo) *report << "Seed: " << seed << '\n';
        if (stopped) *report << "Covering: stopped at the time limit, the cover is not proven minimal\n";
        if (!exactReport.empty()) *report << exactReport << '\n';
        report->flush();
        std::string summary;
        TextOut line(summary);
        line << elapsed << "; " << terms << "; " << literals << "; " << cost << '\n';
        toStandardError(summary);
        appendRunLog(ProcessCpuSeconds() - start, terms);

        if (destination) {
            write(destination->stream(), *s.destination, result);
            destination->commit();
        } else {
            write(standardOutput, *s.destination, result);
            if (!standardOutput.flush()) throw IOException("Cannot create a file: <stdout>");
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory");
    } catch (const CException& e) {
        return fail(e.getMessage());
    }
}

void printProfile() {
    profiling::printTable(*report);
    report->flush();
}

}  // namespace

int main(int argc, char** argv) {
    RemovePendingFilesOnSignals();
    std::atexit(printProfile);
    const std::int64_t begin = profiling::ticks();
    const int status = run(argc, argv);
    // The driver's own row appears only after a completed run.
    if (status == 0 && !onlyInformation) profiling::add(Timed::Main, profiling::ticks() - begin);
    return status;
}
