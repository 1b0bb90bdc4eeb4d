// Process-wide profiling timers.
//
// The timed operations include the innermost ones of the minimiser (cube
// intersection, the implicant test), so a timed call must cost almost nothing:
// each tag is a fixed slot in a static array (no look-up by string), and the
// counter is the processor's time-stamp counter where there is one (a
// monotonic tick count whose unit is never needed). The tag strings are only
// used when the table is printed, sorted byte-wise as one ordered table.
#pragma once

#include <array>
#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__)
#include <chrono>
#endif

#include "Kernel/TextOut.h"

namespace kaon {

enum class Timed : unsigned {
    Main,
    PLASplice,
    GenerateOffSet,
    IsImplicantNoOMCheck,
    IsImplicant,
    CubeIntersects,
    CubeContains,
    Count
};

namespace profiling {

struct Slot {
    std::int64_t total = 0;  // raw ticks
    bool ended = false;      // the operation ended at least once
};

inline std::array<Slot, static_cast<unsigned>(Timed::Count)> slots{};

inline std::int64_t ticks() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's builtin, so that no intrinsics header reaches every file.
    return static_cast<std::int64_t>(__builtin_ia32_rdtsc());
#else
    return std::chrono::steady_clock::now().time_since_epoch().count();
#endif
}

inline void add(Timed tag, std::int64_t elapsed) noexcept {
    Slot& s = slots[static_cast<unsigned>(tag)];
    s.total += elapsed;
    s.ended = true;
}

// The tag as it appears in the table, e.g. "..\..\..\Kernel\Cube - CubeStd::intersects".
const char* tagName(Timed tag) noexcept;

// Writes one line per ended operation, in ascending byte-wise order of the
// tags: the tag, a blank, the low 32 bits of the total as a signed number.
void printTable(TextOut& out);

// Clears every slot (tests only).
void reset() noexcept;

}  // namespace profiling

// Adds the time between its construction and its destruction to one slot,
// also when an exception passes through.
//
// Reading the counter is not free everywhere (under some hypervisors it costs
// more than a short cube walk), so an operation that runs timed operations
// inside itself can credit its own time to their slots too with alsoCredit:
// one pair of counter reads then serves the whole nest, and each slot still
// receives the time of every call that ran it (the inner ones measured from
// the outer call's bounds).
class ScopeTimer {
public:
    explicit ScopeTimer(Timed which) noexcept : start(profiling::ticks()), tag(which) {}
    ~ScopeTimer() {
        const std::int64_t elapsed = profiling::ticks() - start;
        profiling::add(tag, elapsed);
        for (unsigned t = 0; nested >> t != 0; ++t)
            if ((nested >> t) & 1u) profiling::add(static_cast<Timed>(t), elapsed);
    }
    ScopeTimer(const ScopeTimer&) = delete;
    ScopeTimer& operator=(const ScopeTimer&) = delete;

    // The operation inner ran (untimed) within this one.
    void alsoCredit(Timed inner) noexcept { nested |= 1u << static_cast<unsigned>(inner); }

private:
    std::int64_t start;
    Timed tag;
    unsigned nested = 0;
};

}  // namespace kaon
