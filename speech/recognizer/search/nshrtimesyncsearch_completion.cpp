// Completion vectors: one pass hands its per-state scores to another, which drops the theories
// whose score together with the estimate of the rest falls below the beam.
#include <cmath>

#include "base/nerror.h"
#include "search/nshrtimesyncsearch.h"

namespace {

// Must not return: callers go on to write into estimate right after the call and rely on the throw
// to keep the index in range.
[[noreturn]] void SizeMismatch(unsigned int const& have, unsigned int const& want) {
    Error::chuck(
        "NSHRTimeSyncSearch::pruneUsingCompletionScores() - completion score vector not the same size as the "
        "current theory vector (%d vs %d)",
        have, want);
}

}  // namespace

void NSHRTimeSyncSearch::pruneUsingCompletionScores(NCompletionVector const& completion, int const& margin) {
    if (completion.stateCount != m_nStateCount)
        SizeMismatch(completion.stateCount, m_nStateCount);
    NArray<int> estimate(m_nStateCount);
    unsigned int filled = 0;
    for (unsigned int e = 0; e < completion.size(); ++e) {
        const unsigned short entry = completion[e];
        if ((entry & NCompletionVector::kRunFlag) == 0) {
            if (filled >= m_nStateCount)
                SizeMismatch(filled + 1, m_nStateCount);
            // Entries are distances below the other pass's best, hence the minus. Bits lost to the
            // shift stay lost: distance 5 with shift 2 is stored as 1 and read back as -4.
            estimate[filled++] = -(static_cast<int>(entry) << completion.shift);
            continue;
        }
        const unsigned int run = entry & NCompletionVector::kMaxRun;
        if (filled + run > m_nStateCount)
            SizeMismatch(filled + run, m_nStateCount);
        for (unsigned int r = 0; r < run; ++r)
            estimate[filled++] = kLogZero;
    }
    if (filled != m_nStateCount)
        SizeMismatch(filled, m_nStateCount);
    NArray<NTSTheory>& next = *m_pNext;
    // Sums are 64-bit so that kLogZero plus a path score cannot overflow. With no active theory
    // best keeps this value and the second loop drops nothing.
    long long best = kLogZero;
    for (unsigned int i = 0; i < m_nStateCount; ++i)
        if (next[i].active())
            best = std::max(best, static_cast<long long>(estimate[i]) + next[i].score);
    // A theory exactly margin below the best stays; only strictly lower ones become inactive.
    for (unsigned int i = 0; i < m_nStateCount; ++i)
        if (next[i].active() && static_cast<long long>(estimate[i]) + next[i].score < best - margin)
            next[i].history = kInactiveTheory;
}

int NSHRTimeSyncSearch::currentRange() const {
    const float scale = m_pDistribution->fixedPointScalesP()->logprobScale();
    return m_iPruneMargin + static_cast<int>(std::nearbyint(20.0f * scale));
}

void NSHRTimeSyncSearch::getCurrentTheoryScores(NCompletionVector& completion) const {
    const int range = currentRange();
    int bits = 0;
    for (unsigned int r = range > 0 ? static_cast<unsigned int>(range) : 0u; r != 0; r >>= 1)
        ++bits;
    // Leaves 15 bits, since the top bit of an entry marks a run: a range of 100000 needs 17 bits,
    // so shift is 2 and that distance is stored as 25000.
    const unsigned int shift = bits > 15 ? static_cast<unsigned int>(bits - 15) : 0u;
    // One entry per state is the most that can be written, as a run never takes more entries than
    // it has states.
    completion.resize(m_nStateCount);
    completion.shift = shift;
    completion.stateCount = m_nStateCount;
    unsigned int used = 0;
    unsigned int run = 0;
    auto writeRun = [&] {
        if (run == 0)
            return;
        // Strictly greater, so a run of exactly kMaxRun leaves a non-zero rest for the entry after
        // the loop.
        while (run > NCompletionVector::kMaxRun) {
            completion[used++] = 0xFFFFu;
            run -= NCompletionVector::kMaxRun;
        }
        completion[used++] = static_cast<unsigned short>(run | NCompletionVector::kRunFlag);
        run = 0;
    };
    NArray<NTSTheory> const& current = *m_pCurrent;
    for (unsigned int i = 0; i < m_nStateCount; ++i) {
        if (!current[i].active()) {
            ++run;
            continue;
        }
        writeRun();
        const int distance = (m_iBestScore - current[i].score) >> shift;
        // Caps distances beyond the range, which would otherwise spill into the run flag.
        completion[used++] = static_cast<unsigned short>(std::min(distance, 32767));
    }
    writeRun();
    // Exactly the entries written: a reader decodes every entry, so spare ones at the end would
    // count as states and the vector would be refused as overfull.
    completion.resize(used);
}
