/*
 * Keeps the running channel estimate and replays an utterance with it. setChannelNormalisation
 * prepares the estimator, updateOffset feeds it frames as the search advances, and normaliseInto
 * applies the current offset to a raw frame. restart begins the second pass, and restartAndCatchup
 * then normalises and decodes again the input frames already received. m_nUpdatePosition marks the
 * next frame to be added to the estimate.
 */
#include "base/nerror.h"
#include "models/nfloatdistr.h"
#include "search/tsworddecoder.h"

void TSWordDecoder::setChannelNormalisation(NFrame const& priorMean, double const& priorWeight,
                                            double const& countDecay, unsigned const& staticStart,
                                            unsigned const& staticNum, unsigned const& firstPassFrames,
                                            bool const& updateInSecondPass, bool const& updateFromStartAgain,
                                            bool const& recogNormalisation) {
    checkNotStarted("setChannelNormalisation");
    checkNetwork("setChannelNormalisation");
    // restart looks at the start-again flag only when second-pass updating is on, so this
    // combination would have no effect.
    if (updateFromStartAgain && !updateInSecondPass)
        Error::chuck(
            "TSWordDecoder::setChannelNormalisation() - cannot update from start in 2nd pass if there is "
            "no update in 2nd pass!");
    if (recogNormalisation) {
        if (!m_pNetwork->stateTimingEnabled())
            Error::chuck(
                "TSWordDecoder::setChannelNormalisation() - state history must be enabled in recognition "
                "network for recog-based channel normalisation");
        // The estimate needs each frame's posterior-weighted model mean, which only floating-point
        // models give; refused here rather than at every utterance.
        if (dynamic_cast<NFloatDistribution const*>(&mainModels()) == nullptr)
            Error::chuck(
                "TSWordDecoder::setChannelNormalisation() - recog-based channel normalisation needs "
                "posterior-weighted model means, which fixed-point acoustic models do not give");
        // Timing switched on here stays on, even after disableChannelNormalization.
        if (!m_bSegmentTiming) {
            m_bSegmentTiming = true;
            reconfigureHistories();
        }
    }
    // Every check lies above this point, so a refused call leaves the previous estimator and its
    // settings in place.
    m_channelNorm.configure(mainModels().dimen(), staticStart, staticNum, countDecay);
    m_channelNorm.reset(priorMean, priorWeight);
    m_bChannelNorm = true;
    m_nFirstPassFrames = firstPassFrames;
    m_bUpdateInSecondPass = updateInSecondPass;
    m_bUpdateFromStartAgain = updateFromStartAgain;
    m_bRecogNormalisation = recogNormalisation;
}

void TSWordDecoder::disableChannelNormalization() {
    m_bChannelNorm = false;
}

NFrame TSWordDecoder::getChannelNormalisationMean() {
    if (!m_bChannelNorm)
        Error::chuck("TSWordDecoder::getChannelNormalisationMean() - channel normalisation is switched off");
    return m_channelNorm.getMean();
}

double TSWordDecoder::getChannelNormalisationWeight() const {
    if (!m_bChannelNorm)
        Error::chuck(
            "TSWordDecoder::getChannelNormalisationWeight() - channel normalisation is switched off");
    return m_channelNorm.getNFrames();
}

// When k equals the data buffer's size, indexing it appends a new frame; restartAndCatchup relies
// on this to refill the emptied buffer.
void TSWordDecoder::normaliseInto(unsigned const& k) {
    m_channelNorm.applyOffset(m_inputBuffer[k], m_dataBuffer[k]);
}

// Adds the frames from m_nUpdatePosition up to a limit that is itself excluded: the stepped count,
// or in recognition-based mode the last resolved frame. With position 3 and 5 frames stepped,
// frames 3 and 4 are added and the position becomes 5, so calling again at once adds nothing.
void TSWordDecoder::updateOffset() {
    if (!m_bRecogNormalisation) {
        for (; m_nUpdatePosition < m_nSteppedFrames; ++m_nUpdatePosition)
            m_channelNorm.newFrame(m_inputBuffer[m_nUpdatePosition]);
        return;
    }
    const unsigned resolved = m_results.lastResolvedFrame();
    for (; m_nUpdatePosition < resolved; ++m_nUpdatePosition)
        m_channelNorm.newFrameAndModel(m_inputBuffer[m_nUpdatePosition],
                                       m_results.posteriorWeightedMean(m_nUpdatePosition));
}

void TSWordDecoder::restart() {
    if (!m_bStarted)
        Error::chuck("TSWordDecoder::restart() - recognition not started");
    m_search.stop();
    m_search.start();
    // Emptied because the old state results describe the search that has just been stopped.
    m_results.setStateResults(NLinkedList<NHistoryRecord>());
    m_nTracebackCounter = 0;
    m_nDataFrames = 0;
    m_nSteppedFrames = 0;
    m_bFirstPass = false;
    // This position, 2147483647, lies beyond any practical frame count, so the loops in
    // updateOffset do not run. If updating is on but not from the start, neither branch applies
    // and the position stays, so frames already counted are not counted twice.
    if (!m_bUpdateInSecondPass)
        m_nUpdatePosition = 0x7FFFFFFFu;
    else if (m_bUpdateFromStartAgain)
        m_nUpdatePosition = 0;
}

void TSWordDecoder::restartAndCatchup() {
    restart();
    m_dataBuffer.resize(0);
    // Each frame is normalised with the offset as it stands, then decoded, and only then may it
    // change the offset for the next one. The index follows the size of the data buffer, which
    // normaliseInto has just extended.
    for (unsigned k = 0; k < m_nInputFrames; k = m_dataBuffer.size()) {
        normaliseInto(k);
        if (!stepDataFrame())
            break;
        ++m_nSteppedFrames;
        updateOffset();
    }
}
