/*
 * Expands a network of phone contexts into a network of HMM states with fixed-point arc scores, as
 * a walk reaches them. insertPhone makes the chain of states for a context node, reserveExits sets
 * aside arc slots for its last state, and expandExits fills them when the arcs of that state are
 * asked for. The arcs of a state form one contiguous run, so its slots must be reserved before the
 * next phone is inserted. Two record tables tie states to context nodes and are dropped once
 * everything is expanded. HMMs, contexts and scale must be set before the first walk.
 */
#include "networks/nphonestatenetwork.h"

#include <cmath>
#include <vector>

#include "base/nerror.h"
#include "models/nfpscale.h"

namespace {

// A log probability times the scale, rounded to nearest with ties to even. Probability zero,
// and whatever lies below log-zero, is log-zero rather than whatever the conversion of an
// infinite product would give.
int Fixed(float const& scaled) {
    // Written as a negated comparison so that a NaN, which compares false with everything, also
    // becomes log-zero and never reaches the conversion.
    if (!(scaled > static_cast<float>(LOG_ZERO)))
        return LOG_ZERO;
    return static_cast<int>(lrintf(scaled));
}

}  // namespace

NPhoneStateNetwork::NPhoneStateNetwork(NPhoneHMMArray const* hmms, NContextNetwork const* contexts)
    : NPhoneStateNetwork(0u, 0u, hmms, contexts) {}

NPhoneStateNetwork::NPhoneStateNetwork(unsigned int const& numNodes, unsigned int const& numArcs,
                                       NPhoneHMMArray const* hmms, NContextNetwork const* contexts)
    : NStateNetwork(numNodes, numArcs),
      m_pHmms(hmms),
      m_pContexts(contexts),
      m_bFullyExpanded(false),
      m_bExpansionStarted(false),
      m_bStateResultsOn(false),
      m_bPhoneResultsOn(false),
      m_bWordResultsOn(false),
      m_bPronResultsOn(false),
      m_bLMScoresOn(false) {}

void NPhoneStateNetwork::setHMMArray(NPhoneHMMArray const* hmms) {
    if (m_pHmms != nullptr)
        Error::chuck("NPhoneStateNetwork::setHMMArray() - hmm array already set");
    m_pHmms = hmms;
}

void NPhoneStateNetwork::setContextNetwork(NContextNetwork const* contexts) {
    // Until expansion starts the contexts may be replaced. Afterwards the state records hold node
    // numbers of the current context network, which would mean nothing in another.
    if (m_bExpansionStarted)
        Error::chuck(
            "NPhoneStateNetwork::setContextNetwork() - context network already set and expansion started");
    m_pContexts = contexts;
}

void NPhoneStateNetwork::setStateResults(bool const& on) {
    m_bStateResultsOn = on;
    NStateNetwork::setStateResults(on);
}

void NPhoneStateNetwork::reset() {
    NStateNetwork::reset();
    freeReferences();
    m_bExpansionStarted = false;
    m_bFullyExpanded = false;
}

void NPhoneStateNetwork::freeReferences() {
    m_phoneNodeRefs.resize(0, 0);
    m_firstNodeRefs.resize(0, 0);
}

NArcRange NPhoneStateNetwork::startArcs() const {
    if (!m_bExpansionStarted)
        const_cast<NPhoneStateNetwork*>(this)->expandStart();
    return NStateNetwork::outArcs(m_nStartNode);
}

NArcRange NPhoneStateNetwork::outArcs(unsigned int const& n) const {
    // Tested first because full expansion frees the records that the code below reads.
    if (!m_bFullyExpanded) {
        NPhoneStateNetwork* self = const_cast<NPhoneStateNetwork*>(this);
        // The start and end nodes are only known once the start is made.
        if (!m_bExpansionStarted)
            self->expandStart();
        // The start and end nodes and the inner states of a chain are marked as expanded when
        // made, so only the last state of a phone gets to expandExits.
        if (!m_phoneNodeRefs[n].exitsExpanded)
            self->expandExits(n);
    }
    return NStateNetwork::outArcs(n);
}

void NPhoneStateNetwork::expandFully() {
    if (m_bFullyExpanded)
        return;
    fullTraverse();
    // The records serve the walk alone and can go once it is over; the flag set next keeps outArcs
    // from looking at them.
    freeReferences();
    m_bFullyExpanded = true;
}

// Copies the word texts into this network so that results no longer need the context network for
// them. It expands fully first, since later phones would add further word ids, and gives up the
// ids at the end because the strings take over their indexes.
void NPhoneStateNetwork::embedResults() {
    expandFully();
    NArray<NString> texts(m_wordIds.size());
    for (unsigned int i = 0; i < m_wordIds.size(); ++i)
        // A result without a word (a phone's or a state's) reads as the empty text, "no word".
        if (m_wordIds[i] != kNone)
            texts[i] = m_pContexts->wordResultString(m_wordIds[i]);
    m_resultStrings.build(texts);
    m_wordIds.resize(0, 0);
}

