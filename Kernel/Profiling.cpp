#include "Kernel/Profiling.h"

#include <cstring>

namespace kaon::profiling {

const char* tagName(Timed tag) noexcept {
    switch (tag) {
        case Timed::Main: return "..\\..\\..\\Apps\\KAON\\KAON - main";
        case Timed::PLASplice: return "..\\..\\..\\Kernel\\PLA - PLA::Splice";
        case Timed::GenerateOffSet: return "..\\..\\..\\Kernel\\PLA - PLA::GenerateOffSet";
        case Timed::IsImplicantNoOMCheck: return "..\\..\\..\\Kernel\\PLA - PLA::isImplicantNoOMCheck";
        case Timed::IsImplicant: return "..\\..\\..\\Kernel\\PLA - PLA::isImplicant";
        case Timed::CubeIntersects: return "..\\..\\..\\Kernel\\Cube - CubeStd::intersects";
        case Timed::CubeContains: return "..\\..\\..\\Kernel\\Cube - CubeStd::contains";
        case Timed::Count: break;
    }
    return "";
}

void printTable(TextOut& out) {
    // A handful of tags: sorted in place by insertion, which keeps std::sort's
    // code out of the program.
    std::array<Timed, static_cast<unsigned>(Timed::Count)> ended{};
    std::size_t n = 0;
    for (unsigned i = 0; i < static_cast<unsigned>(Timed::Count); ++i) {
        if (!slots[i].ended) continue;
        std::size_t at = n++;
        for (; at > 0 && std::strcmp(tagName(ended[at - 1]), tagName(static_cast<Timed>(i))) > 0; --at)
            ended[at] = ended[at - 1];
        ended[at] = static_cast<Timed>(i);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const auto low = static_cast<std::uint32_t>(slots[static_cast<unsigned>(ended[k])].total);
        out << tagName(ended[k]) << ' ' << static_cast<std::int32_t>(low) << '\n';
    }
}

void reset() noexcept {
    for (Slot& s : slots) s = Slot{};
}

}  // namespace kaon::profiling
