/*
 * Starts a decode and moves it forward frame by frame. start() sets up the search and the results,
 * stepFrame() takes one frame, and finish() repeats that until no frame is left. Without channel
 * normalisation frames are searched straight from m_dataBuffer; with it they are counted in from
 * m_inputBuffer, normalised, and then searched from m_dataBuffer.
 */
#include <unistd.h>

#include "base/nerror.h"
#include "search/tsworddecoder.h"

void TSWordDecoder::start() {
    if (m_bStarted)
        Error::chuck("TSWordDecoder::start() - recognition already started");
    if (!m_bNetworkSet)
        Error::chuck("TSWordDecoder::start() - recognition network has not been set");
    NDistribution const* models = &mainModels();
    if (m_bPrepass) {
        models = m_pNetwork->acousticModelsP()->pregmmP();
        if (models == nullptr)
            Error::chuck("TSWordDecoder::start() - no prepass acoustic models available in acoustic models");
    }
    NStateNetwork const* network = m_pNetwork->stateNetworkP();
    m_search.configure(models, network, m_iPruneMargin, 1000, m_nInitialHistoryAlloc, m_bHistoryDealloc);
    m_bEverStarted = true;
    const unsigned histories = m_pNetwork->iNumHistories();
    // A prepass keeps no lattice here, because runReversed() enables lattice decoding for its own
    // search.
    m_search.enableLatticeDecoding(histories != 0 && !m_bPrepass ? histories : 0);
    m_search.setFrameBuffer(&m_dataBuffer, false);
    m_search.start();
    TSDictionary const* dictionary = m_pNetwork->dictionaryP();
    m_results.configure(dictionary->phoneSetP(), dictionary->dictP(), network, models, &m_dataBuffer);
    // The period counts units of 100 ns, so 100000 gives a frame length of 0.01 seconds.
    m_results.setFrameLen(static_cast<float>(m_dataBuffer.getSampPeriod100nsUnits() * 1e-7));
    m_results.setStateResults(NLinkedList<NHistoryRecord>());
    m_nTracebackCounter = 0;
    m_nDataFrames = 0;
    m_nSteppedFrames = 0;
    m_nInputFrames = 0;
    m_nUpdatePosition = 0;
    m_bFirstPass = true;
    m_timer.start();
    m_bStarted = true;
}

bool TSWordDecoder::stepDataFrame() {
    // Running out of frames does not end the decode: a frame pushed later is taken by the next
    // call.
    if (m_nDataFrames >= m_dataBuffer.size())
        return false;
    const NCompletionVector none;
    m_search.processFrame(m_dataBuffer[m_nDataFrames], none, 0);
    // runReversed() reads these scores back under the same frame index.
    if (m_bPrepass)
        m_search.getCurrentTheoryScores(m_completionScores[m_nDataFrames]);
    ++m_nDataFrames;
    if (m_nTracebackInterval != 0 && ++m_nTracebackCounter >= m_nTracebackInterval) {
        if (m_search.partialTraceback())
            m_results.setPartialStateResults(m_search.bestPath());
        // Reset even when the traceback resolved nothing, so the next attempt waits a full
        // interval.
        m_nTracebackCounter = 0;
    }
    throttle();
    return true;
}

// Sleeps when the countdown is at zero, then reloads it: with 3, sixteen frames sleep on 1, 4, 7,
// 10, 13 and 16. start() leaves the countdown alone, so it carries over into the next decode.
void TSWordDecoder::throttle() {
    if (m_nThrottleFrames == 0)
        return;
    if (m_nThrottleCountdown == 0) {
        m_nThrottleCountdown = m_nThrottleFrames;
        usleep(m_nThrottleSleep);
    }
    --m_nThrottleCountdown;
}

bool TSWordDecoder::stepFrame() {
    if (!m_bStarted)
        Error::chuck("TSWordDecoder::stepFrame() - recognition not started");
    if (!m_bDataLoaded)
        Error::chuck("TSWordDecoder::stepFrame() - data has not been loaded");
    if (!m_bChannelNorm)
        return stepDataFrame();
    // Tested before the end of input: with 8 first-pass frames and exactly 8 pushed, the ninth
    // call still catches up before it returns false.
    if (m_bFirstPass && m_nInputFrames == m_nFirstPassFrames)
        restartAndCatchup();
    if (m_nInputFrames >= m_inputBuffer.size())
        return false;
    ++m_nInputFrames;
    ++m_nSteppedFrames;
    if (!m_bRecogNormalisation && m_bFirstPass) {
        // The frame only feeds the estimate; the catch-up decodes it.
        updateOffset();
        return true;
    }
    if (!processFrame() || !stepDataFrame())
        return false;
    // Updated after the search step, so this frame was normalised with the estimate from before
    // it.
    updateOffset();
    return true;
}

bool TSWordDecoder::processFrame() {
    const unsigned k = m_dataBuffer.size();
    if (k >= m_nInputFrames)
        return false;
    normaliseInto(k);
    return true;
}

void TSWordDecoder::finish() {
    while (stepFrame()) {
    }
}
