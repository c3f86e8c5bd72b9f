/*
 * Hands out what a decode has produced: word results, score, lattices and timing. Most of the
 * getters go through one check that a decode is running or complete, so partial results can be
 * read before the stop. The lattice getters write their header entries into m_results and return a
 * reference into it, and the string and file forms are built on them.
 */
#include "base/nerror.h"
#include "results/nlatticestring.h"
#include "search/tsworddecoder.h"

void TSWordDecoder::checkReadable(char const* method) const {
    if (!m_bStarted && !m_bDecodeComplete)
        Error::chuck("TSWordDecoder::%s() - decode has not been started", method);
}

NDecoderResults& TSWordDecoder::results() {
    checkReadable("results");
    return m_results;
}

float TSWordDecoder::score() const {
    checkReadable("score");
    return finalScore();
}

NHTKNetwork& TSWordDecoder::resultsOneBestLattice() {
    checkReadable("resultsOneBestLattice");
    m_results.addToLatticeHeader(NString("lattype"), NString("ONEBEST"));
    // The margin is held in the models' integer scale and reported divided back: at scale 1024 a
    // margin of 2.3 is held as 2355 and appears as 2.299805.
    m_results.addToLatticeHeader(NString("latprune"),
                                 NString(static_cast<double>(m_iLatticePruneMargin * inverseScale())));
    return m_results.getSkinnyLattice();
}

NHTKNetwork& TSWordDecoder::resultsNBestLattice() {
    if (!m_bDecodeComplete)
        Error::chuck("TSWordDecoder::resultsNBestLattice() - decode is not complete");
    // Without histories the search ran with lattice decoding off, so takeResults() stored no
    // lattice.
    if (m_pNetwork->iNumHistories() == 0)
        Error::chuck("TSWordDecoder::resultsNBestLattice() - nbest lattice output is not enabled");
    m_results.addToLatticeHeader(NString("lattype"), NString("NBEST"));
    m_results.addToLatticeHeader(NString("latprune"), NString(""));
    return m_results.getRealLattice();
}

NString TSWordDecoder::resultsOneBestLatticeAsString() {
    return LatticeToString(resultsOneBestLattice());
}

NString TSWordDecoder::resultsNBestLatticeAsString() {
    return LatticeToString(resultsNBestLattice());
}

unsigned TSWordDecoder::resultsOneBestLatticeNodes() {
    checkReadable("resultsOneBestLatticeNodes");
    return m_results.getSkinnyLattice().numNodes();
}

void TSWordDecoder::writeLattice(NString const& file, bool const& oneBest) {
    // The chosen getter makes its own checks, so a refusal throws before the file is written.
    NHTKNetwork& lattice = oneBest ? resultsOneBestLattice() : resultsNBestLattice();
    lattice.write(file);
}

float TSWordDecoder::getUserTime() const {
    return static_cast<float>(m_timer.elapsed(eNTIMER_USER));
}
