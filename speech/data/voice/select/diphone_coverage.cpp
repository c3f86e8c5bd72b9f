/*
 * Has the back end build the diphone targets of a phone string and looks each one up in the voice.
 * Counts are added to the caller's totals, so one Coverage can sum over many strings.
 */
#include "diphone_coverage.h"

#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_targets.h"

void CountMissingDiphones(const PhoneString& phones, Coverage* total, std::vector<std::string>* missing) {
    const int n = static_cast<int>(phones.letters.size());
    // A string with no pair, or too long for the target buffer, leaves the totals unchanged.
    if (n < 2 || n > TTS_MAX_TARGETS)
        return;
    // Static, so the buffer is shared between calls, which must not overlap.
    static Mul_Cand targets[TTS_MAX_TARGETS];
    const std::vector<unsigned char> zero(n, 0);
    const auto* letters = reinterpret_cast<const unsigned char*>(phones.letters.data());
    const int count = BuildUnitTargets(n, letters, phones.boundaries.data(), zero.data(), zero.data(),
                                       zero.data(), zero.data(), zero.data(), zero.data(), targets, nullptr);
    for (int k = 0; k < count; ++k) {
        const Mul_Cand& t = targets[k];
        if (t.cph[0] == '#' && t.cph[1] == '#')
            continue;
        // Counts occurrences: a pair that appears twice counts twice, here and among the missing.
        ++total->diphones;
        int32_t first, units;
        if (LookupDiphone(t.cph[0], t.cph[1], t.lcrbnd[1], &first, &units) == DiphoneFound::Missing) {
            ++total->missing;
            if (missing != nullptr)
                missing->push_back(std::string{static_cast<char>(t.cph[0]), static_cast<char>(t.cph[1])});
        }
    }
}
