/*
 * Ends a decode and turns the state of the search into results. stop() does it in one go,
 * stop_step1() and stop_step2() split it so that the score is available before the results are
 * built, and stop2() leaves the results out. With a prepass, taking the results also runs a second
 * search over the frames from last to first, and its path and score replace those of the first.
 */
#include <vector>

#include "base/nerror.h"
#include "search/tsworddecoder.h"

void TSWordDecoder::stopSearchAndCatchUp() {
    if (!m_bStarted)
        Error::chuck("TSWordDecoder::stop() - recognition not started");
    // A decode stopped within the first pass has frames that were only counted into the estimate.
    // They must be decoded before the search stops: after three of five first-pass frames, those
    // three are caught up here.
    if (m_bChannelNorm && m_bFirstPass && m_nFirstPassFrames != 0)
        restartAndCatchup();
    m_search.stop();
}

void TSWordDecoder::takeResults() {
    m_results.setStateResults(m_search.bestPath());
    if (m_pNetwork->iNumHistories() != 0 && !m_bPrepass)
        m_results.setStateResultsLattice(m_search.multiPath(m_iLatticePruneMargin));
    if (m_bChannelNorm)
        updateOffset();
    // Comes last because it reconfigures m_search, which the lines above still read.
    if (m_bPrepass)
        runReversed();
}

float TSWordDecoder::finalScore() const {
    return static_cast<float>(m_search.score()) * inverseScale();
}

float TSWordDecoder::stop() {
    stopSearchAndCatchUp();
    takeResults();
    m_timer.stop();
    m_bDecodeComplete = true;
    m_bStarted = false;
    return finalScore();
}

float TSWordDecoder::stop_step1() {
    stopSearchAndCatchUp();
    return finalScore();
}

// Relies on stop_step1() having stopped the search; it makes no check of its own.
float TSWordDecoder::stop_step2() {
    takeResults();
    m_bDecodeComplete = true;
    m_bStarted = false;
    return finalScore();
}

float TSWordDecoder::stop2() {
    if (!m_bStarted)
        Error::chuck("TSWordDecoder::stop() - recognition not started");
    // No catch-up and no final traceback: m_results keeps only what start() and partial tracebacks
    // put there.
    m_search.stop2();
    m_timer.stop();
    m_bDecodeComplete = true;
    m_bStarted = false;
    return finalScore();
}

float TSWordDecoder::decode() {
    start();
    finish();
    return stop();
}

void TSWordDecoder::runReversed() {
    NDistribution const* models = &mainModels();
    NStateNetwork const* reversed = m_pNetwork->reversedStateNetworkP();
    const unsigned histories = m_pNetwork->iNumHistories();
    m_search.configure(models, reversed, m_iReversePruneMargin, m_dataBuffer.size(), m_nInitialHistoryAlloc,
                       m_bHistoryDealloc);
    m_search.enableLatticeDecoding(histories);
    m_search.setFrameBuffer(&m_dataBuffer, true);
    m_search.start();
    // Counts from the frames actually stepped, not the buffer size, since only those have
    // completion scores. The unsigned index ends cleanly after frame 0.
    for (unsigned j = m_nDataFrames; j-- > 0;)
        m_search.processFrame(m_dataBuffer[j], m_completionScores[j], m_iCombinedPruneMargin);
    m_search.stop();
    m_completionScores.resize(0);
    TSDictionary const* dictionary = m_pNetwork->dictionaryP();
    m_results.configure(dictionary->phoneSetP(), dictionary->dictP(), reversed, models, &m_dataBuffer);
    m_results.setStateResults(NLinkedList<NHistoryRecord>());

    // The reversed search's records hold the score and frame counted from the end; the same path
    // in forward time holds, at each record, the end frame and the score accumulated up to it.
    std::vector<NHistoryRecord> path;
    for (auto* p = m_search.bestPath().firstElement(); p != nullptr; p = p->m_pNext)
        path.insert(path.begin(), p->m_tValue);
    NLinkedList<NHistoryRecord> forward;
    if (!path.empty()) {
        // Read before the loop overwrites the first record.
        const int total = path.front().score;
        const unsigned frames = path.front().frame;
        // Each record reads its successor's old values, so the loop must go upwards. Frames 16, 8,
        // 3 with scores -160, -80, -30 become frames 8, 13, 16 with scores -80, -130, -160.
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            path[i].score = total - path[i + 1].score;
            path[i].frame = frames - path[i + 1].frame;
        }
        path.back().score = total;
        path.back().frame = frames;
        for (NHistoryRecord const& record : path)
            forward.append(record);
    }
    m_results.setStateResults(forward);
    if (histories != 0) {
        NDecoderResults::StateLattice lattice(m_search.multiPath(m_iLatticePruneMargin));
        // The lattice comes from the reversed search too, so it is turned into forward time before
        // it is stored.
        lattice.reverse();
        m_results.setStateResultsLattice(lattice);
    }
}
