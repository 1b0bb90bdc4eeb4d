#include "Covering/Cover.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <type_traits>
#include <utility>

#include "Covering/HeurCover.h"
#include "Kernel/CpuTime.h"
#include "Kernel/Exceptions.h"
#include "Kernel/PackedCube.h"
#include "Kernel/Profiling.h"
#include "Kernel/RecentCubes.h"
#include "Kernel/SettledCubes.h"
#include "Kernel/TextOut.h"

namespace kaon {

namespace {

// Solvers other than LCMC are not required to notice a row that no column
// covers; they are not handed one.
void requireCoverable(const CovMatrix& matrix) {
    for (std::uint32_t r = 0; r < matrix.rows(); ++r) {
        if (matrix.columnsOf(r).empty()) throw RuntimeException("Cover::SolveMatrix: a row that no column covers found");
    }
}

// Whatever a solver returns, the result built from it must be a cover.
template <typename Id>
void requireSolution(const BasicCovMatrix<Id>& matrix, const std::vector<std::int32_t>& solution) {
    std::vector<std::uint8_t> seen(matrix.columns(), 0);
    std::vector<std::uint8_t> covered(matrix.rows(), 0);
    for (const std::int32_t c : solution) {
        if (c < 0 || static_cast<std::uint32_t>(c) >= matrix.columns() || seen[c]) {
            throw RuntimeException("Cover::SolveMatrix: the solver returned a bad column list");
        }
        seen[c] = 1;
        for (const Id r : matrix.rowsOf(static_cast<std::uint32_t>(c))) covered[r] = 1;
    }
    if (std::find(covered.begin(), covered.end(), 0) != covered.end()) {
        throw RuntimeException("Cover::SolveMatrix: the solution leaves a row uncovered");
    }
}

// The matrix whose column j holds the rows of lists[j], all from row begin
// to row begin + rows, numbered from begin.
template <typename Stored>
CovMatrix matrixOfLists(std::uint32_t begin, std::uint32_t rows, const std::vector<std::span<const Stored>>& lists) {
    std::vector<std::uint32_t> start(lists.size() + 1, 0);
    for (std::size_t j = 0; j < lists.size(); ++j) {
        if (start[j] + lists[j].size() > std::numeric_limits<std::uint32_t>::max()) {
            throw RuntimeException("CovMatrix: Not enough memory");
        }
        start[j + 1] = static_cast<std::uint32_t>(start[j] + lists[j].size());
    }
    std::vector<std::uint32_t> ids;
    ids.reserve(start.back());
    for (const std::span<const Stored> list : lists) {
        for (const Stored r : list) ids.push_back(std::uint32_t{r} - begin);
    }
    return CovMatrix(rows, std::move(start), std::move(ids));
}

// Ids below this fit in 16 bits.
constexpr std::size_t kNarrowIds = std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;

// Calls visit(i) for every output i, in increasing order, where the term has '1'.
template <typename Visit>
void forEachOneOutput(const Term& term, std::uint32_t m, Visit&& visit) {
    if (term.outputs() != m) {
        for (std::uint32_t i = 0; i < m; ++i) {
            if (term.isOM_1(i)) visit(i);
        }
        return;
    }
    // The outputs at '1': value set, dc clear.
    const bitvector::word_type* values = term.omValues().data();
    const bitvector::word_type* dcs = term.omDCs().data();
    const std::size_t outputWords = term.omValues().wordCount();
    for (std::size_t wo = 0; wo < outputWords; ++wo) {
        auto ones = values[wo] & ~dcs[wo];
        if (wo + 1 == outputWords) ones &= term.omValues().lastWordMask();
        for (; ones != 0; ones &= ones - 1) {
            visit(static_cast<std::uint32_t>(wo * bitvector::wordBits + static_cast<std::size_t>(std::countr_zero(ones))));
        }
    }
}

}  // namespace

Cover::Cover(PLA& source_, PLA& pool_, int method_, RandomSource random_)
    : source(source_), pool(pool_), method(method_), random(std::move(random_)) {}

void Cover::PackRows() {
    if (!outputRowStart.empty()) return;
    // Sized before filling: vectors grown row by row would leave their
    // outgrown blocks below the long-lived ones.
    const std::uint32_t m = source.nOutputs;
    rowWordCount = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    outputRowStart.reserve(std::size_t{m} + 1);
    // A listed on-set holds the terms at '1' in term order, so a walk over
    // the terms counts its rows, and each output's list is made only while
    // it is packed instead of all lists at once.
    std::vector<std::uint32_t> counts(m, 0);
    if (source.type.f) {
        // A list made before the source lost its contained terms (a caller's
        // consistency check, say) still holds them: every list is remade from
        // the terms as they stand, which give the same function.
        for (std::uint32_t i = 0; i < m; ++i) source.ReleaseListedOnSet(i);
        for (const Term& term : source.Terms()) forEachOneOutput(term, m, [&](std::uint32_t i) { ++counts[i]; });
    } else {
        for (std::uint32_t i = 0; i < m; ++i) counts[i] = static_cast<std::uint32_t>(source.getOnSet(i).size());
    }
    std::uint32_t rows = 0;
    for (std::uint32_t i = 0; i < m; ++i) {
        outputRowStart.push_back(rows);
        rows += counts[i];
    }
    outputRowStart.push_back(rows);
    narrowRows = rows <= kNarrowIds;
    rowWords.resize(2 * rowWordCount * rows);
    for (std::uint32_t i = 0; i < m; ++i) {
        if (counts[i] == 0) continue;
        const SoPLA& onSet = source.getOnSet(i);
        if (onSet.size() != counts[i]) throw RuntimeException("Cover::PackRows: the on-set changed while packed");
        std::uint32_t k = outputRowStart[i];
        for (const CubeStd& cube : onSet) cube.pack(rowWords.data() + 2 * rowWordCount * k++);
        source.ReleaseListedOnSet(i);
    }
    // The rows are packed: the source's cube lists would only add to the
    // peaks of the phases that follow.
    source.ReleaseSetLists();

    const std::size_t n = source.nInputs;
    literalStart.resize(m);
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < m; ++i) {
        literalStart[i] = total;
        total += 2 * n * ((outputRowStart[i + 1] - outputRowStart[i] + 31) / 32);
    }
    literalRows.assign(total, 0);
    for (std::uint32_t i = 0; i < m; ++i) {
        const std::uint32_t begin = outputRowStart[i];
        const std::size_t words = (outputRowStart[i + 1] - begin + 31) / 32;
        std::uint32_t* sets = literalRows.data() + literalStart[i];
        for (std::uint32_t k = begin; k < outputRowStart[i + 1]; ++k) {
            const std::uint32_t* row = rowWords.data() + 2 * rowWordCount * k;
            const std::uint32_t bit = std::uint32_t{1} << ((k - begin) % 32);
            for (std::size_t j = 0; j < rowWordCount; ++j) {
                for (std::uint32_t care = row[j]; care != 0; care &= care - 1) {
                    const auto at = static_cast<std::size_t>(std::countr_zero(care));
                    const std::size_t value = (row[rowWordCount + j] >> at) & 1u;
                    sets[(2 * (32 * j + at) + value) * words + (k - begin) / 32] |= bit;
                }
            }
        }
    }
}

