// Brute-force truth of small functions, independent of the kernel's set
// generation: the on- and off-set of every output by enumeration over all
// minterms, a cover checker, and random consistent functions as PLA text.
// Minterm m gives input i the value of bit i of m.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/PLA.h"

namespace kaon::test {

inline bool cubeHasMinterm(const std::string& im, std::uint32_t m) {
    for (std::size_t i = 0; i < im.size(); ++i) {
        if (im[i] == '-') continue;
        if ((im[i] == '1') != (((m >> i) & 1u) != 0)) return false;
    }
    return true;
}

// Some cube of the list contains minterm m.
inline bool anyCubeHasMinterm(const std::vector<std::string>& cubes, std::uint32_t m) {
    for (const std::string& c : cubes)
        if (cubeHasMinterm(c, m)) return true;
    return false;
}

struct OutputTruth {
    std::vector<bool> on, off;  // one entry per minterm
};

// The sets as the container's type defines them: a listed set is the union
// of its terms' cubes, a set not listed is the complement of the listed ones.
inline std::vector<OutputTruth> truthOf(const PLA& pla) {
    const std::uint32_t minterms = 1u << pla.nInputs;
    std::vector<OutputTruth> truth(pla.nOutputs);
    for (std::uint32_t j = 0; j < pla.nOutputs; ++j) {
        OutputTruth& t = truth[j];
        t.on.assign(minterms, false);
        t.off.assign(minterms, false);
        for (std::uint32_t m = 0; m < minterms; ++m) {
            bool inF = false, inD = false, inR = false;
            for (const Term& term : pla.Terms()) {
                if (!cubeHasMinterm(term.im(), m)) continue;
                inF = inF || term.om(j) == '1';
                inD = inD || term.om(j) == '-';
                inR = inR || term.om(j) == '0';
            }
            const PLAType& ty = pla.type;
            t.on[m] = ty.f ? inF : !((ty.r && inR) || (ty.d && inD));
            t.off[m] = ty.r ? inR : !((ty.f && inF) || (ty.d && inD));
        }
    }
    return truth;
}

// Empty when result is a cover of the function: every on-set minterm of an
// output lies in a term driving that output ('1'), and no such term meets the
// output's off-set. Otherwise a description of the first fault.
inline std::string coverFault(const PLA& result, const std::vector<OutputTruth>& truth) {
    const std::uint32_t minterms = static_cast<std::uint32_t>(truth.empty() ? 0 : truth[0].on.size());
    for (std::uint32_t j = 0; j < truth.size(); ++j) {
        for (std::uint32_t m = 0; m < minterms; ++m) {
            bool covered = false;
            for (const Term& term : result.Terms()) {
                if (term.om(j) != '1' || !cubeHasMinterm(term.im(), m)) continue;
                if (truth[j].off[m])
                    return "term " + term.im() + " " + term.omString() + " meets the off-set of output " +
                           std::to_string(j) + " at minterm " + std::to_string(m);
                covered = true;
            }
            if (truth[j].on[m] && !covered)
                return "on-set minterm " + std::to_string(m) + " of output " + std::to_string(j) +
                       " is not covered";
        }
    }
    return "";
}

// True when the cube meets no off-set minterm of output j.
inline bool isImplicantByTruth(const std::string& im, const OutputTruth& t) {
    for (std::uint32_t m = 0; m < t.off.size(); ++m)
        if (t.off[m] && cubeHasMinterm(im, m)) return false;
    return true;
}

// A random function in PLA text with the given type line. Where the type lists
// both the on-set and the off-set, an output value that would make them meet
// is written as '~', so the function is always consistent.
inline std::string randomPLAText(std::uint32_t nInputs, std::uint32_t nOutputs, std::uint32_t nTerms,
                                 const std::string& type, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const bool checkConflicts = type.find('f') != std::string::npos && type.find('r') != std::string::npos;
    std::vector<std::string> ims;
    std::vector<std::string> oms;
    for (std::uint32_t k = 0; k < nTerms; ++k) {
        std::string im(nInputs, '-');
        for (char& c : im) {
            const auto x = static_cast<std::uint32_t>(rng() % 10);
            c = x < 4 ? '0' : x < 8 ? '1' : '-';
        }
        std::string om(nOutputs, '~');
        for (std::uint32_t j = 0; j < nOutputs; ++j) {
            const auto x = static_cast<std::uint32_t>(rng() % 10);
            char c = x < 4 ? '1' : x < 7 ? '0' : x < 9 ? '-' : '~';
            if (checkConflicts && (c == '1' || c == '0')) {
                const char other = c == '1' ? '0' : '1';
                for (std::size_t e = 0; e < ims.size(); ++e) {
                    if (oms[e][j] != other) continue;
                    bool meet = true;
                    for (std::uint32_t i = 0; i < nInputs && meet; ++i)
                        meet = im[i] == '-' || ims[e][i] == '-' || im[i] == ims[e][i];
                    if (meet) c = '~';
                }
            }
            om[j] = c;
        }
        ims.push_back(im);
        oms.push_back(om);
    }
    std::ostringstream s;
    s << ".i " << nInputs << "\n.o " << nOutputs << "\n.type " << type << "\n";
    for (std::size_t k = 0; k < ims.size(); ++k) s << ims[k] << " " << oms[k] << "\n";
    s << ".e\n";
    return s.str();
}

// A function of `base` random terms (type fd) written as `pieces` disjoint
// pieces: a random piece with a '-' input is split there into its '0' and '1'
// halves until there are that many (or none can be split), in random order.
// Many small pieces of few large terms, as a file dumped from a smaller
// function lists it.
inline std::string piecesPLAText(std::uint32_t nInputs, std::uint32_t nOutputs, std::uint32_t base,
                                 std::uint32_t pieces, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::uint32_t k = 0; k < base; ++k) {
        std::string im(nInputs, '-');
        for (char& c : im) {
            const auto x = static_cast<std::uint32_t>(rng() % 10);
            c = x < 2 ? '0' : x < 4 ? '1' : '-';
        }
        std::string om(nOutputs, '0');
        for (char& c : om) c = rng() % 2 ? '1' : '0';
        om[rng() % nOutputs] = '1';
        rows.emplace_back(im, om);
    }
    while (rows.size() < pieces) {
        std::vector<std::size_t> splittable;
        for (std::size_t k = 0; k < rows.size(); ++k)
            if (rows[k].first.find('-') != std::string::npos) splittable.push_back(k);
        if (splittable.empty()) break;
        auto& [im, om] = rows[splittable[rng() % splittable.size()]];
        std::vector<std::size_t> dashes;
        for (std::size_t p = 0; p < im.size(); ++p)
            if (im[p] == '-') dashes.push_back(p);
        const std::size_t p = dashes[rng() % dashes.size()];
        std::string other = im;
        im[p] = '0';
        other[p] = '1';
        const std::string outputs = om;
        rows.emplace_back(other, outputs);
    }
    std::shuffle(rows.begin(), rows.end(), rng);
    std::ostringstream s;
    s << ".i " << nInputs << "\n.o " << nOutputs << "\n.type fd\n";
    for (const auto& [im, om] : rows) s << im << " " << om << "\n";
    s << ".e\n";
    return s.str();
}

}  // namespace kaon::test
