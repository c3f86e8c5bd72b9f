/*
 * Turns lines of text into phone HMMs and back, converting between the expected duration in the
 * file and the self-loop probability in memory. Reading fills a separate array and replaces the
 * set only after the whole file has passed its checks. Queries by name go through a hash map that
 * the first one builds from the current names. Reading does not touch that map, so if one was
 * built before a new read, endReverseLookup() must run before the next query.
 */
#include "models/nphonhmm.h"

#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nhashfunc.h"
#include "models/nfieldlines.h"

void NPhoneHMMArray::read(NString const& fileName, unsigned int const& numMixtures) {
    NFieldLines lines(fileName);
    // Collected apart so that a failure leaves the set as it was.
    NArray<NPhoneHMM> collected;
    unsigned int nCollected = 0;
    NArray<NString> fields;
    while (lines.next(fields)) {
        const int nLine = lines.line();
        if (fields.size() < 2)
            Error::chuck("NPhoneHMMArray::read() - bad file format on line %d of file %s", nLine,
                         fileName.pointer());
        // A line needs its name, its count and two fields per state: 3 states make 8 fields. A
        // count of 2147483648 would need 4294967298, which is 2 in 32 bits.
        const unsigned int nStates = fields[1].touint(10);
        // Compared in 64 bits: a huge state count must not wrap into a matching field count.
        if (static_cast<unsigned long long>(fields.size()) != 2ull * nStates + 2ull)
            Error::chuck("NPhoneHMMArray::read() - bad file format on line %d of file %s", nLine,
                         fileName.pointer());
        NPhoneHMM hmm;
        hmm.name = fields[0];
        hmm.resize(nStates);
        for (unsigned int j = 0; j < nStates; ++j) {
            const unsigned int mixture = fields[2 * j + 2].touint(10);
            const float duration = fields[2 * j + 3].tofloat();
            // The zero test comes first, so numMixtures - 1 in the message cannot wrap.
            if (numMixtures != 0 && mixture >= numMixtures)
                Error::chuck("NPhoneHMMArray::read() - Index %d out of range 0-%d on line %d of file %s",
                             static_cast<int>(mixture), static_cast<int>(numMixtures - 1), nLine,
                             fileName.pointer());
            // Written so that a NaN duration is refused too.
            if (!(duration > 1.0f))
                Error::chuck(
                    "NPhoneHMMArray::read() - Duration %f less than or equal to 1.0 on line %d of file %s",
                    static_cast<double>(duration), nLine, fileName.pointer());
            hmm[j].mixture = mixture;
            // A state held for d frames on average leaves with probability 1/d, so a duration of
            // 4.0 gives 0.75.
            hmm[j].selfLoopProb = static_cast<float>(1.0 - 1.0 / static_cast<double>(duration));
        }
        // Capacity doubles (1, 2, 4, ...), so the array is usually longer than nCollected until it
        // is trimmed after the loop.
        if (nCollected == collected.size())
            collected.resize(nCollected == 0 ? 1 : 2 * nCollected);
        collected[nCollected++] = hmm;
    }
    collected.resize(nCollected);
    NArray<NPhoneHMM>::operator=(collected);
}

void NPhoneHMMArray::write(NString const& fileName) const {
    NFile file(fileName, "w");
    for (unsigned int i = 0; i < size(); ++i) {
        NPhoneHMM const& hmm = (*this)[i];
        NString line;
        line.printf("%s\t%d\t", hmm.name.pointer(), static_cast<int>(hmm.size()));
        for (unsigned int j = 0; j < hmm.size(); ++j) {
            NString state;
            // Inverts the formula in read(): 0.75 gives 1 / 0.25 = 4.0. Six decimals are kept, so
            // a value read back may differ slightly.
            state.printf("%d\t%f\t", static_cast<int>(hmm[j].mixture),
                         1.0 / (1.0 - static_cast<double>(hmm[j].selfLoopProb)));
            line += state;
        }
        line += NString("\n");
        file.write(line);
    }
}

// Existing buckets mean the map is built, and it is then kept even if the names have changed
// since.
void NPhoneHMMArray::buildReverseLookup() const {
    if (m_reverseLookup.numBuckets() != 0)
        return;
    // An empty set gets no buckets, so that a query on it is refused by the map.
    m_reverseLookup.resize(size() == 0 ? 0 : gNextPrime(size()), true);
    // Ascending order lets a later duplicate overwrite the index of an earlier one.
    for (unsigned int i = 0; i < size(); ++i)
        m_reverseLookup[(*this)[i].name] = i;
}

unsigned int NPhoneHMMArray::operator()(NString const& name) const {
    buildReverseLookup();
    if (!m_reverseLookup.contains(name))
        return kNoHMM;
    return m_reverseLookup[name];
}

void NPhoneHMMArray::initReverseLookup() {
    buildReverseLookup();
}

void NPhoneHMMArray::endReverseLookup() {
    if (m_reverseLookup.numBuckets() == 0)
        return;
    // Zero buckets is the state buildReverseLookup() takes as not built, so the next query starts
    // from the current names.
    m_reverseLookup.reset();
    m_reverseLookup.resize(0, true);
}
