#include "Covering/Reduction.h"

namespace kaon {

void EssentialColumns(const SubsetTable& table, const std::vector<std::uint8_t>& dead,
                      std::vector<std::uint32_t>& essentials) {
    essentials.clear();
    // Two kept rows never have the same single column: the later would be dominated.
    for (std::size_t r = 0; r < dead.size(); ++r) {
        if (dead[r] == 0 && table.size(r) == 1) essentials.push_back(static_cast<std::uint32_t>(table.first(r)));
    }
}

}  // namespace kaon
