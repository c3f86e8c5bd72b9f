/*
 * Runs a beam search one frame at a time over two theory arrays that swap roles. After configure()
 * and start(), each processFrame() extends the theories in m_pCurrent into m_pNext, swaps the two
 * and adds the mixture scores; stop() extends once more to reach the end node and traces back.
 * Scores are relative to m_iScoreOffset, which takes in the last best score at each extension. A
 * theory's history field changes meaning on the way: extendHypotheses() puts the predecessor state
 * there, and updateScores() replaces it with a history index.
 */
#include "search/nshrtimesyncsearch.h"

#include <algorithm>

#include "base/nerror.h"

NSHRTimeSyncSearch::NSHRTimeSyncSearch()
    : m_pDistribution(nullptr),
      m_pNetwork(nullptr),
      m_nFrameCount(0),
      m_bConfigured(false),
      m_bRunning(false),
      m_bComplete(false),
      m_iFinalScore(0),
      m_iPruneMargin(0),
      m_nStateCount(0),
      m_iPruneLevel(0),
      m_iBestScore(0),
      m_iScoreOffset(0),
      m_iPreviousScoreOffset(0),
      m_pFrameBuffer(nullptr),
      m_bFrameBufferFlag(false),
      m_pCurrent(&m_theoriesA),
      m_pNext(&m_theoriesB),
      m_bRecordFrames(false),
      m_bRecordScores(false),
      m_multiHistories(0, 0, 2.0f),
      m_nFinalHistory(0),
      m_nLastOutputHistory(0),
      m_nInitialHistories(65535),
      m_nHistoriesPerState(0),
      m_bReleaseHistories(false),
      m_nIndexLimit(kInactiveTheory - 1) {
    // Indices must stay below the inactive bit, since a theory keeps its history index and that
    // bit in the same field.
    m_historyList->limitIndices(m_nIndexLimit);
}

NSHRTimeSyncSearch::~NSHRTimeSyncSearch() {}

void NSHRTimeSyncSearch::configure(NDistribution const* distribution, NStateNetwork const* network,
                                   int const& pruneMargin, unsigned int const&,
                                   unsigned int const& initialHistories, bool const& releaseHistoriesAtStop) {
    m_nFinalHistory = 0;
    m_nLastOutputHistory = 0;
    m_nInitialHistories = initialHistories;
    m_bReleaseHistories = releaseHistoriesAtStop;
    m_pDistribution = distribution;
    // A new cache replaces the old one at each call, so no score of earlier models survives, and a
    // pointer taken from scoreCache() before is no longer valid.
    m_pCache = std::make_unique<NMixtureScoreCache>();
    m_pCache->setModels(distribution);
    m_nFrameCount = 0;
    m_iFinalScore = 0;
    m_pNetwork = network;
    m_iPruneMargin = pruneMargin;
    m_nStateCount = network->numNodes();
    m_bConfigured = true;
    m_bRunning = false;
    m_bComplete = false;
    m_iScoreOffset = 0;
    m_iPruneLevel = 0;
    m_iBestScore = 0;
}

void NSHRTimeSyncSearch::configureHistories(bool const& recordFrames, bool const& recordScores) {
    // The two flags choose which list remake() sets up, so they may change only while the list
    // holds no records.
    if (m_historyList->size() > 0)
        Error::chuck("NHistoryFreeList::configure() - cannot reconfigure non-empty list");
    if (recordFrames == m_bRecordFrames && recordScores == m_bRecordScores)
        return;
    m_bRecordFrames = recordFrames;
    m_bRecordScores = recordScores;
    m_historyList.remake(recordFrames, recordScores);
    // The limit belongs to the list object, so it has to be set again after remake().
    m_historyList->limitIndices(m_nIndexLimit);
}

// Zero means a plain search, any other value a lattice search. Set it before start(): a plain
// search's theories hold history indices and a lattice search's hold multi-history indices, so a
// change in mid-recognition would have one read as the other.
void NSHRTimeSyncSearch::enableLatticeDecoding(unsigned int const& historiesPerState) {
    m_nHistoriesPerState = historiesPerState;
}

void NSHRTimeSyncSearch::setFrameBuffer(NFrameBuffer* frameBuffer, bool const& flag) {
    m_pFrameBuffer = frameBuffer;
    m_bFrameBufferFlag = flag;
}

// Takes an absolute level and stores it relative to the offset: level -1000 with offset -900 is
// kept as -100. It holds for the next extension only, as processFrame() then sets the level anew
// from the frame's best score.
void NSHRTimeSyncSearch::setPruneLevel(int const& level) {
    m_iPruneLevel = level - m_iScoreOffset;
}

int NSHRTimeSyncSearch::getPruneLevel() const {
    return m_iPruneLevel + m_iScoreOffset;
}

