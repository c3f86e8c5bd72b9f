/*
 * Holds the set-up half of the decoder: it attaches the recognition network and takes the options
 * that later decoding reads. Margins arrive as floats and are stored as integers in the scale of
 * the network's main models, so the margin setters fail until useRecognitionNetwork has run. Other
 * options are kept in members or handed on to the search and the results. Settings that must not
 * change under a running search are refused once recognition has started, and several clear
 * m_bDecodeComplete so that an earlier decode no longer counts as finished.
 */
#include "search/tsworddecoder.h"

#include <cmath>

#include "base/nerror.h"

// The margins of 1000 here are plain integers, not yet in any model's scale; useRecognitionNetwork
// replaces all four with the scaled value of 1000.0.
TSWordDecoder::TSWordDecoder()
    : m_pNetwork(nullptr),
      m_iPruneMargin(1000),
      m_iLatticePruneMargin(1000),
      m_bNetworkSet(false),
      m_bDataLoaded(false),
      m_bDecodeComplete(false),
      m_bStarted(false),
      m_bFirstPass(true),
      m_bChannelNorm(false),
      m_bUpdateInSecondPass(true),
      m_bUpdateFromStartAgain(true),
      m_bRecogNormalisation(true),
      m_bSegmentTiming(false),
      m_bSegmentScores(false),
      m_nThrottleFrames(0),
      m_nThrottleSleep(0),
      m_nThrottleCountdown(0),
      m_nTracebackInterval(0),
      m_nTracebackCounter(0),
      m_nDataFrames(0),
      m_nInputFrames(0),
      m_nSteppedFrames(0),
      m_nUpdatePosition(0),
      m_nFirstPassFrames(0),
      m_iReversePruneMargin(1000),
      m_iCombinedPruneMargin(1000),
      m_bPrepass(false),
      m_bHistoryDealloc(false),
      m_nInitialHistoryAlloc(65535),
      m_bEverStarted(false) {}

// Follows m_pNetwork, which is null until useRecognitionNetwork has run. The scale and margin
// conversions all pass through here, so callers must establish that the network is set first.
NDistribution const& TSWordDecoder::mainModels() const {
    return *m_pNetwork->acousticModelsP()->gmmP();
}

float TSWordDecoder::scale() const {
    return mainModels().fixedPointScalesP()->logprobScale();
}

float TSWordDecoder::inverseScale() const {
    return mainModels().fixedPointScalesP()->invLogprobScale();
}

// Rounds to the nearest integer instead of cutting off: if the scale were 8, a margin of 2.2 would
// give 17.6 and be stored as 18. The scaled product has to fit in an int.
int TSWordDecoder::fixedPoint(float const& margin) const {
    return static_cast<int>(lrintf(margin * scale()));
}

void TSWordDecoder::checkNotStarted(char const* method) const {
    if (m_bStarted)
        Error::chuck("TSWordDecoder::%s() - recognition has started", method);
}

void TSWordDecoder::checkNetwork(char const* method) const {
    if (!m_bNetworkSet)
        Error::chuck("TSWordDecoder::%s() - recognition network has not been set", method);
}

// Accepted once per decoder. Only the pointer is stored, so the network must stay alive for as
// long as the decoder uses it.
void TSWordDecoder::useRecognitionNetwork(TSRecognitionNetwork const* net) {
    if (m_bNetworkSet)
        Error::chuck("TSWordDecoder::useRecognitionNetwork() - recognition network already set");
    // Must precede the calls below, since mainModels() and fixedPoint() both read this pointer.
    m_pNetwork = net;
    TSDictionary const* dictionary = net->dictionaryP();
    m_results.configure(dictionary->phoneSetP(), dictionary->dictP(), net->stateNetworkP(), &mainModels(),
                        &m_dataBuffer);
    m_iPruneMargin = fixedPoint(1000.0f);
    m_iReversePruneMargin = m_iPruneMargin;
    m_iCombinedPruneMargin = m_iPruneMargin;
    m_iLatticePruneMargin = m_iPruneMargin;
    // The header gets the margin converted back from fixed point, so it shows the rounded value in
    // use; setPruneMargin writes the caller's own float instead.
    m_results.addToLatticeHeader(NString("prune"),
                                 NString(static_cast<double>(m_iPruneMargin * inverseScale())));
    m_bNetworkSet = true;
}

void TSWordDecoder::setPruneMargin(float const& margin) {
    checkNotStarted("setPruneMargin");
    if (margin < 0.0f)
        Error::chuck("TSWordDecoder::setPruneMargin() - prune margin must be +ve");
    if (!m_bNetworkSet)
        Error::chuck("TSWordDecoder::%s() - recognition network has not been set (need fix-point scaling)",
                     "setPruneMargin");
    m_iPruneMargin = fixedPoint(margin);
    m_results.addToLatticeHeader(NString("prune"), NString(static_cast<double>(margin)));
    m_bDecodeComplete = false;
}

