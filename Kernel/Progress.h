// Progress of a long phase on standard error, for a user watching a terminal.
//
// Nothing is written when standard error is not a terminal (scripts and logs
// stay clean) or before the phase has used a second of CPU time. Updates are
// cheap: the clock is read only every few hundred calls.
#pragma once

#include <cstdint>
#include <string>

namespace kaon {

class Progress {
public:
    explicit Progress(std::string phase);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Shows "phase: done" or "phase: done/total" (total 0: none).
    void update(std::uint64_t done, std::uint64_t total = 0);

private:
    std::string phase;
    bool terminal;
    bool shown = false;
    float start;
    float lastShown = 0;
    std::uint32_t calls = 0;
};

}  // namespace kaon
