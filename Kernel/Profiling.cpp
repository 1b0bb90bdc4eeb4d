#include "Kernel/Profiling.h"

#include <algorithm>
#include <vector>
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
    std::vector<Timed> ended;
    for (unsigned i = 0; i < static_cast<unsigned>(Timed::Count); ++i)
        if (slots[i].ended) ended.push_back(static_cast<Timed>(i));
    std::sort(ended.begin(), ended.end(), [](Timed a, Timed b) {
        return std::strcmp(tagName(a), tagName(b)) < 0;
    });
    for (Timed t : ended) {
        const auto low = static_cast<std::uint32_t>(slots[static_cast<unsigned>(t)].total);
        out << tagName(t) << ' ' << static_cast<std::int32_t>(low) << '\n';
    }
}

void reset() noexcept {
    for (Slot& s : slots) s = Slot{};
}

}  // namespace kaon::profiling