void NPhoneStateNetwork::readFromFile(NFile& file, unsigned int const& numGmms, unsigned int const& numWords,
                                      unsigned int const& numPhones) {
    NStateNetwork::readFromFile(file, numGmms, numWords, numPhones);
    freeReferences();
    // A network from a file is complete, so both flags go up to keep walks from trying to expand
    // it.
    m_bFullyExpanded = true;
    m_bExpansionStarted = true;
}

// Score of staying in a state with self-loop probability p. With a scale of 100, p = 0.5 gives ln
// 0.5 * 100 = -69.3, rounded to -69; p = 0 gives log-zero.
int NPhoneStateNetwork::loopScore(float const& p) const {
    const float logP = logf(p);
    return Fixed(logP * scale());
}

int NPhoneStateNetwork::leaveScore(float const& p) const {
    // Subtracted in double, because in float a very small p would vanish in 1 - p. With a scale of
    // 100, p = 0.9 gives about -230.
    const float logLeave = static_cast<float>(std::log(1.0 - static_cast<double>(p)));
    return Fixed(logLeave * scale());
}

NPhoneHMM const& NPhoneStateNetwork::hmmOf(unsigned int const& c) const {
    const unsigned int hmm = m_pContexts->node(c).content;
    if (hmm >= m_pHmms->size())
        Error::chuck("NPhoneStateNetwork::insertPhone() - context node %d names hmm %d of a set of %d",
                     static_cast<int>(c), static_cast<int>(hmm), static_cast<int>(m_pHmms->size()));
    return (*m_pHmms)[hmm];
}

// Writes an empty entry at index k in each enabled table. With state results on, the tables are
// indexed by state number, so states without a result need an entry too.
void NPhoneStateNetwork::clearResults(unsigned int const& k) {
    if (m_bPhoneResultsOn)
        m_phoneIds[k] = kNone;
    if (m_bWordResultsOn)
        m_wordIds[k] = kNone;
    if (m_bPronResultsOn)
        m_pronIds[k] = kNone;
}

// Appends the states of the HMM for context node c and returns the first one. The last state is
// left without arcs, so the caller must call reserveExits before anything else is appended.
unsigned int NPhoneStateNetwork::insertPhone(unsigned int const& c) {
    if (m_pHmms == nullptr)
        Error::chuck("NPhoneStateNetwork::insertPhone() - no HMM array set for network");
    NPhoneHMM const& hmm = hmmOf(c);
    if (hmm.size() == 0)
        Error::chuck("NPhoneStateNetwork::insertPhone() - cannot use zero-length HMMs");
    const unsigned int first = appendNode({hmm[0].mixture, kNone});
    for (unsigned int i = 1; i < hmm.size(); ++i) {
        const unsigned int last = first + i - 1;
        const float p = hmm[i - 1].selfLoopProb;
        // appendArc takes no source: the arc belongs to the newest node. Both arcs of a state are
        // therefore added before the next state, and the forward arc names a node that is appended
        // at the end of this pass.
        const unsigned int loop = appendArc(last, loopScore(p));
        const unsigned int forward = appendArc(last + 1, leaveScore(p));
        if (m_bLMScoresOn)
            m_lmScores[loop] = m_lmScores[forward] = 0;
        appendNode({hmm[i].mixture, kNone});
    }
    const unsigned int last = first + hmm.size() - 1;
    for (unsigned int k = first; k <= last; ++k) {
        // The inner states have their two arcs already; only the last one still has exits to be
        // made.
        m_phoneNodeRefs[k] = {c, k != last};
        if (m_bStateResultsOn) {
            m_nodes[k].content.resultId = k;
            if (k != last)
                clearResults(k);
        }
    }
    const unsigned int phone = m_bPhoneResultsOn ? m_pContexts->phoneResult(c) : kNone;
    const unsigned int word = m_bWordResultsOn ? m_pContexts->wordResult(c) : kNone;
    const unsigned int pron = m_bPronResultsOn ? m_pContexts->pronResult(c) : kNone;
    // Without phone or state results, a phone that ends no word gets no entry, and its last state
    // keeps kNone as its result.
    if (m_bPhoneResultsOn || word != kNone || pron != kNone || m_bStateResultsOn) {
        // The enabled tables grow together, so the new entry has one index in all of them.
        unsigned int size = 0;
        if (m_bPhoneResultsOn)
            m_phoneIds[size = m_phoneIds.size()] = phone;
        if (m_bWordResultsOn)
            m_wordIds[size = m_wordIds.size()] = word;
        if (m_bPronResultsOn)
            m_pronIds[size = m_pronIds.size()] = pron;
        // With state results on, this index equals the state number: if a first phone has states 2
        // to 4, entries 0 to 3 are already cleared and the new one is 4.
        if (m_bPhoneResultsOn || m_bWordResultsOn || m_bPronResultsOn)
            m_nodes[last].content.resultId = size;
    }
    return first;
}

void NPhoneStateNetwork::reserveExits(unsigned int const& c) {
    const unsigned int exits = m_pContexts->outArcs(c).size();
    // One slot per successor plus one for the self-loop; without successors, one to the end node
    // and the loop. Three successors thus take four slots.
    const unsigned int count = exits == 0 ? 2 : exits + 1;
    for (unsigned int k = 0; k < count; ++k)
        appendArc(kNone, 0);
}

