#pragma once
// NDecoderResults: what one decode of the time-synchronous search means. The search hands over its
// best path as history records (partially while it runs, in full at the end) and, for a lattice
// search, its lattice of history records; from these the results derive per-frame scores, word,
// phone and state segmentations, the word string, printouts, a one-best and an N-best word
// lattice and N-best lists. Everything is derived on demand and incrementally: a query consumes
// only the records that arrived since the last one, and a best path that rewrites an earlier
// record throws the derived results away.
#include <cstdint>

#include "base/narray.h"
#include "base/nautoarray.h"
#include "base/nautostr.h"
#include "base/nframe.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "frontend/nfrmbuff.h"
#include "models/ndistr.h"
#include "networks/ndict.h"
#include "networks/nflogprobnetwork.h"
#include "networks/nhtknetwork.h"
#include "networks/nstatenetwork.h"
#include "results/nlabelitem.h"
#include "results/nwordlistresult.h"
#include "search/nhistoryrecord.h"

class NDecoderResults {
public:
    using StateLattice = NFLogProbNetwork<NHistoryRecord>;
    using NSinglePath = NNetwork<NHistoryRecord, int>::NSinglePath;

    NDecoderResults();
    NDecoderResults(NDecoderResults const&) = delete;
    NDecoderResults& operator=(NDecoderResults const&) = delete;

    // None is owned; each call takes an empty best path.
    void configure(NTokenMap const* tokens, NPronDict const* dictionary, NStateNetwork const* network,
                   NDistribution const* models, NFrameBuffer const* frames);
    void setFrameLen(float const& seconds) { m_fFrameLength = seconds; }
    float getFrameLen() const { return m_fFrameLength; }
    void setFullResults(bool const& on) { m_bFullResults = on; }
    void setLatticePostMinimization(bool const& on) { m_bLatticePostMinimization = on; }
    bool latticePostMinimization() const { return m_bLatticePostMinimization; }
    // True: a transition's score goes on the last frame of the state it leaves; false: on the
    // first frame of the state it enters.
    bool& putNodeExitScoresOnFrames() { return m_bNodeExit; }

    void setPartialStateResults(NLinkedList<NHistoryRecord> const& path);
    void setStateResults(NLinkedList<NHistoryRecord> const& path);
    void setStateResultsLattice(StateLattice const& lattice);

    NString lookupWord(unsigned const& label) const;
    NFrame const& bufferFrame(unsigned i) const;

    void doFrameLevelAssignments();
    int segmentAcousticScore(unsigned const& start, unsigned const& end);
    int segmentDurationScore(unsigned const& start, unsigned const& end);
    int segmentLMScore(unsigned const& start, unsigned const& end);
    float acousticScore();
    float durationScore();
    float languageScore();

    NSegmentation const& getWordSegmentation();
    NSegmentation const& getPhoneSegmentation();
    NSegmentation const& getStateSegmentation();
    unsigned lastResolvedFrame();
    NFrame posteriorWeightedMean(unsigned frame);
    NAutoString const& getWordList();

    NString printWordSegmentation();
    NString printPhoneSegmentation();
    NString printStateSegmentation();
    NString printVerboseStateSegmentation();
    NString printFrameAssignment();

    NHTKNetwork& getSkinnyLattice();
    NHTKNetwork& getRealLattice();
    void doLatticeFrameLevelAssignments();
    void resetLatticeHeader();
    void addToLatticeHeader(NString const& key, NString const& value);
    NString printLattice(NString const& header);

    NNBestHypothesisList const& getNBestList(unsigned n, unsigned m);
    NString printNBestList(unsigned n, unsigned m, bool brief);
    void getNBestPath(unsigned n, NLinkedList<NSinglePath>& paths);
    void getNBestStateSegmentations(unsigned n, NArray<NSegmentation>& segs, NArray<int>& scores);
    void NBestVerification(unsigned n);

    bool complete() const { return m_bComplete; }
    bool configured() const { return m_bConfigured; }

private:
    enum Kind { kWord = 0, kPhone = 1, kState = 2 };
    // Where one kind of segmentation stands in the history.
    struct Cursor {
        NSegmentation segments;
        unsigned int history = 0;
        unsigned int lastEnd = 0;
        int lastScore = 0;
    };

    void invalidate();
    // True when no record from `next` on takes frames: the path leaves the network after the
    // record before it, also when result markers without frames follow.
    bool lastEmitting(unsigned int const& next) const;
    int sum(NAutoArray<int> const& frames, unsigned const& start, unsigned const& end, char const* method);
    float total(NAutoArray<int> const& frames);
    // The arc from state a to state b in the searched direction; none when there is no such arc.
    unsigned int arcBetween(unsigned int const& a, unsigned int const& b) const;
    NSegmentation const& update(Kind kind);
    bool endsSegment(Kind kind, unsigned int const& state) const;
    NString wordText(NLabelItem const& item) const;
    NString phoneText(NLabelItem const& item) const;
    // The printout of the state segmentation, one line per state or per frame, with the phone and
    // word each lies in.
    NString printAlongStates(bool perFrame);
    float inverseScale() const;
    void orderStateLattice(bool always);

    NTokenMap const* m_pTokens;
    NPronDict const* m_pDictionary;
    NStateNetwork const* m_pNetwork;
    NDistribution const* m_pModels;
    NFrameBuffer const* m_pFrames;
    bool m_bConfigured;
    bool m_bDictionaryWords;
    NAutoArray<NHistoryRecord> m_history;
    NAutoArray<int> m_acoustic;
    NAutoArray<int> m_duration;
    NAutoArray<int> m_lm;
    Cursor m_cursors[3];
    bool m_bNodeExit;
    float m_fFrameLength;
    bool m_bComplete;
    NAutoString m_wordList;
    NSegmentation::NElement const* m_pWordListPosition;
    NHTKNetwork m_oneBest;
    NSegmentation::NElement const* m_pOneBestPosition;
    StateLattice m_stateLattice;
    bool m_bLatticeSet;
    NHTKNetwork m_nBestLattice;
    bool m_bNBestLatticeBuilt;
    NNBestHypothesisList m_nBestList;
    unsigned int m_nNBestSize;
    bool m_bLatticePostMinimization;
    bool m_bFullResults;
    unsigned int m_nFrameCursor;
    unsigned int m_nFrameHistory;
    unsigned int m_nPreviousState;
};