void Cover::ResolveUndefOutputs() {
    // Each term is settled on its own, so the order is free. From the last
    // term, the widened copies come before the terms inside them, and a term
    // inside a cube already found an implicant of an output is one too. A
    // term that one of the latest off-set cubes found meeting a term meets is
    // none.
    constexpr std::size_t kWitnesses = 16;
    const std::uint32_t m = source.nOutputs;
    std::vector<RecentCubes> implicants(m, RecentCubes(128));
    std::vector<std::uint32_t> witnesses(m * kWitnesses);
    std::vector<std::size_t> witnessCount(m, 0);
    std::vector<std::uint32_t> meeting(m);
    std::vector<std::uint32_t> tested;
    // Against a short off-set the walk costs less than looking through the
    // held cubes and keeping them, so those outputs are only walked.
    constexpr std::size_t kShortcutOffSet = 4 * (128 + kWitnesses);
    std::vector<std::int8_t> shortcuts(m, -1);
    const auto usesShortcuts = [&](std::uint32_t i) {
        if (shortcuts[i] < 0) shortcuts[i] = source.packedOffSet(i).cubes >= kShortcutOffSet ? 1 : 0;
        return shortcuts[i] == 1;
    };
    const std::size_t w = (static_cast<std::size_t>(source.nInputs) + 31) / 32;
    const auto meetsWitness = [&](const Term& term, std::uint32_t i) {
        const PLA::PackedCover& off = source.packedOffSet(i);
        for (std::size_t j = 0; j < witnessCount[i]; ++j)
            if (packed::MeetsPlanes(off.words.data() + 2 * w * witnesses[i * kWitnesses + j], term.dcs().data(),
                                    term.values().data(), w))
                return true;
        return false;
    };
    // A pool holds few distinct cubes many times over: each is tested once per output.
    SettledCubes settled(source.nInputs, m);
    for (auto it = pool.Terms().rbegin(); it != pool.Terms().rend(); ++it) {
        Term& term = *it;
        if (term.size() != source.nInputs || term.outputs() != m) {
            source.resolveUndefinedOutputs(term);
            continue;
        }
        std::size_t entry = 0;
        bool looked = false;
        tested.clear();
        // The '~' outputs, value and dc bit both set, read a word at a time.
        const std::size_t outputWords = term.omValues().wordCount();
        for (std::size_t wo = 0; wo < outputWords; ++wo) {
            bitvector::word_type undefined = term.omValues().data()[wo] & term.omDCs().data()[wo];
            if (wo + 1 == outputWords) undefined &= term.omValues().lastWordMask();
            for (; undefined != 0; undefined &= undefined - 1) {
                const auto i = static_cast<std::uint32_t>(wo * bitvector::wordBits + static_cast<std::size_t>(std::countr_zero(undefined)));
                if (!looked) {
                    entry = settled.Find(term);
                    looked = true;
                }
                const SettledCubes::Answer known = settled.Of(entry, i);
                if (known == SettledCubes::Answer::Implicant) {
                    term.setOM_1(i);
                } else if (known == SettledCubes::Answer::NotImplicant) {
                    term.setOM_0(i);
                } else if (usesShortcuts(i) && implicants[i].FindContaining(term)) {
                    term.setOM_1(i);
                    settled.Record(entry, i, true);
                } else if (usesShortcuts(i) && meetsWitness(term, i)) {
                    term.setOM_0(i);
                    settled.Record(entry, i, false);
                } else {
                    tested.push_back(i);
                }
            }
        }
        if (tested.empty()) continue;
        source.resolveUndefinedOutputs(term, &meeting);
        for (const std::uint32_t i : tested) {
            settled.Record(entry, i, term.isOM_1(i));
            if (!usesShortcuts(i)) continue;
            if (term.isOM_1(i)) {
                implicants[i].Add(term);
                continue;
            }
            std::uint32_t* latest = witnesses.data() + i * kWitnesses;
            std::copy_backward(latest, latest + kWitnesses - 1, latest + kWitnesses);
            latest[0] = meeting[i];
            witnessCount[i] = std::min(witnessCount[i] + 1, kWitnesses);
        }
    }
    // The implicant tests may have listed on-sets anew; once packed, the rows stand for them.
    if (!outputRowStart.empty()) source.ReleaseSetLists();
}