// Unlike setPruneMargin, this is accepted while recognition is running and leaves
// m_bDecodeComplete alone, so a finished decode still counts after the change.
void TSWordDecoder::setLatticePruneMargin(float const& margin) {
    if (margin < 0.0f)
        Error::chuck("TSWordDecoder::setLatticePruneMargin() - prune margin must be +ve");
    if (!m_bNetworkSet)
        Error::chuck("TSWordDecoder::%s() - recognition network has not been set (need fix-point scaling)",
                     "setLatticePruneMargin");
    m_iLatticePruneMargin = fixedPoint(margin);
}

void TSWordDecoder::setReversePruneMargins(float const& reverse, float const& combined) {
    checkNotStarted("setReversePruneMargin");
    if (reverse < 0.0f)
        Error::chuck("TSWordDecoder::setReversePruneMargin() - prune margin must be +ve");
    if (!m_bNetworkSet)
        Error::chuck("TSWordDecoder::%s() - recognition network has not been set (need fix-point scaling)",
                     "setReversePruneMargins");
    m_iReversePruneMargin = fixedPoint(reverse);
    m_iCombinedPruneMargin = fixedPoint(combined);
    m_bDecodeComplete = false;
}

void TSWordDecoder::setPruneLevel(int const& level) {
    m_search.setPruneLevel(level);
}

int TSWordDecoder::getPruneLevel() const {
    return m_search.getPruneLevel();
}

void TSWordDecoder::setInitialHistoryAlloc(unsigned const& count) {
    m_nInitialHistoryAlloc = count;
}

void TSWordDecoder::setHistoryDealloc(bool const& on) {
    m_bHistoryDealloc = on;
}

void TSWordDecoder::setPartialTracebackInterval(unsigned const& frames) {
    m_nTracebackInterval = frames;
}

void TSWordDecoder::setComputeThrottle(unsigned const& frames, unsigned const& microseconds) {
    m_nThrottleFrames = frames;
    m_nThrottleSleep = microseconds;
}

// Time-synchronous search is the one type accepted, so there is nothing to store; the call only
// checks the request.
void TSWordDecoder::setSearchType(TSDecoderSearchType const& type) {
    checkNotStarted("setSearchType");
    if (type == TSSTATEMATRIX)
        Error::chuck("TSWordDecoder::setSearchType() - TSSTATEMATRIX not supported");
    if (type != TSTIMESYNC)
        Error::chuck("TSWordDecoder::setSearchType() - unknown type");
}

void TSWordDecoder::enablePrepass(bool const& on) {
    checkNotStarted("enablePrepass");
    checkNetwork("enablePrepass");
    // Tested only when switching on, so a prepass can be turned off with a network that has no
    // prepass models.
    if (on && m_pNetwork->acousticModelsP()->pregmmP() == nullptr)
        Error::chuck(
            "TSWordDecoder::enablePrepass() - no prepass acoustic models available in acoustic models");
    m_bPrepass = on;
}

// The search takes both flags in one call, so a change to either has to pass the current value of
// the other as well.
void TSWordDecoder::reconfigureHistories() {
    m_search.configureHistories(m_bSegmentTiming, m_bSegmentScores);
}

void TSWordDecoder::enableSegmentScores(bool const& on) {
    checkNotStarted("enableSegmentScores");
    m_bSegmentScores = on;
    reconfigureHistories();
}

void TSWordDecoder::enableSegmentTiming(bool const& on) {
    checkNotStarted("enableSegmentTiming");
    m_bSegmentTiming = on;
    // Full results depend on segment timing, so they are dropped along with it; enableResultDetail
    // keeps the same rule from its side by turning timing on.
    if (!on)
        m_results.setFullResults(false);
    reconfigureHistories();
}

void TSWordDecoder::enableResultDetail(bool const& on) {
    checkNotStarted("enableResultDetail");
    checkNetwork("enableResultDetail");
    if (!on) {
        m_results.setFullResults(false);
    } else {
        // Tested before anything is changed, so a refused request leaves the results and histories
        // as they were.
        if (!m_pNetwork->stateAndLMEnabled())
            Error::chuck(
                "TSWordDecoder::enableResultDetail() - state results and lm scores must be enabled in "
                "recognition network");
        m_results.setFullResults(true);
        // Histories are reconfigured only if timing was off. Switching detail off again later does
        // not switch timing off.
        if (!m_bSegmentTiming) {
            m_bSegmentTiming = true;
            reconfigureHistories();
        }
    }
    m_bDecodeComplete = false;
}

// The results hold the opposite flag, for exit scores, and return it by reference, so the value is
// inverted and assigned through the call.
void TSWordDecoder::putNodeEnterScoresOnFrames(bool const& on) {
    m_results.putNodeExitScoresOnFrames() = !on;
}

void TSWordDecoder::setLatticePostMinimization(bool const& on) {
    m_results.setLatticePostMinimization(on);
}

// Applies to the data buffer alone. With channel normalisation on, a later loadData overwrites it
// with the period of the loaded file.
void TSWordDecoder::setFramePeriod100nsUnits(unsigned const& period) {
    m_dataBuffer.setSampPeriod100nsUnits(period);
}
