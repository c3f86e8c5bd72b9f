#pragma once
// NMixtureScoreCache: scores the mixtures of one model set for the search, each at most once per
// frame, and keeps the scores of the last frames in a process-wide store keyed by the frame's
// fixed-point content, so that a frame scored again (a second pass, a second search on the same
// models) reuses them. At most two model sets share the store; one thread at a time.
#include "base/narray.h"
#include "models/ndistr.h"

class NScoreCache {
public:
    virtual ~NScoreCache() {}
    virtual void setModels(NDistribution const* models) = 0;
    virtual void setFrame(NArray<float> const& frame) = 0;
    virtual void resetCache() = 0;
    virtual int const& score(unsigned int const& mixture) = 0;
    virtual bool enableRequired() const = 0;
    virtual void enableMixture(unsigned int const& mixture) = 0;
    virtual void makeReady() = 0;
};

// The process-wide frame-score store, as the engine sizes, resets and frees it.
class NFrameScoreStore {
public:
    // Engine start: forgets and frees what was stored and sets the number of frame rows; 0 is
    // refused, since no frame could be given a row.
    static void initialize(unsigned int const& maxFrames);
    // The next frame forgets every remembered frame first.
    static void forceReset();
    // Engine end: frees both stores and forgets the model sets they were for; until the next
    // initialize no frame is remembered.
    static void destroy();

    static unsigned int maxFrames();
    // Scores held by a store's storage (0 when it has none).
    static unsigned int storedScores(int const& cache);
    static unsigned int rememberedFrames();
};

class NMixtureScoreCache : public NScoreCache {
public:
    NMixtureScoreCache();
    ~NMixtureScoreCache() override {}

    void setModels(NDistribution const* models) override;
    void setFrame(NArray<float> const& frame) override;
    void resetCache() override;
    int const& score(unsigned int const& mixture) override;
    bool enableRequired() const override { return false; }
    void enableMixture(unsigned int const&) override {}
    void makeReady() override {}

    // 0 or 1 for a shared store, -1 for none.
    int cacheIndex() const { return m_iCacheIndex; }
    // Mixture scores computed by the model set, and answered from what was stored.
    unsigned long long scoredCount() const { return m_nScored; }
    unsigned long long hitCount() const { return m_nHits; }

private:
    // Whether the current frame has a row of a store sized for these models.
    bool usesSharedRow() const;

    NDistribution const* m_pModels;
    NArray<short> m_frame;
    NArray<int> m_scores;
    NArray<bool> m_computed;
    bool m_bFrameSet;
    int m_iCacheIndex;
    int m_iFrameSlot;
    unsigned long long m_nRowGeneration;
    unsigned long long m_nScored;
    unsigned long long m_nHits;
};
