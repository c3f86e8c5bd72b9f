/*
 * Puts the phones of a phone network into context step by step, as a walk asks for them.
 * startNodes and outArcs trigger expandStart and expandExits, which let rightContexts group the
 * leaving phone arcs by HMM and contextNode find or make the node for each group. The arcs stored
 * with a node steer its own later expansion. m_phoneNodeRefs is indexed by context node,
 * m_contextNodeRefs by phone node. Both sources must be attached before the first expansion; they
 * are held as plain pointers, are not deleted here and must outlive their use.
 */
#include "networks/ncontextnetwork.h"

#include <algorithm>
#include <vector>

#include "base/nerror.h"

namespace {

// A copy of a list that a later expansion may move.
std::vector<unsigned int> Copy(NLinkedList<unsigned int> const& list) {
    std::vector<unsigned int> values;
    values.reserve(list.size());
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        values.push_back(p->m_tValue);
    return values;
}

}  // namespace

// Either pointer may be null here and supplied later through its setter; checkSources stops an
// expansion until both are present.
NContextNetwork::NContextNetwork(NContextRules const* rules, NSymbolNetwork const* phones)
    : m_pRules(rules), m_pPhones(phones), m_bFullyExpanded(false), m_bStartExpanded(false) {}

NContextNetwork::NContextNetwork(unsigned int const& numNodes, unsigned int const& numArcs,
                                 NContextRules const* rules, NSymbolNetwork const* phones)
    : NFLogProbNetwork<unsigned int>(numNodes, numArcs),
      m_pRules(rules),
      m_pPhones(phones),
      m_bFullyExpanded(false),
      m_bStartExpanded(false) {}

// A phone network can be attached only once, since existing context nodes refer to its node and
// arc numbers. reset does not detach it.
void NContextNetwork::setPhoneNetwork(NSymbolNetwork const* phones) {
    if (m_pPhones != nullptr)
        Error::chuck("NContextNetwork::setPhoneNetwork() - phone network already set");
    m_pPhones = phones;
}

void NContextNetwork::setRules(NContextRules const* rules) {
    if (m_pRules != nullptr)
        Error::chuck("NContextNetwork::setRules() - context rules already set");
    m_pRules = rules;
}

// The reference arrays hold ids of the nodes the base class drops, so they are emptied with it.
// Clearing both flags lets the next walk build the contexts again.
void NContextNetwork::reset() {
    NFLogProbNetwork<unsigned int>::reset();
    m_phoneNodeRefs.resize(0, 0);
    m_contextNodeRefs.resize(0, 0);
    m_bFullyExpanded = false;
    m_bStartExpanded = false;
}

NLinkedList<unsigned int> NContextNetwork::startNodes() const {
    if (!m_bStartExpanded)
        const_cast<NContextNetwork*>(this)->expandStart();
    return NFLogProbNetwork<unsigned int>::startNodes();
}

NLinkedList<unsigned int> const& NContextNetwork::outArcs(unsigned int const& node) const {
    nodeCheck(node);
    // The argument may refer to an element of a list that the expansion changes, so the id is
    // copied first.
    const unsigned int n = node;
    if (!m_bFullyExpanded && !m_phoneNodeRefs[n].exitsExpanded)
        const_cast<NContextNetwork*>(this)->expandExits(n);
    return NFLogProbNetwork<unsigned int>::outArcs(n);
}

// An arc into this node may come from a node that is not expanded yet, so the answer is complete
// only after a full expansion.
NLinkedList<unsigned int> const& NContextNetwork::inArcs(unsigned int const& node) const {
    expandFully();
    return NFLogProbNetwork<unsigned int>::inArcs(node);
}

NLinkedList<unsigned int> NContextNetwork::endNodes() const {
    expandFully();
    return NFLogProbNetwork<unsigned int>::endNodes();
}

void NContextNetwork::expandFully() const {
    if (m_bFullyExpanded)
        return;
    fullTraverse();
    // Set only after the walk: once the flag is true outArcs no longer expands anything, so
    // setting it earlier would cut the walk short.
    const_cast<NContextNetwork*>(this)->m_bFullyExpanded = true;
}

// Several nodes of one phone node may carry the same HMM with different pending arcs; the one
// created first is returned. A phone node beyond the array has no contexts yet and gives -1.
int NContextNetwork::contextExists(unsigned int const& hmm, unsigned int const& phoneNode) const {
    if (phoneNode >= m_contextNodeRefs.size())
        return -1;
    NLinkedList<unsigned int> const& nodes = m_contextNodeRefs[phoneNode].contextNodes;
    for (auto* p = nodes.firstElement(); p != nullptr; p = p->m_pNext)
        if (node(p->m_tValue).content == hmm)
            return static_cast<int>(p->m_tValue);
    return -1;
}

unsigned int NContextNetwork::phoneNode(unsigned int const& node) const {
    nodeCheck(node);
    return m_phoneNodeRefs[node].phoneNode;
}

unsigned int NContextNetwork::phoneResult(unsigned int const& node) const {
    const unsigned int p = sourceNode(node, "phoneResult");
    return p == kNone ? kNone : m_pPhones->node(p).content;
}

unsigned int NContextNetwork::wordResult(unsigned int const& node) const {
    const unsigned int p = sourceNode(node, "wordResult");
    return p == kNone ? kNone : m_pPhones->wordResult(p);
}

