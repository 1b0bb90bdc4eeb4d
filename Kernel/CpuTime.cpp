#include "Kernel/CpuTime.h"

#include <cstdint>
#include <sys/resource.h>

namespace kaon {

float ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto hundredNs = [](const timeval& tv) {
        return static_cast<std::uint64_t>(tv.tv_sec) * 10'000'000u +
               static_cast<std::uint64_t>(tv.tv_usec) * 10u;
    };
    const std::uint64_t total = hundredNs(usage.ru_utime) + hundredNs(usage.ru_stime);
    return static_cast<float>(static_cast<double>(total) / 10'000'000.0);
}

}  // namespace kaon
