/*
 * Shows the state of a running search on one line, rewritten in place by a carriage return:
 * clockDue tells when an update is due, show prints it, and the destructor blanks it.
 */
#include "Covering/SearchProgress.h"

#include <unistd.h>

#include <utility>

#include "Kernel/CpuTime.h"

namespace kaon {

SearchProgress::SearchProgress(bool wanted)
    : on(wanted && isatty(STDERR_FILENO) == 1),
      clock([] { return static_cast<double>(ProcessCpuSeconds()); }),
      sink(stderr) {
    if (on) start = clock();
}

SearchProgress::SearchProgress(std::function<double()> clockSource, std::FILE* to)
    : on(true), clock(std::move(clockSource)), sink(to) {
    start = clock();
}

SearchProgress::~SearchProgress() {
    if (!shown) return;
    std::fprintf(sink, "\r%60s\r", "");
    std::fflush(sink);
}

bool SearchProgress::clockDue() {
    const double now = clock();
    // Nothing is due in the first second, so short searches stay silent, and later updates are at
    // least a second apart.
    if (now - start < 1 || now - lastShown < 1) return false;
    lastShown = now;
    return true;
}

std::string SearchProgress::Line(std::uint64_t nodes, std::int64_t best, std::int64_t bound) {
    // A negative best stands for no solution yet.
    return "nodes " + std::to_string(nodes) + "  best " + (best < 0 ? std::string("-") : std::to_string(best)) +
           "  bound " + std::to_string(bound) + "   ";
}

void SearchProgress::show(std::uint64_t nodes, std::int64_t best, std::int64_t bound) {
    shown = true;
    std::fprintf(sink, "\r%s", Line(nodes, best, bound).c_str());
    std::fflush(sink);
}

}  // namespace kaon