void Cover::ComputeCoverVector(std::size_t k) {
    if (k >= pool.size()) throw RuntimeException("Cover::ComputeCoverVector: no such term");
    PackRows();
    if (places.size() < pool.size()) places.resize(pool.size());
    computeCoverVector(places[k], *std::next(pool.Terms().begin(), static_cast<std::ptrdiff_t>(k)));
}

void Cover::computeCoverVector(RowPlace& place, const Term& term) {
    if (place.count != RowPlace::kUnknown) return;
    place.count = 0;
    if (outputRowStart[source.nOutputs] == 0) return;
    if (rowWords.empty()) throw RuntimeException("Cover::ComputeCoverVector: the rows are no longer packed");
    // Gathered in scratch room for every row, at the width stored.
    if (narrowRows) {
        computeRows(term, place, narrowFound);
    } else {
        computeRows(term, place, foundRows);
    }
}

template <typename Id>
void Cover::computeRows(const Term& term, RowPlace& place, std::vector<Id>& found) {
    found.resize(outputRowStart[source.nOutputs]);
    storeRows<Id>(place, found.data(), containedRows(term, found.data()));
}

template <typename Id>
std::vector<std::vector<Id>>& Cover::chunksOf() noexcept {
    if constexpr (std::is_same_v<Id, std::uint16_t>) {
        return narrowChunks;
    } else {
        return coverChunks;
    }
}

template <typename Id>
std::span<const Id> Cover::storedRows(const RowPlace& place) noexcept {
    if (place.count == 0) return {};
    return {chunksOf<Id>()[place.chunk()].data() + place.at(), place.count};
}

