#include "networks/ncontextnetwork.h"

#include <vector>

#include "base/nerror.h"

namespace {

bool Contains(NLinkedList<unsigned int> const& list, unsigned int const& value) {
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue == value)
            return true;
    return false;
}

// A copy of a list that a later expansion may move.
std::vector<unsigned int> Copy(NLinkedList<unsigned int> const& list) {
    std::vector<unsigned int> values;
    values.reserve(list.size());
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        values.push_back(p->m_tValue);
    return values;
}

}  // namespace

NContextNetwork::NContextNetwork(NContextRules const* rules, NSymbolNetwork const* phones)
    : m_pRules(rules), m_pPhones(phones), m_bFullyExpanded(false), m_bStartExpanded(false) {}

NContextNetwork::NContextNetwork(unsigned int const& numNodes, unsigned int const& numArcs,
                                 NContextRules const* rules, NSymbolNetwork const* phones)
    : NFLogProbNetwork<unsigned int>(numNodes, numArcs),
      m_pRules(rules),
      m_pPhones(phones),
      m_bFullyExpanded(false),
      m_bStartExpanded(false) {}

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
    const unsigned int n = node;
    if (!m_bFullyExpanded && !m_phoneNodeRefs[n].exitsExpanded)
        const_cast<NContextNetwork*>(this)->expandExits(n);
    return NFLogProbNetwork<unsigned int>::outArcs(n);
}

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
    const_cast<NContextNetwork*>(this)->m_bFullyExpanded = true;
}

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

unsigned int NContextNetwork::contextNode(unsigned int const& phoneNode, unsigned int const& hmm,
                                          bool& made) {
    const int found = contextExists(hmm, phoneNode);
    made = found < 0;
    if (!made)
        return static_cast<unsigned int>(found);
    const unsigned int c = addNode(hmm);
    m_phoneNodeRefs[c].phoneNode = phoneNode;
    m_contextNodeRefs[phoneNode].contextNodes.append(c);
    return c;
}

void NContextNetwork::addPending(unsigned int const& node, unsigned int const& phoneArc) {
    NLinkedList<unsigned int>& pending = m_phoneNodeRefs[node].pendingArcs;
    if (!Contains(pending, phoneArc))
        pending.append(phoneArc);
}

void NContextNetwork::expandStart() {
    checkSources("expandStart");
    m_bStartExpanded = true;
    const std::vector<unsigned int> starts = Copy(m_pPhones->startNodes());
    bool made = false;
    for (const unsigned int p : starts) {
        const unsigned short phone = phoneOf(p);
        const std::vector<unsigned int> leaving = Copy(m_pPhones->outArcs(p));
        if (leaving.empty())
            contextNode(p, m_pRules->hmmIndex(NContextRules::kNoContext, phone, NContextRules::kNoContext),
                        made);
        for (const unsigned int a : leaving) {
            const unsigned short right = phoneOf(m_pPhones->arc(a).to);
            addPending(contextNode(p, m_pRules->hmmIndex(NContextRules::kNoContext, phone, right), made), a);
        }
    }
}

void NContextNetwork::expandExits(unsigned int const& node) {
    checkSources("expandExits");
    const unsigned int c = node;
    m_phoneNodeRefs[c].exitsExpanded = true;
    const unsigned short left = phoneOf(m_phoneNodeRefs[c].phoneNode);
    const std::vector<unsigned int> pending = Copy(m_phoneNodeRefs[c].pendingArcs);
    bool made = false;
    for (const unsigned int a : pending) {
        const unsigned int q = m_pPhones->arc(a).to;
        const int score = m_pPhones->arc(a).content;
        const unsigned short phone = phoneOf(q);
        const std::vector<unsigned int> leaving = Copy(m_pPhones->outArcs(q));
        // The first phone arc that joins two context nodes gives their arc its score.
        auto join = [&](unsigned int const& d) {
            if (made || arcBetween(c, d) == kNone)
                addArc(c, d, score);
        };
        if (leaving.empty())
            join(contextNode(q, m_pRules->hmmIndex(left, phone, NContextRules::kNoContext), made));
        for (const unsigned int b : leaving) {
            const unsigned short right = phoneOf(m_pPhones->arc(b).to);
            const unsigned int d = contextNode(q, m_pRules->hmmIndex(left, phone, right), made);
            join(d);
            addPending(d, b);
        }
    }
    m_phoneNodeRefs[c].pendingArcs.reset();
}