void NSHRTimeSyncSearch::limitIndices(unsigned int const& limit) {
    // A caller can lower the limit but not raise it into the inactive bit.
    m_nIndexLimit = std::min(limit, kInactiveTheory - 1);
    m_historyList->limitIndices(m_nIndexLimit);
}

void NSHRTimeSyncSearch::start() {
    if (!m_bConfigured)
        Error::chuck("NSHRTimeSyncSearch::start() - object not configured");
    if (m_bRunning)
        Error::chuck("NSHRTimeSyncSearch::start() - recognition already running");
    // Read again because the network may have changed size since configure(); the arrays below are
    // sized from it.
    m_nStateCount = m_pNetwork->numNodes();
    // The first slots are given whatever the limit, which only caps growth.
    const unsigned int initial = std::min(m_nInitialHistories, m_nIndexLimit);
    m_historyList->reset();
    m_historyList->resize(initial);
    m_multiHistories.reset();
    m_multiHistories.resize(0);
    // The root record ends every chain. It has no state, and the start theories link to it.
    unsigned int root = m_historyList->insert(0, NHistoryRecord::kNoState, 0, 0);
    if (lattice()) {
        m_multiHistories.resize(initial);
        NReserveBelowLimit(m_multiHistories, m_nIndexLimit, "NSHRTimeSyncSearch::start()");
        // In a lattice search theories refer to multi-histories, so the root is wrapped in one
        // with a single pointer, and root becomes that index.
        const unsigned int r = m_multiHistories.allocate(0);
        m_multiHistories[r].resize(1);
        m_multiHistories[r][0] = {root, 0};
        root = r;
    }
    m_pCurrent->resize(m_nStateCount);
    const NArcRange starts = m_pNetwork->startArcs();
    // Gives each start state the root history. In the first frame a start theory names itself as
    // predecessor, so updateScores() picks up the root from these entries.
    for (unsigned int a = starts.first; a < starts.end; ++a)
        (*m_pCurrent)[m_pNetwork->arc(a).to] = {0, root};
    m_historyCache.resize(m_nStateCount);
    m_bestPath.reset();
    m_lattice.resetPaths();
    m_lattice.header().reset();
    m_bComplete = false;
    m_iPruneLevel = -m_iPruneMargin;
    m_bRunning = true;
    m_iFinalScore = 0;
    m_nFinalHistory = 0;
    m_nLastOutputHistory = 0;
    m_iBestScore = 0;
    m_iScoreOffset = 0;
    m_iPreviousScoreOffset = 0;
    m_nFrameCount = 0;
}

void NSHRTimeSyncSearch::processFrame(NArray<float> const& frame, NCompletionVector const& completion,
                                      int const& completionMargin) {
    if (!m_bRunning)
        Error::chuck("NSHRTimeSyncSearch::processFrame() - recognition not running");
    try {
        extendHypotheses();
        // Completion pruning comes after the extension and before scoring, so it works on theories
        // that do not have this frame's mixture scores yet.
        if (completion.size() > 0)
            pruneUsingCompletionScores(completion, completionMargin);
        const int best = updateScores(frame);
        m_nFrameCount += 1;
        // With best -350 and margin 200 the next extension drops theories at -550 or below.
        m_iPruneLevel = best - m_iPruneMargin;
        m_iBestScore = best;
    } catch (NString const&) {
        // A frame left half done cannot go on; the caller starts a new recognition.
        m_bRunning = false;
        throw;
    }
}