std::vector<std::uint32_t> Cover::coverRows(std::size_t k) const {
    if (k >= places.size() || places[k].count == RowPlace::kUnknown) {
        throw RuntimeException("Cover::coverRows: the rows of the term are not computed");
    }
    const RowPlace& place = places[k];
    if (place.count == 0) return {};
    if (narrowRows) {
        const std::uint16_t* first = narrowChunks[place.chunk()].data() + place.at();
        return {first, first + place.count};
    }
    const std::uint32_t* first = coverChunks[place.chunk()].data() + place.at();
    return {first, first + place.count};
}

template <typename Stored, typename Id>
void Cover::storeRows(RowPlace& place, const Id* rows, std::size_t count) {
    place.count = static_cast<std::uint32_t>(count);
    if (count == 0) return;
    // Chunks of a fixed size fill the holes the earlier phases left in
    // the heap, as a vector per term did, without a heap block per term;
    // one block regrown as it fills would leave its outgrown copies behind.
    std::vector<std::vector<Stored>>& chunks = chunksOf<Stored>();
    constexpr std::size_t kChunkEntries = 8192 / sizeof(Stored);
    static_assert(kChunkEntries <= (std::size_t{1} << RowPlace::kAtBits));
    // A chunk grown for a term of more rows takes no other.
    if (chunks.empty() || chunks.back().size() >= kChunkEntries || chunks.back().capacity() - chunks.back().size() < count) {
        if (chunks.size() >= (std::size_t{1} << (32 - RowPlace::kAtBits))) throw RuntimeException("CovMatrix: Not enough memory");
        chunks.emplace_back().reserve(std::max(kChunkEntries, count));
    }
    std::vector<Stored>& chunk = chunks.back();
    place.slot = static_cast<std::uint32_t>((chunks.size() - 1) << RowPlace::kAtBits | chunk.size());
    chunk.insert(chunk.end(), rows, rows + count);
}

void Cover::packTerm(const Term& term) {
    const std::size_t w = rowWordCount;
    packedTerm.resize(2 * w);
    if (term.size() == source.nInputs) term.pack(packedTerm.data());
    const std::uint32_t* termCare = packedTerm.data();
    const std::uint32_t* termValue = termCare + w;
    literalSlots.clear();
    for (std::size_t j = 0; j < w; ++j) {
        for (std::uint32_t care = termCare[j]; care != 0; care &= care - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(care));
            literalSlots.push_back(2 * (32 * j + at) + ((termValue[j] >> at) & 1u));
        }
    }
}

template <typename Id>
std::size_t Cover::containedRows(const Term& term, Id* out) {
    Id* next = out;
    // Only the rows of the outputs the term drives need a containment test.
    const bool sameWidth = term.size() == source.nInputs;
    const std::size_t w = rowWordCount;
    packTerm(term);
    const std::uint32_t* termCare = packedTerm.data();
    const std::uint32_t* termValue = termCare + w;
    const std::size_t literals = literalSlots.size();
    ScopeTimer timer(Timed::CubeContains);
    const auto collect = [&](std::uint32_t i) {
        const std::uint32_t begin = outputRowStart[i];
        const std::uint32_t end = outputRowStart[i + 1];
        if (begin == end) return;
        if (!sameWidth) throw RuntimeException("CubeStd::contains: Comparing incompatible terms");
        const std::size_t words = (end - begin + 31) / 32;
        if (literals * words > 2 * static_cast<std::size_t>(end - begin) * w) {
            // A term of many literals: the walk over the rows reads less.
            const std::uint32_t* row = rowWords.data() + 2 * w * begin;
            for (std::uint32_t k = begin; k < end; ++k, row += 2 * w) {
                std::uint32_t clash = 0;
                for (std::size_t j = 0; j < w; ++j) clash |= termCare[j] & (~row[j] | (termValue[j] ^ row[w + j]));
                if (clash == 0) *next++ = static_cast<Id>(k);
            }
            return;
        }
        // The rows of the output that fix every literal of the term to its value.
        const std::uint32_t* sets = literalRows.data() + literalStart[i];
        outputPart.resize(words);
        std::uint32_t* part = outputPart.data();
        if (literals == 0) {
            std::fill(part, part + words, ~std::uint32_t{0});
        } else {
            std::copy_n(sets + literalSlots[0] * words, words, part);
            for (std::size_t l = 1; l < literals; ++l) {
                const std::uint32_t* set = sets + literalSlots[l] * words;
                for (std::size_t b = 0; b < words; ++b) part[b] &= set[b];
            }
        }
        part[words - 1] &= bitvector::maskFor(end - begin);
        for (std::size_t b = 0; b < words; ++b) {
            for (std::uint32_t bits = part[b]; bits != 0; bits &= bits - 1) {
                *next++ = static_cast<Id>(begin + static_cast<std::uint32_t>(32 * b + static_cast<std::size_t>(std::countr_zero(bits))));
            }
        }
    };
    forEachOneOutput(term, source.nOutputs, collect);
    return static_cast<std::size_t>(next - out);
}

