#pragma once
// NSHRTimeSyncSearch: the frame-synchronous Viterbi beam search over a state network. Each frame
// extends the surviving theories along the arcs, drops those not above the beam below the last
// frame's best, adds each state's mixture score from the score cache, and writes a history record
// when a theory leaves a state with a result marker. Scores are held relative to the frame's best
// so they stay small; absolute scores are rebuilt only for history records. At the end the best
// history chain is traced back; a lattice search also keeps several incoming histories per state
// and builds a lattice of word ends from them.
#include <memory>

#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "base/nsortedlist.h"
#include "models/ndistr.h"
#include "models/nscache.h"
#include "networks/nflogprobnetwork.h"
#include "networks/nstatenetwork.h"
#include "search/ncompletionvector.h"
#include "search/nhistoryfreelist.h"

class NFrameBuffer;

class NSHRTimeSyncSearch {
public:
    static constexpr int kLogZero = -1073741823;

    struct NTSTheory {
        int score = 0;
        // Bit 27 set: inactive. Else the predecessor state while extended, a history once scored.
        unsigned int history = kInactiveTheory;

        bool active() const { return (history & kInactiveTheory) == 0; }
        bool operator<(NTSTheory const& other) const { return score < other.score; }
        bool operator>(NTSTheory const& other) const { return score > other.score; }
    };
    struct NHistoryPointer {
        unsigned int history = 0;
        int score = 0;
    };
    // The histories of one theory's best incoming transitions, best first.
    class NStateMultiHistoryRecord : public NArray<NHistoryPointer> {};
    struct NReverseLatticeTheory {
        unsigned int history = 0;
        int score = 0;
        // The heap puts first what compares less: the higher score.
        bool operator<(NReverseLatticeTheory const& other) const { return score > other.score; }
    };

    NSHRTimeSyncSearch();
    NSHRTimeSyncSearch(NSHRTimeSyncSearch const&) = delete;
    NSHRTimeSyncSearch& operator=(NSHRTimeSyncSearch const&) = delete;
    ~NSHRTimeSyncSearch();

    // The distribution and the network stay the caller's; the frame-count hint is not used.
    void configure(NDistribution const* distribution, NStateNetwork const* network, int const& pruneMargin,
                   unsigned int const& frameCountHint, unsigned int const& initialHistories,
                   bool const& releaseHistoriesAtStop);
    void configureHistories(bool const& recordFrames, bool const& recordScores);
    void enableLatticeDecoding(unsigned int const& historiesPerState);
    void setFrameBuffer(NFrameBuffer* frameBuffer, bool const& flag);
    void setPruneLevel(int const& level);
    int getPruneLevel() const;
    // Record indices stay at or below this (below the inactive bit unless lowered); a recognition
    // that needs more stops with an error.
    void limitIndices(unsigned int const& limit);

    void start();
    void processFrame(NArray<float> const& frame, NCompletionVector const& completion,
                      int const& completionMargin);
    void getCurrentTheoryScores(NCompletionVector& completion) const;
    void calculateFrameForCaching(NArray<float> const& frame);
    bool partialTraceback();
    bool partialTracebackFromSHR(unsigned int const& history);
    void stop();
    void stop2();

    NLinkedList<NHistoryRecord> const& bestPath() const { return m_bestPath; }
    int score() const { return m_iFinalScore; }
    NFLogProbNetwork<NHistoryRecord> const& multiPath(int const& latticeMargin);

    bool running() const { return m_bRunning; }
    bool complete() const { return m_bComplete; }
    unsigned int frameCount() const { return m_nFrameCount; }
    NHistoryFreeListBase const& historyList() const { return *m_historyList; }
    NScoreCache* scoreCache() const { return m_pCache.get(); }

private:
    bool lattice() const { return m_nHistoriesPerState > 0; }
    void extendHypotheses();
    void pruneUsingCompletionScores(NCompletionVector const& completion, int const& margin);
    int updateScores(NArray<float> const& frame);
    void enableMixtures();
    // The history a theory leaving marked state p gets in this frame, shared by all that leave p.
    unsigned int historyLeaving(unsigned int const& p, NArray<NTSTheory> const& previous);
    unsigned int insertHistory(unsigned int const& link, unsigned int const& state, int const& score);
    unsigned int allocateMultiHistory(NLinkedList<NTSTheory> const& entries,
                                      NArray<unsigned int> const& histories);
    // A lattice search's multi-history index read as the history of its best pointer.
    unsigned int resolve(unsigned int const& history) const;
    bool traceback(unsigned int history, bool const& partial);
    void releaseStorage();
    int currentRange() const;

    NDistribution const* m_pDistribution;
    std::unique_ptr<NScoreCache> m_pCache;
    NStateNetwork const* m_pNetwork;
    unsigned int m_nFrameCount;
    bool m_bConfigured;
    bool m_bRunning;
    bool m_bComplete;
    int m_iFinalScore;
    int m_iPruneMargin;
    unsigned int m_nStateCount;
    int m_iPruneLevel;
    int m_iBestScore;
    int m_iScoreOffset;
    int m_iPreviousScoreOffset;
    NFrameBuffer* m_pFrameBuffer;
    bool m_bFrameBufferFlag;
    NArray<NTSTheory> m_theoriesA;
    NArray<NTSTheory> m_theoriesB;
    NArray<NTSTheory>* m_pCurrent;
    NArray<NTSTheory>* m_pNext;
    NArray<unsigned int> m_historyCache;
    NArray<NSortedList<NTSTheory>> m_entryLists;
    NHistoryFreeList m_historyList;
    bool m_bRecordFrames;
    bool m_bRecordScores;
    NFreeListArray<NStateMultiHistoryRecord> m_multiHistories;
    unsigned int m_nFinalHistory;
    unsigned int m_nLastOutputHistory;
    unsigned int m_nInitialHistories;
    unsigned int m_nHistoriesPerState;
    bool m_bReleaseHistories;
    unsigned int m_nIndexLimit;
    NLinkedList<NHistoryRecord> m_bestPath;
    NFLogProbNetwork<NHistoryRecord> m_lattice;
};
