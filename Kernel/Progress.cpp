/*
 * Rewrites one status line in place while a long phase calls update, and blanks that line when the
 * object is destroyed.
 */
#include "Kernel/Progress.h"

#include <cstdio>
#include <unistd.h>

#include "Kernel/CpuTime.h"

namespace kaon {

Progress::Progress(std::string name)
    : phase(std::move(name)), terminal(isatty(STDERR_FILENO) == 1), start(ProcessCpuSeconds()) {}

Progress::~Progress() {
    // The longest status is the phase plus 43 characters: a colon and a space, two 20-digit counts
    // and a slash. Width 44 blanks all of it.
    if (shown) std::fprintf(stderr, "\r%*s\r", static_cast<int>(phase.size()) + 44, "");
}

void Progress::update(std::uint64_t done, std::uint64_t total) {
    if (!terminal || (++calls & 255u) != 0) return;
    const float now = ProcessCpuSeconds();
    if (now - start < 1.0f || now - lastShown < 0.25f) return;
    lastShown = now;
    shown = true;
    if (total != 0)
        std::fprintf(stderr, "\r%s: %llu/%llu", phase.c_str(), static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total));
    else
        std::fprintf(stderr, "\r%s: %llu", phase.c_str(), static_cast<unsigned long long>(done));
    std::fflush(stderr);
}

}  // namespace kaon