// Writes the next reserved slot and moves on. Running past the end would overwrite the arcs of
// another state, so that is an error.
void NPhoneStateNetwork::fillArc(unsigned int& next, NArcRange const& run, unsigned int const& to,
                                 int const& score, int const& lmScore, char const* method) {
    if (next >= run.end)
        Error::chuck("NPhoneStateNetwork::%s() - internal error arcs not allocated properly", method);
    m_arcs[next] = {to, score};
    if (m_bLMScoresOn)
        m_lmScores[next] = lmScore;
    ++next;
}

void NPhoneStateNetwork::checkFilled(unsigned int const& next, NArcRange const& run) const {
    if (next != run.end)
        Error::chuck("NPhoneStateNetwork::expandStart() - internal error arcs overallocated");
}

void NPhoneStateNetwork::expandStart() {
    if (!scaleSet())
        Error::chuck("NPhoneStateNetwork::expandStart() - no fixed-point conversion set");
    m_bExpansionStarted = true;
    // Nodes 0 and 1 are the start and end nodes; they stand for no context node and have no exits
    // to expand.
    for (unsigned int n = 0; n < 2; ++n) {
        m_phoneNodeRefs[n] = {kNone, true};
        m_nodes[n].content.resultId = m_bStateResultsOn ? n : kNone;
        if (m_bStateResultsOn)
            clearResults(n);
    }
    if (m_pContexts == nullptr)
        Error::chuck("NPhoneStateNetwork::expandStart() - no phone network set");
    const NLinkedList<unsigned int> starts = m_pContexts->startNodes();
    // With nothing to start from, the start node leads straight to the end node at no cost.
    if (starts.size() == 0) {
        const unsigned int arc = appendArc(m_nEndNode, 0);
        if (m_bLMScoresOn)
            m_lmScores[arc] = 0;
        return;
    }
    // The slots for the start arcs are reserved together, before the first phone appends arcs of
    // its own that would split the run.
    for (unsigned int k = 0; k < starts.size(); ++k)
        appendArc(kNone, 0);
    const NArcRange run = NStateNetwork::outArcs(m_nStartNode);
    unsigned int next = run.first;
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext) {
        const unsigned int c = s->m_tValue;
        const unsigned int first = insertPhone(c);
        // Recorded so that a loop leading back to this phone later links to the same chain.
        m_firstNodeRefs[c] = {first, true};
        reserveExits(c);
        fillArc(next, run, first, 0, 0, "expandStart");
    }
    checkFilled(next, run);
}

void NPhoneStateNetwork::expandExits(unsigned int const& n) {
    if (m_pContexts == nullptr)
        Error::chuck("NPhoneStateNetwork::outArcs() - no phone network set");
    if (n >= numNodes())
        Error::chuck("NPhoneStateNetwork::outArcs() - node %d invalid (must be 0 - %d)", static_cast<int>(n),
                     static_cast<int>(numNodes()));
    m_phoneNodeRefs[n].exitsExpanded = true;
    const unsigned int c = m_phoneNodeRefs[n].contextNode;
    NPhoneHMM const& hmm = hmmOf(c);
    const float p = hmm[hmm.size() - 1].selfLoopProb;
    // Held as indexes, which stay valid while new phones make the arc store grow.
    const NArcRange run = NStateNetwork::outArcs(n);
    // Copied: making the successors' chains expands the context network, which moves its lists.
    std::vector<unsigned int> exits;
    NLinkedList<unsigned int> const& leaving = m_pContexts->outArcs(c);
    for (auto* e = leaving.firstElement(); e != nullptr; e = e->m_pNext)
        exits.push_back(e->m_tValue);
    unsigned int next = run.first;
    for (const unsigned int e : exits) {
        const unsigned int d = m_pContexts->arc(e).to;
        const int lm = m_pContexts->arc(e).content;
        // The first path to a context node makes its chain and reserves its exits; later paths
        // link to the same first state, which lets loops in the contexts end.
        if (!m_firstNodeRefs[d].created) {
            const unsigned int first = insertPhone(d);
            m_firstNodeRefs[d] = {first, true};
            reserveExits(d);
        }
        const unsigned int first = m_firstNodeRefs[d].firstState;
        if (first == n)
            // A one-state chain that follows itself: leaving and re-entering is staying.
            fillArc(next, run, n, loopScore(p), 0, "expandExits");
        else
            fillArc(next, run, first, leaveScore(p) + lm, lm, "expandExits");
    }
    // A phone without successors ends the utterance and leads to the end node, using the first of
    // its two reserved slots.
    if (exits.empty())
        fillArc(next, run, m_nEndNode, leaveScore(p), 0, "expandExits");
    // The self-loop takes the last slot. If the contexts now gave another number of exits than at
    // reservation, fillArc or checkFilled would throw.
    fillArc(next, run, n, loopScore(p), 0, "expandExits");
    checkFilled(next, run);
}
