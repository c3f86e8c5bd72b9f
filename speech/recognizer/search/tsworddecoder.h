#pragma once
// TSWordDecoder: drives one time-synchronous search frame by frame over a recognition network that
// its owner builds and keeps. It holds the frames (raw ones and the ones the search reads), the
// running channel estimate, the search and the results of the last decode. Margins and scores are
// fixed point in the scale of the network's main models, so the network comes first; floats appear
// only at this interface. A prepass decodes forward with the prepass models, keeping each frame's
// theory scores, and then backwards with the main models, pruned by those scores.
#include "base/nautoarray.h"
#include "base/nframe.h"
#include "base/nstring.h"
#include "base/ntimer.h"
#include "frontend/ncepnorm.h"
#include "frontend/nfrmbuff.h"
#include "networks/nhtknetwork.h"
#include "networks/tsrecognitionnetwork.h"
#include "results/ndecoderresults.h"
#include "search/ncompletionvector.h"
#include "search/nshrtimesyncsearch.h"

enum TSDecoderSearchType {
    TSSTATEMATRIX = 0,
    TSTIMESYNC = 1,
};

class TSWordDecoder {
public:
    TSWordDecoder();
    TSWordDecoder(TSWordDecoder const&) = delete;
    TSWordDecoder& operator=(TSWordDecoder const&) = delete;

    // Set-up; the network first, once: the margins need its scale.
    void useRecognitionNetwork(TSRecognitionNetwork const* net);
    void setPruneMargin(float const& margin);
    void setLatticePruneMargin(float const& margin);
    // Only the first margin must be positive.
    void setReversePruneMargins(float const& reverse, float const& combined);
    void setPruneLevel(int const& level);
    int getPruneLevel() const;
    void setInitialHistoryAlloc(unsigned const& count);
    void setHistoryDealloc(bool const& on);
    void setPartialTracebackInterval(unsigned const& frames);
    // One sleep of `microseconds` every `frames` decoded frames; 0 frames is off (the default).
    void setComputeThrottle(unsigned const& frames, unsigned const& microseconds);
    void setSearchType(TSDecoderSearchType const& type);
    void enablePrepass(bool const& on);
    void enableSegmentScores(bool const& on);
    void enableSegmentTiming(bool const& on);
    void enableResultDetail(bool const& on);
    void putNodeEnterScoresOnFrames(bool const& on);
    void setLatticePostMinimization(bool const& on);
    void setFramePeriod100nsUnits(unsigned const& period);

    // Channel normalisation: a running mean over [staticStart, staticStart + staticNum), started
    // from the prior; the first `firstPassFrames` frames only estimate it and are decoded again.
    void setChannelNormalisation(NFrame const& priorMean, double const& priorWeight, double const& countDecay,
                                 unsigned const& staticStart, unsigned const& staticNum,
                                 unsigned const& firstPassFrames, bool const& updateInSecondPass,
                                 bool const& updateFromStartAgain, bool const& recogNormalisation);
    void disableChannelNormalization();
    NFrame getChannelNormalisationMean();
    double getChannelNormalisationWeight() const;

    // Frames.
    void pushFrame(NFrame const& frame);
    void pushFrameToInputBuffer(NFrame const& frame);
    void pushFrameToDataBuffer(NFrame const& frame);
    void loadData(NString const& file);
    void resetFrameBuffer();
    // The frames the search read (channel-normalised), kept for a second pass over the utterance.
    NFrameBuffer const& dataBuffer() const { return m_dataBuffer; }
    // The search's mixture score cache (null before the search is configured), for its counts.
    NScoreCache const* scoreCache() const { return m_search.scoreCache(); }
    // Scores the frame into the search's mixture cache; only once the decoder has been started.
    void calculateFrameForCaching(NFrame const& frame);

    // Decoding.
    void start();
    bool stepFrame();
    bool stepDataFrame();
    bool processFrame();
    void finish();
    void restart();
    void restartAndCatchup();
    void updateOffset();
    void runReversed();
    float stop();
    float stop_step1();
    float stop_step2();
    float stop2();
    float decode();

    // Results: valid while started or after a decode.
    NDecoderResults& results();
    float score() const;
    NHTKNetwork& resultsOneBestLattice();
    NHTKNetwork& resultsNBestLattice();
    NString resultsOneBestLatticeAsString();
    NString resultsNBestLatticeAsString();
    unsigned resultsOneBestLatticeNodes();
    void writeLattice(NString const& file, bool const& oneBest);
    // User processor seconds since start, up to stop.
    float getUserTime() const;

private:
    NDistribution const& mainModels() const;
    float scale() const;
    float inverseScale() const;
    int fixedPoint(float const& margin) const;
    void checkNotStarted(char const* method) const;
    void checkNetwork(char const* method) const;
    void checkReadable(char const* method) const;
    void reconfigureHistories();
    // Writes input frame k, normalised with the current offset, as data frame k.
    void normaliseInto(unsigned const& k);
    void stopSearchAndCatchUp();
    void takeResults();
    void throttle();
    float finalScore() const;

    TSRecognitionNetwork const* m_pNetwork;
    NFrameBuffer m_inputBuffer;
    NFrameBuffer m_dataBuffer;
    NCepstralNorm m_channelNorm;
    NSHRTimeSyncSearch m_search;
    NDecoderResults m_results;
    int m_iPruneMargin;
    int m_iLatticePruneMargin;
    bool m_bNetworkSet;
    bool m_bDataLoaded;
    bool m_bDecodeComplete;
    bool m_bStarted;
    bool m_bFirstPass;
    bool m_bChannelNorm;
    bool m_bUpdateInSecondPass;
    bool m_bUpdateFromStartAgain;
    bool m_bRecogNormalisation;
    bool m_bSegmentTiming;
    bool m_bSegmentScores;
    unsigned m_nThrottleFrames;
    unsigned m_nThrottleSleep;
    unsigned m_nThrottleCountdown;
    unsigned m_nTracebackInterval;
    unsigned m_nTracebackCounter;
    unsigned m_nDataFrames;
    unsigned m_nInputFrames;
    unsigned m_nSteppedFrames;
    unsigned m_nUpdatePosition;
    unsigned m_nFirstPassFrames;
    NTimer m_timer;
    int m_iReversePruneMargin;
    int m_iCombinedPruneMargin;
    bool m_bPrepass;
    bool m_bHistoryDealloc;
    unsigned m_nInitialHistoryAlloc;
    NAutoArray<NCompletionVector> m_completionScores;
    // The search has been configured by a start: it has a model set and a score cache.
    bool m_bEverStarted;
};