void Cover::ComputeCoverVectors() {
    PackRows();
    if (places.size() < pool.size()) places.resize(pool.size());
    RowPlace* place = places.data();
    for (const Term& term : pool.Terms()) computeCoverVector(*place++, term);
    // Scratch for one term, room for every row: it would stand beside what
    // the caller builds from the vectors.
    std::vector<std::uint32_t>().swap(foundRows);
    std::vector<std::uint16_t>().swap(narrowFound);
}

void Cover::releaseRows() {
    std::vector<std::uint32_t>().swap(rowWords);
    std::vector<std::uint32_t>().swap(literalRows);
    std::vector<std::size_t>().swap(literalStart);
    std::vector<std::uint32_t>().swap(outputPart);
}

void Cover::RemoveDominatedTerms() {
    if (pool.size() == 0) return;
    ComputeCoverVectors();
    // The covering that follows reads only the vectors: the packed rows
    // would stand beside the dominance's lists.
    releaseRows();
    // Term numbers are 16 bits wide where every term fits: the lists of
    // holders are the step's largest block.
    const bool narrowTerms = pool.size() <= kNarrowIds;
    if (narrowRows) {
        if (narrowTerms) {
            removeDominated<std::uint16_t, std::uint16_t>();
        } else {
            removeDominated<std::uint16_t, std::uint32_t>();
        }
    } else if (narrowTerms) {
        removeDominated<std::uint32_t, std::uint16_t>();
    } else {
        removeDominated<std::uint32_t, std::uint32_t>();
    }
}

template <typename Stored, typename TermId>
void Cover::removeDominated() {
    const auto n = static_cast<std::uint32_t>(pool.size());
    std::vector<PLA::iterator> term;
    term.reserve(n);
    for (auto it = pool.Terms().begin(); it != pool.Terms().end(); ++it) term.push_back(it);
    // The only terms that can cover a term are those through its row of
    // fewest terms (its rare row). The terms containing a row, in pool order,
    // are listed for the rare rows alone: the least held rows, so the lists
    // are a small part of the entries.
    const std::uint32_t rows = outputRowStart[source.nOutputs];
    const RowPlace* const place = places.data();
    std::vector<std::uint32_t> holderCount(rows, 0);
    bool anyRows = false;
    for (std::uint32_t k = 0; k < n; ++k) {
        for (const Stored r : storedRows<Stored>(place[k])) ++holderCount[r];
        anyRows = anyRows || place[k].count != 0;
    }
    std::vector<Stored> rare(n, 0);
    std::vector<std::uint32_t> holderStart(std::size_t{rows} + 1, 0);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::span<const Stored> mine = storedRows<Stored>(place[k]);
        if (mine.empty()) continue;
        rare[k] = *std::min_element(mine.begin(), mine.end(),
                                    [&](std::uint32_t p, std::uint32_t q) { return holderCount[p] < holderCount[q]; });
        holderStart[std::size_t{rare[k]} + 1] = holderCount[rare[k]];
    }
    for (std::uint32_t r = 0; r < rows; ++r) holderStart[r + 1] += holderStart[r];
    std::vector<TermId> holders(holderStart[rows]);
    {
        // The counts are spent: their room serves as the fill pointers.
        std::vector<std::uint32_t>& fill = holderCount;
        std::copy(holderStart.begin(), holderStart.end() - 1, fill.begin());
        for (std::uint32_t k = 0; k < n; ++k) {
            for (const Stored r : storedRows<Stored>(place[k])) {
                if (holderStart[r + 1] != holderStart[r]) holders[fill[r]++] = static_cast<TermId>(k);
            }
        }
    }
    std::vector<std::uint32_t>().swap(holderCount);

    // A term goes when another covers its rows and more, or the same rows
    // with more don't cares, or as many and comes first. Terms that cover
    // no row go unless every term is such: then the one those rules prefer
    // stays.
    // The counts of don't cares are asked for only between terms of as many rows.
    const auto preferred = [&](std::uint32_t y, std::uint32_t x) {
        const std::int32_t dcY = term[y]->countDc();
        const std::int32_t dcX = term[x]->countDc();
        return dcY > dcX || (dcY == dcX && y < x);
    };
    std::vector<std::uint8_t> deleted(n, 0);
    std::uint32_t kept = n;
    for (std::uint32_t x = 0; x < n; ++x) {
        const std::span<const Stored> mine = storedRows<Stored>(place[x]);
        if (mine.empty()) {
            if (anyRows || (kept != n && preferred(kept, x))) {
                deleted[x] = 1;
            } else {
                if (kept != n) deleted[kept] = 1;
                kept = x;
            }
            continue;
        }
        for (std::uint32_t h = holderStart[rare[x]]; h < holderStart[rare[x] + 1]; ++h) {
            const std::uint32_t y = holders[h];
            if (y == x) continue;
            const std::size_t theirCount = place[y].count;
            if (theirCount < mine.size() || (theirCount == mine.size() && !preferred(y, x))) continue;
            const std::span<const Stored> theirs = storedRows<Stored>(place[y]);
            if (theirs.front() > mine.front() || theirs.back() < mine.back()) continue;
            if (std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end())) {
                deleted[x] = 1;
                break;
            }
        }
    }
    // The places of the terms kept close up as the pool does.
    std::size_t left = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        if (deleted[k]) {
            pool.DeleteTerm(term[k]);
        } else {
            places[left++] = places[k];
        }
    }
    places.resize(left);
}

