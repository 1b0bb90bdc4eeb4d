#include "Kernel/MemoryLimit.h"

#include <limits>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KAON_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAON_SHADOW_MEMORY 1
#endif
#endif

namespace kaon {

std::uint64_t DefaultMemoryLimitMiB() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(pageSize) >> 20;
}

namespace {

void keepFreedMemory() {
#if defined(__GLIBC__) && !defined(KAON_SHADOW_MEMORY)
    // Blocks up to the largest threshold glibc accepts come from the heap,
    // whose freed space is reused; the top of the heap is never trimmed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
}

}  // namespace

void LimitMemory(std::uint64_t mib) {
    keepFreedMemory();
#if defined(KAON_SHADOW_MEMORY)
    (void)mib;
#else
    if (mib == 0) return;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    rlim_t cap = static_cast<rlim_t>(mib) << 20;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < cap) cap = limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= cap) return;
    limit.rlim_cur = cap;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace kaon
