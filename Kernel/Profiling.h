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
#include <iosfwd>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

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
    return static_cast<std::int64_t>(__rdtsc());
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
void printTable(std::ostream& out);

// Clears every slot (tests only).
void reset() noexcept;

}  // namespace profiling

// Adds the time between its construction and its destruction to one slot,
// also when an exception passes through.
class ScopeTimer {
public:
    explicit ScopeTimer(Timed which) noexcept : start(profiling::ticks()), tag(which) {}
    ~ScopeTimer() { profiling::add(tag, profiling::ticks() - start); }
    ScopeTimer(const ScopeTimer&) = delete;
    ScopeTimer& operator=(const ScopeTimer&) = delete;

private:
    std::int64_t start;
    Timed tag;
};

}  // namespace kaon
