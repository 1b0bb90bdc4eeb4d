#include "Engine/TermSet.h"

namespace kaon {

void TermSet::Reset(const PLA& pla) {
    rows.clear();
    for (const Term& t : pla.Terms()) Insert(t);
}

bool TermSet::Insert(const Term& t) {
    key.assign(t.im());
    key += ' ';
    key += t.omString();
    if (rows.contains(key)) return false;
    rows.insert(key);
    return true;
}

}  // namespace kaon