void NSHRTimeSyncSearch::extendHypotheses() {
    NArray<NTSTheory>& current = *m_pCurrent;
    NArray<NTSTheory>& next = *m_pNext;
    next.resize(m_nStateCount);
    // Theories left from two frames ago must be made inactive, or they would compete with the new
    // ones.
    for (unsigned int i = 0; i < m_nStateCount; ++i)
        next[i].history = kInactiveTheory;
    if (lattice()) {
        m_entryLists.resize(m_nStateCount);
        for (unsigned int i = 0; i < m_nStateCount; ++i) {
            m_entryLists[i].list().reset();
            m_entryLists[i].setSense(false);
            m_entryLists[i].setMaxSize(m_nHistoriesPerState);
        }
    } else {
        m_entryLists.resize(0);
    }
    // Nothing has been scored yet, so the theories come from the start arcs, each its own
    // predecessor. Of two start arcs into one state with contents -5 and -3, the -3 is kept.
    if (m_nFrameCount == 0) {
        const NArcRange starts = m_pNetwork->startArcs();
        for (unsigned int a = starts.first; a < starts.end; ++a) {
            auto const& arc = m_pNetwork->arc(a);
            if (!next[arc.to].active() || next[arc.to].score < arc.content)
                next[arc.to] = {arc.content, arc.to};
        }
        return;
    }
    for (unsigned int i = 2; i < m_nStateCount; ++i) {
        // A theory exactly at the level is dropped too, so with a margin of 0 even the best one
        // would go.
        if (!current[i].active() || current[i].score <= m_iPruneLevel)
            continue;
        // Makes the best theory 0. With best -350, a theory at -400 becomes -50, and an arc of -20
        // gives -70. The offset takes in the -350 below, so the absolute score is unchanged: -1000
        // - 400 - 20 equals -1350 - 70.
        const int s = current[i].score - m_iBestScore;
        const NArcRange range = m_pNetwork->outArcs(i);
        for (unsigned int a = range.first; a < range.end; ++a) {
            auto const& arc = m_pNetwork->arc(a);
            const unsigned int t = arc.to;
            const int n = s + arc.content;
            // The strict comparison leaves a tie with the lower source state, as i rises.
            if (!next[t].active() || next[t].score < n)
                next[t] = {n, i};
            // Self-loops are left out: a theory that stays in its state keeps its history and
            // needs no new entry.
            if (lattice() && t != i)
                m_entryLists[t].insert({n, i});
        }
    }
    // The theories just extended still hold scores relative to the old offset, and the records
    // written when they leave a state need it to get absolute scores.
    m_iPreviousScoreOffset = m_iScoreOffset;
    // A frame that left no hypothesis alive has no best score to carry: adding log zero frame
    // after frame would overflow the offset.
    if (m_iBestScore != kLogZero)
        m_iScoreOffset += m_iBestScore;
}

int NSHRTimeSyncSearch::updateScores(NArray<float> const& frame) {
    if (frame.size() != m_pDistribution->dimen())
        Error::chuck(
            "NSHRTimeSyncSearch::processFrame() - dimensions do not match (modeldim=%d, featuredim=%d)",
            m_pDistribution->dimen(), frame.size());
    // From here m_pCurrent holds the extended theories and m_pNext those of the last frame, which
    // stay readable until the next extension.
    std::swap(m_pCurrent, m_pNext);
    NArray<NTSTheory>& current = *m_pCurrent;
    NArray<NTSTheory> const& previous = *m_pNext;
    // Zero means that no record has been made yet for leaving that state in this frame.
    for (unsigned int i = 0; i < m_nStateCount; ++i)
        m_historyCache[i] = 0;
    m_pCache->setFrame(frame);
    if (m_pCache->enableRequired())
        enableMixtures();
    // Neither state takes a frame. An arc into the end node counts only in stop(), which reads it
    // straight after its own extension.
    current[0].history = kInactiveTheory;
    current[1].history = kInactiveTheory;
    if (m_nStateCount < 3)
        return kLogZero;
    // If no theory is active this is returned as it is, and extendHypotheses() knows the value and
    // leaves the offset alone.
    int best = kLogZero;
    for (unsigned int i = 2; i < m_nStateCount; ++i) {
        NTSTheory& t = current[i];
        if (!t.active())
            continue;
        // Until the next line the field names the predecessor state; afterwards it holds that
        // state's history.
        const unsigned int p = t.history;
        t.history = previous[p].history;
        t.score += m_pCache->score(m_pNetwork->node(i).content.gmm);
        best = std::max(best, t.score);
        // The inherited history stands if the theory stayed in its state or left one without a
        // marker.
        if (m_pNetwork->node(p).content.resultId == NStateNetNode::kNoResult || p == i)
            continue;
        if (!lattice()) {
            t.history = historyLeaving(p, previous);
            continue;
        }
        NLinkedList<NTSTheory> const& entries = m_entryLists[i].list();
        // Runs parallel to the entries: position k is the record for the k-th incoming transition.
        NArray<unsigned int> histories(entries.size());
        unsigned int k = 0;
        for (auto* e = entries.firstElement(); e != nullptr; e = e->m_pNext)
            histories[k++] = historyLeaving(e->m_tValue.history, previous);
        t.history = allocateMultiHistory(entries, histories);
    }
    return best;
}

// Makes the record on the first call for p in a frame and returns the same index afterwards. The
// score is that of p before the arc out of it: -70 with previous offset -1350 is recorded as
// -1420. In a lattice search the link is a multi-history index.
unsigned int NSHRTimeSyncSearch::historyLeaving(unsigned int const& p, NArray<NTSTheory> const& previous) {
    if (m_historyCache[p] == 0)
        m_historyCache[p] = insertHistory(previous[p].history, m_pNetwork->node(p).content.resultId,
                                          previous[p].score + m_iPreviousScoreOffset);
    return m_historyCache[p];
}

unsigned int NSHRTimeSyncSearch::insertHistory(unsigned int const& link, unsigned int const& state,
                                               int const& score) {
    // m_nFrameCount rises only after the scoring, so a record made while the third frame is
    // processed carries 2, the frames used before the state was left.
    return m_historyList->insert(link, state, m_nFrameCount, score);
}

