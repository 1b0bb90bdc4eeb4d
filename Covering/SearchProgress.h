// Progress of an exact covering search on standard error, one line that
// every method writes the same way: nodes entered, cost of the best cover
// ("-" before the first) and the lower bound reached.
//
// Nothing is written unless asked for and standard error is a terminal, nor
// before the search has used a second of CPU time; then the line is
// rewritten about once a second. A node costs a counter increment: the
// clock is read every 16 nodes only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace kaon {

class SearchProgress {
public:
    // On when wanted and standard error is a terminal; the clock is the
    // process CPU time.
    explicit SearchProgress(bool wanted);
    // Always on, reading this clock (seconds) and writing to sink.
    SearchProgress(std::function<double()> clock, std::FILE* sink);
    // Clears the line if one was written.
    ~SearchProgress();
    SearchProgress(const SearchProgress&) = delete;
    SearchProgress& operator=(const SearchProgress&) = delete;

    // Called once per node: whether the line is due now.
    bool due() {
        if (!on || (++calls & 15u) != 0) return false;
        return clockDue();
    }
    // Writes the line; best < 0: no cover yet.
    void show(std::uint64_t nodes, std::int64_t best, std::int64_t bound);

    static std::string Line(std::uint64_t nodes, std::int64_t best, std::int64_t bound);

private:
    bool clockDue();

    bool on;
    std::function<double()> clock;
    std::FILE* sink;
    double start = 0;
    double lastShown = 0;
    bool shown = false;
    std::uint32_t calls = 0;
};

}  // namespace kaon