PLA Cover::Run() {
    PackRows();
    if (pool.size() == 0 && outputRowStart[source.nOutputs] != 0) {
        throw RuntimeException("Cover::Run: the implicant pool is empty but the on-set is not");
    }
    ComputeCoverVectors();
    // Every term that the covering tests is tested: the packed rows and
    // the scratch of the tests would only stand beside the matrix.
    releaseRows();
    pool.BuildIndex();
    // The default heuristic takes the matrix of narrow ids where the rows
    // and the columns fit with room for its list ends: the matrix is the
    // covering's largest block.
    if (!narrowRows) return solveWhole<std::uint32_t, std::uint32_t>();
    if (method == 0 && pool.size() < kNarrowIds && outputRowStart[source.nOutputs] < kNarrowIds) {
        return solveWhole<std::uint16_t, std::uint16_t>();
    }
    return solveWhole<std::uint16_t, std::uint32_t>();
}

bool Cover::wholeColumns(std::vector<std::uint32_t>& start, std::vector<std::int32_t>& costs) {
    const std::size_t n = pool.size();
    start.assign(n + 1, 0);
    costs.resize(n);
    bool inOrder = true;  // in pool order, the terms' places in the chunks never go back
    std::uint32_t lastChunk = 0;
    std::uint32_t lastAt = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const RowPlace& place = places[c];
        if (start[c] + std::size_t{place.count} > std::numeric_limits<std::uint32_t>::max()) {
            throw RuntimeException("CovMatrix: Not enough memory");
        }
        start[c + 1] = start[c] + place.count;
        costs[c] = static_cast<std::int32_t>(pool.nInputs) - pool.At(c).countDc() + 1;
        if (place.count == 0) continue;
        inOrder = inOrder && (place.chunk() > lastChunk || (place.chunk() == lastChunk && place.at() >= lastAt));
        lastChunk = place.chunk();
        lastAt = place.at();
    }
    return inOrder;
}

std::vector<PLA::iterator> Cover::chosenTerms(const std::vector<std::int32_t>& solution) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byColumn;  // column, place in the solution
    byColumn.reserve(solution.size());
    for (std::size_t k = 0; k < solution.size(); ++k)
        byColumn.emplace_back(static_cast<std::uint32_t>(solution[k]), static_cast<std::uint32_t>(k));
    std::sort(byColumn.begin(), byColumn.end());
    std::vector<PLA::iterator> chosen(solution.size());
    std::size_t next = 0;
    for (auto it = pool.Terms().begin(); it != pool.Terms().end() && next < byColumn.size(); ++it) {
        if (static_cast<std::uint32_t>(it->termIndex) == byColumn[next].first) chosen[byColumn[next++].second] = it;
    }
    return chosen;
}