unsigned int NSHRTimeSyncSearch::allocateMultiHistory(NLinkedList<NTSTheory> const& entries,
                                                      NArray<unsigned int> const& histories) {
    // Room is made, or the limit reported as an error, before a slot is taken; the reference below
    // is taken only after any growth.
    NReserveBelowLimit(m_multiHistories, m_nIndexLimit, "NSHRTimeSyncSearch::processFrame()");
    const unsigned int m = m_multiHistories.allocate(0);
    NStateMultiHistoryRecord& record = m_multiHistories[m];
    record.resize(entries.size());
    unsigned int k = 0;
    for (auto* e = entries.firstElement(); e != nullptr; e = e->m_pNext, ++k)
        record[k] = {histories[k], e->m_tValue.score};
    return m;
}

// Must run after the swap in updateScores(), when m_pCurrent holds the new theories; before it,
// the last frame's mixtures would be enabled instead.
void NSHRTimeSyncSearch::enableMixtures() {
    for (unsigned int i = 0; i < m_nStateCount; ++i)
        if ((*m_pCurrent)[i].active())
            m_pCache->enableMixture(m_pNetwork->node(i).content.gmm);
    m_pCache->makeReady();
}

// Fills the cache for one frame by asking for every mixture and dropping the results. It needs
// configure() but no running recognition, and leaves theories and frame count alone.
void NSHRTimeSyncSearch::calculateFrameForCaching(NArray<float> const& frame) {
    m_pCache->setFrame(frame);
    for (unsigned int m = 0; m < m_pDistribution->size(); ++m)
        m_pCache->score(m);
}

void NSHRTimeSyncSearch::stop() {
    if (!m_bRunning)
        Error::chuck("NSHRTimeSyncSearch::stop() - recognition not running");
    try {
        bool reached = false;
        if (m_nFrameCount > 0) {
            // This extension takes no frame: it only serves to follow the arcs into the end node.
            // There is no swap, so the result is in m_pNext and the last scored theories are still
            // in m_pCurrent.
            extendHypotheses();
            const unsigned int e = m_pNetwork->endNode();
            NTSTheory const& end = (*m_pNext)[e];
            reached = end.active();
            if (reached) {
                m_iFinalScore = m_iScoreOffset + end.score;
                NArray<NTSTheory> const& current = *m_pCurrent;
                if (!lattice()) {
                    const unsigned int p = end.history;
                    // The last record carries the final score, arc into the end node included,
                    // unlike records made between frames.
                    m_nFinalHistory = insertHistory(current[p].history, m_pNetwork->node(p).content.resultId,
                                                    m_iFinalScore);
                } else {
                    // Every incoming transition gets a history of its own here: the cache
                    // holds this frame's scored histories, not the ones ending the input.
                    NLinkedList<NTSTheory> const& entries = m_entryLists[e].list();
                    NArray<unsigned int> histories(entries.size());
                    unsigned int k = 0;
                    for (auto* x = entries.firstElement(); x != nullptr; x = x->m_pNext) {
                        const unsigned int q = x->m_tValue.history;
                        histories[k++] =
                            insertHistory(current[q].history, m_pNetwork->node(q).content.resultId,
                                          current[q].score + m_iPreviousScoreOffset);
                    }
                    m_nFinalHistory = allocateMultiHistory(entries, histories);
                }
                traceback(m_nFinalHistory, false);
                // The records made for a lattice leave out the arc into the end node, so the last
                // entry of the path is set to the full score.
                if (lattice() && m_bestPath.size() > 0)
                    m_bestPath.tail().score = m_iFinalScore;
            }
        }
        // With no frames, or no surviving path to the end node, the result is an empty path and
        // score 0; the empty path is what tells this from a real score of 0.
        if (!reached) {
            m_bestPath.reset();
            m_iFinalScore = 0;
        }
    } catch (NString const&) {
        // m_bComplete stays false after a failure, and a new start() is possible.
        m_bRunning = false;
        throw;
    }
    // A lattice search releases its records once its lattice has been built from them.
    if (m_bReleaseHistories && !lattice())
        releaseStorage();
    m_bComplete = true;
    m_bRunning = false;
}

// Ends a recognition without a last extension or traceback, so the final score and best path stay
// as they were. Unlike stop(), it also releases the records of a lattice search.
void NSHRTimeSyncSearch::stop2() {
    if (m_bReleaseHistories)
        releaseStorage();
    m_bComplete = true;
    m_bRunning = false;
}

void NSHRTimeSyncSearch::releaseStorage() {
    // Nothing is left to build a lattice from.
    m_nFinalHistory = 0;
    // The best path outlives this, since m_bestPath holds its records by value.
    m_historyList->reset();
    m_historyList->resize(0);
    m_multiHistories.reset();
    m_multiHistories.resize(0);
}