unsigned int NContextNetwork::pronResult(unsigned int const& node) const {
    const unsigned int p = sourceNode(node, "pronResult");
    return p == kNone ? kNone : m_pPhones->pronResult(p);
}

NString const& NContextNetwork::wordResultString(unsigned int const& word) const {
    if (m_pPhones == nullptr)
        Error::chuck("NContextNetwork::wordResultString() - no phone network set");
    return m_pPhones->wordResultString(word);
}

// phoneNode checks the node id first, so a bad id is reported before a missing phone network. The
// method name goes into the error text.
unsigned int NContextNetwork::sourceNode(unsigned int const& node, char const* method) const {
    const unsigned int p = phoneNode(node);
    if (m_pPhones == nullptr)
        Error::chuck("NContextNetwork::%s() - no phone network set", method);
    return p;
}

void NContextNetwork::checkSources(char const* method) const {
    if (m_pPhones == nullptr)
        Error::chuck("NContextNetwork::%s() - no phone network set", method);
    if (m_pRules == nullptr)
        Error::chuck("NContextNetwork::%s() - no context rules set", method);
}

unsigned short NContextNetwork::phoneOf(unsigned int const& phoneNode) const {
    return m_pPhones->node(phoneNode).content;
}

// Groups the leaving arcs by the HMM they lead to. If arcs 4, 5, 6 give HMMs 10, 12, 10, the
// result is {10, {4, 6}} and {12, {5}}. The linear search keeps the order in which the HMMs first
// appear, and so the order in which nodes are created.
std::vector<NContextNetwork::NRightContext> NContextNetwork::rightContexts(
    unsigned short const& left, unsigned int const& phoneNode) const {
    const unsigned short phone = phoneOf(phoneNode);
    const std::vector<unsigned int> leaving = Copy(m_pPhones->outArcs(phoneNode));
    std::vector<NRightContext> contexts;
    // A phone node that nothing follows still needs one context, or it would get no context node
    // and paths could not end there.
    if (leaving.empty())
        contexts.push_back({m_pRules->hmmIndex(left, phone, NContextRules::kNoContext), {}});
    for (const unsigned int b : leaving) {
        const unsigned int hmm = m_pRules->hmmIndex(left, phone, phoneOf(m_pPhones->arc(b).to));
        auto same = contexts.begin();
        while (same != contexts.end() && same->hmm != hmm)
            ++same;
        if (same == contexts.end())
            contexts.push_back({hmm, {b}});
        else if (std::find(same->arcs.begin(), same->arcs.end(), b) == same->arcs.end())
            same->arcs.push_back(b);
    }
    return contexts;
}

// Two contexts share a node when they name one HMM and lead on through the same phone arcs.
// Sharing on the HMM alone would lose paths where the rules tie contexts of different left
// phones: the node made for the first left phone may be expanded before the second one asks it
// to lead on through other arcs as well.
unsigned int NContextNetwork::contextNode(unsigned int const& phoneNode, NRightContext const& context,
                                          bool& made) {
    // The arc lists are compared in order, which works because rightContexts fills them in the
    // order of the phone node's leaving arcs. The left phone is not compared: it affects only the
    // choice of HMM, while successors depend on this node's own phone and arcs.
    NLinkedList<unsigned int> const& nodes = m_contextNodeRefs[phoneNode].contextNodes;
    for (auto* p = nodes.firstElement(); p != nullptr; p = p->m_pNext)
        if (node(p->m_tValue).content == context.hmm &&
            Copy(m_phoneNodeRefs[p->m_tValue].pendingArcs) == context.arcs) {
            made = false;
            return p->m_tValue;
        }
    made = true;
    const unsigned int c = addNode(context.hmm);
    // The entry is taken after addNode and filled before the array can grow again, so the
    // reference stays valid.
    NPhoneNodeRef& ref = m_phoneNodeRefs[c];
    ref.phoneNode = phoneNode;
    for (const unsigned int b : context.arcs)
        ref.pendingArcs.append(b);
    m_contextNodeRefs[phoneNode].contextNodes.append(c);
    return c;
}

void NContextNetwork::expandStart() {
    checkSources("expandStart");
    // Set after checkSources, so an attempt that fails for want of a source can be repeated once
    // it is attached.
    m_bStartExpanded = true;
    bool made = false;
    for (const unsigned int p : Copy(m_pPhones->startNodes()))
        for (NRightContext const& context : rightContexts(NContextRules::kNoContext, p))
            contextNode(p, context, made);
}

void NContextNetwork::expandExits(unsigned int const& node) {
    checkSources("expandExits");
    const unsigned int c = node;
    m_phoneNodeRefs[c].exitsExpanded = true;
    // The phone of this node is the left context of all its successors.
    const unsigned short left = phoneOf(m_phoneNodeRefs[c].phoneNode);
    bool made = false;
    // Iterates over a copy because contextNode may grow m_phoneNodeRefs and move the list.
    for (const unsigned int a : Copy(m_phoneNodeRefs[c].pendingArcs)) {
        const unsigned int q = m_pPhones->arc(a).to;
        const int score = m_pPhones->arc(a).content;
        // One phone arc can become several context arcs: if q takes two HMMs depending on what
        // follows it, both nodes are joined to c with the same score.
        for (NRightContext const& context : rightContexts(left, q)) {
            const unsigned int d = contextNode(q, context, made);
            // The first phone arc that joins two context nodes gives their arc its score.
            if (made || arcBetween(c, d) == kNone)
                addArc(c, d, score);
        }
    }
}