template <typename Stored>
void Cover::packChunks() {
    // The rows of the terms deleted since they were computed stay in the
    // chunks. Moved to the front in pool order, the others leave the last
    // chunks, often the highest in the heap, empty: freed, their room lets
    // the matrix's lists start lower. No term moves past its place.
    std::vector<std::vector<Stored>>& chunks = chunksOf<Stored>();
    if (chunks.empty()) return;
    // A place holds its start in kAtBits bits: a chunk grown for a large
    // term takes the others only below that.
    std::uint32_t to = 0;
    std::size_t at = 0;
    for (RowPlace& place : places) {
        if (place.count == 0) continue;
        while (at + place.count > chunks[to].size() || at >= (std::size_t{1} << RowPlace::kAtBits)) {
            ++to;
            at = 0;
        }
        const Stored* from = chunks[place.chunk()].data() + place.at();
        Stored* into = chunks[to].data() + at;
        if (into != from) std::copy(from, from + place.count, into);
        place.slot = to << RowPlace::kAtBits | static_cast<std::uint32_t>(at);
        at += place.count;
    }
    for (std::size_t k = std::size_t{to} + 1; k < chunks.size(); ++k) std::vector<Stored>().swap(chunks[k]);
}

template <typename Stored, typename Id>
PLA Cover::solveWhole() {
    const std::size_t n = pool.size();
    std::vector<std::uint32_t> start;
    std::vector<std::int32_t> costs;
    const bool inOrder = wholeColumns(start, costs);
    if (inOrder) packChunks<Stored>();
    // The matrix takes every term's rows; in pool order each chunk is
    // released once copied, so the lists the solve builds next reuse that
    // space. The chosen terms get their rows back from the matrix.
    std::vector<Id> ids;
    ids.reserve(start[n]);
    std::uint32_t released = 0;
    for (std::size_t c = 0; c < n; ++c) {
        if (places[c].count == 0) continue;
        for (; inOrder && released < places[c].chunk(); ++released) std::vector<Stored>().swap(chunksOf<Stored>()[released]);
        const std::span<const Stored> rows = storedRows<Stored>(places[c]);
        ids.insert(ids.end(), rows.begin(), rows.end());
    }
    chunksOf<Stored>() = std::vector<std::vector<Stored>>();
    // The pool's places in the chunks are gone.
    std::vector<RowPlace>().swap(places);
    // The default heuristic builds the row lists of what its essentials
    // leave, often half the entries, where the full lists would stand
    // beside the column lists.
    const std::uint32_t nRows = outputRowStart[source.nOutputs];
    BasicCovMatrix<Id> matrix = method == 0 ? BasicCovMatrix<Id>(nRows, std::move(start), std::move(ids),
                                                                 typename BasicCovMatrix<Id>::ColumnListsOnly{})
                                            : BasicCovMatrix<Id>(nRows, std::move(start), std::move(ids));
    matrix.costs = std::move(costs);

    const float solveStart = ProcessCpuSeconds();
    const std::vector<std::int32_t> solution = SolveOwnMatrix(matrix);
    recordSolveTime(ProcessCpuSeconds() - solveStart);

    // The chosen terms move from the pool, which has no use after the
    // covering, into the result in the order they were chosen: copies would
    // stand on top of the pool.
    const std::vector<PLA::iterator> chosen = chosenTerms(solution);
    PLA result = PLA::HeaderOf(pool);
    places.resize(solution.size());
    for (std::size_t k = 0; k < solution.size(); ++k) {
        const auto rows = matrix.rowsOf(static_cast<std::uint32_t>(solution[k]));
        result.TakeTerm(pool, chosen[k]);
        storeRows<Stored>(places[k], rows.data(), rows.size());
    }
    return result;
}

void Cover::recordSolveTime(float elapsed) {
    AppendTextFile("trials.csv", [&](TextOut& out) { out << elapsed << "; "; });
}

void Cover::Sparse_output(PLA& result) {
    PackRows();
    if (narrowRows) {
        sparseOutput<std::uint16_t>(result);
    } else {
        sparseOutput<std::uint32_t>(result);
    }
}

template <typename Stored>
void Cover::sparseOutput(PLA& result) {
    std::vector<std::uint8_t> disconnected(result.size(), 0);
    std::vector<std::uint8_t> chosen;
    // Per term, its rows of the outputs not yet done: a term's rows run
    // through the outputs in order, so output i's start where those of the
    // outputs before it end.
    std::vector<std::span<const Stored>> left;
    left.reserve(result.size());
    if (places.size() < result.size()) places.resize(result.size());
    const std::size_t terms = result.size();
    for (std::size_t k = 0; k < terms; ++k) {
        const RowPlace& place = places[k];
        if (place.count == RowPlace::kUnknown && result.nOutputs != 0) {
            throw RuntimeException("Cover::Sparse_output:: Bad size of cover vector");
        }
        left.push_back(place.count == RowPlace::kUnknown ? std::span<const Stored>{} : storedRows<Stored>(place));
    }
    const auto below = [](std::uint32_t r, std::uint32_t bound) { return r < bound; };
    std::vector<std::span<const Stored>> lists;
    for (std::uint32_t i = 0; i < result.nOutputs; ++i) {
        // The problem of output i: its rows, the slice of every term's rows.
        const std::uint32_t begin = outputRowStart[i];
        const std::uint32_t rows = outputRowStart[i + 1] - begin;
        lists.clear();
        std::size_t t = 0;
        for (const Term& term : result.Terms()) {
            std::span<const Stored>& rest = left[t++];
            if (!term.isOM_1(i)) continue;
            auto first = rest.begin();
            if (first != rest.end() && *first < begin) first = std::lower_bound(first, rest.end(), begin, below);
            const auto last = std::lower_bound(first, rest.end(), begin + rows, below);
            lists.emplace_back(first, last);
            rest = {last, rest.end()};
        }
        disconnectUnchosen(result, i, matrixOfLists(begin, rows, lists), chosen, disconnected);
    }

    std::size_t k = 0;
    for (Term& term : result.Terms()) {
        if (disconnected[k++]) ExpandTerm(term);
    }
}

void Cover::disconnectUnchosen(PLA& result, std::uint32_t i, const CovMatrix& matrix, std::vector<std::uint8_t>& chosen,
                               std::vector<std::uint8_t>& disconnected) {
    const std::vector<std::int32_t> solution = SolveMatrix(matrix);
    chosen.assign(matrix.columns(), 0);
    for (const std::int32_t c : solution) chosen[static_cast<std::size_t>(c)] = 1;

    std::uint32_t j = 0;
    std::size_t k = 0;
    for (Term& term : result.Terms()) {
        if (term.isOM_1(i)) {
            if (!chosen[j]) {
                term.setOM_undef(i);
                disconnected[k] = 1;
            }
            ++j;
        }
        ++k;
    }
}

std::vector<std::int32_t> Cover::SolveMatrix(const CovMatrix& matrix) {
    if (method == 1 || method == 3 || method == 4) requireCoverable(matrix);
    SolveLimits limits;
    // A solve that starts past the deadline still returns a cover, found as
    // fast as the method can.
    if (deadline > 0) limits.seconds = std::max(deadline - static_cast<double>(ProcessCpuSeconds()), 1e-3);
    SolveOutcome outcome = SolveCoveringWithin(matrix, method, limits, random);
    anyStopped = anyStopped || outcome.stopped;
    requireSolution(matrix, outcome.columns);
    return std::move(outcome.columns);
}

template <typename Id>
std::vector<std::int32_t> Cover::SolveOwnMatrix(BasicCovMatrix<Id>& matrix) {
    // The default heuristic gets no limits and no check of coverability, as
    // through SolveMatrix, but works on the matrix's own column lists (and
    // without its row lists): the whole-function matrix is the covering's
    // largest block.
    if constexpr (std::is_same_v<Id, std::uint32_t>) {
        if (method != 0) return SolveMatrix(matrix);
    }
    std::vector<std::int32_t> solution =
        BasicHeurCover<Id>(matrix, random, typename BasicHeurCover<Id>::InPlace{}).Solve();
    requireSolution(matrix, solution);
    return solution;
}

void Cover::ExpandTerm(Term& term) {
    // A term implementing all its '1' outputs keeps doing so through every
    // kept raise: each raise is tested against the off-set cubes that fix the
    // raised input to the other value only.
    const bool implies = source.isImplicant(term);
    for (std::uint32_t p = 0; p < source.nInputs; ++p) {
        const int literal = term.getLit2(p);
        if (literal == 2) continue;
        const char old = literal == 1 ? '1' : '0';
        term.setLit_dc(p);
        for (std::uint32_t i = 0; i < source.nOutputs; ++i) {
            if (term.isOM_1(i) && !(implies ? source.staysImplicantRaised(term, i, p, literal == 1)
                                            : source.isImplicant(term, i))) {
                term.setLit(p, old);
                break;
            }
        }
    }
}

}  // namespace kaon
