/*
 * Turns a word network and a pronunciation dictionary into a network of phones, one chain of nodes
 * per pronunciation, while it is being walked. startNodes makes the chains of the first words;
 * outArcs on the last node of a chain makes those of the words that follow and links to them. A
 * record per word node keeps a word reached by several paths from being inserted twice, which also
 * lets loops end. inArcs and endNodes need the whole network and expand it first. The const walks
 * change the object through const_cast, so dictionary and word network must be set before the
 * first walk.
 */
#include "networks/nphonenetwork.h"

#include <vector>

#include "base/nerror.h"

NPhoneNetwork::NPhoneNetwork(NTokenMap const* phones, NPronDict const* dict, NWordNetwork const* words)
    : NSymbolNetwork(phones),
      m_pDict(dict),
      m_pWords(words),
      m_bFullyExpanded(false),
      m_bStartExpanded(false),
      m_bSinglePronOnly(false) {}

NPhoneNetwork::NPhoneNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs,
                             NTokenMap const* phones, NPronDict const* dict, NWordNetwork const* words)
    : NSymbolNetwork(maxNodes, maxArcs, phones),
      m_pDict(dict),
      m_pWords(words),
      m_wordRefs(maxNodes),
      m_bFullyExpanded(false),
      m_bStartExpanded(false),
      m_bSinglePronOnly(false) {}

void NPhoneNetwork::setDict(NPronDict const* dict) {
    if (m_pDict != nullptr)
        Error::chuck("NPhoneNetwork::setDict() - dictionary already set");
    m_pDict = dict;
}

void NPhoneNetwork::setWordNetwork(NWordNetwork const* words) {
    if (m_pWords != nullptr)
        Error::chuck("NPhoneNetwork::setWordNetwork() - word network already set");
    m_pWords = words;
}

// Drops the expansion but keeps the dictionary, the word network and the single-pronunciation
// setting, so the next walk builds the phones anew from the same sources.
void NPhoneNetwork::reset() {
    NSymbolNetwork::reset();
    m_wordRefs.resize(0, 0);
    m_firstRefs.resize(0);
    m_bStartExpanded = false;
    m_bFullyExpanded = false;
}

NLinkedList<unsigned int> NPhoneNetwork::startNodes() const {
    if (!m_bStartExpanded)
        const_cast<NPhoneNetwork*>(this)->expandStart();
    return NSymbolNetwork::startNodes();
}

NLinkedList<unsigned int> const& NPhoneNetwork::outArcs(unsigned int const& node) const {
    nodeCheck(node);
    // Copied because the caller's reference may point into node or arc storage, which the
    // expansion below can move.
    const unsigned int n = node;
    if (!m_bFullyExpanded && !m_wordRefs[n].exitsExpanded)
        const_cast<NPhoneNetwork*>(this)->expandExits(n);
    return NSymbolNetwork::outArcs(n);
}

NLinkedList<unsigned int> const& NPhoneNetwork::inArcs(unsigned int const& node) const {
    // A word not yet expanded could still add an arc into this node, so the list is complete only
    // after a full walk.
    expandFully();
    return NSymbolNetwork::inArcs(node);
}

NLinkedList<unsigned int> NPhoneNetwork::endNodes() const {
    expandFully();
    return NSymbolNetwork::endNodes();
}

void NPhoneNetwork::expandFully() const {
    if (m_bFullyExpanded)
        return;
    const_cast<NPhoneNetwork*>(this)->reserveFullExpansion();
    fullTraverse();
    // Set after the walk, not before: outArcs tests this flag and would stop expanding. If the
    // walk throws, the flag stays down.
    const_cast<NPhoneNetwork*>(this)->m_bFullyExpanded = true;
}

// Counted over every live word, reached or not, so the count is an upper bound: the arcs inside
// each pronunciation, and for each word arc one from every pronunciation's end to every
// pronunciation's start. Words that insertWord refuses count nothing; it refuses them when met.
void NPhoneNetwork::reserveFullExpansion() {
    if (m_pWords == nullptr || m_pDict == nullptr)
        return;
    std::vector<unsigned int> prons(m_pWords->numNodes(), 0);
    // Sixty-four bits, since the products of pronunciation counts below can pass the range of an
    // unsigned int.
    unsigned long long need = numArcs();
    for (unsigned int w = 0; w < m_pWords->numNodes(); ++w) {
        const unsigned int index = m_pWords->node(w).content;
        if (!m_pWords->node(w).ok || index >= m_pDict->size())
            continue;
        NLinkedList<NPron> const& list = (*m_pDict)[index].pron();
        const unsigned int count = m_bSinglePronOnly && list.size() > 1 ? 1 : list.size();
        unsigned int k = 0;
        // A chain of n phones has n - 1 inner arcs: "k a t" and "k a" give 2 + 1 = 3, and an arc
        // from that word to itself would add 2 * 2 = 4 more.
        for (auto* p = list.firstElement(); p != nullptr && k < count; p = p->m_pNext, ++k)
            need += p->m_tValue.numPhones() > 0 ? p->m_tValue.numPhones() - 1 : 0;
        prons[w] = k;
    }
    for (unsigned int a = 0; a < m_pWords->numArcs(); ++a) {
        auto const& arc = m_pWords->arc(a);
        if (arc.ok)
            need += static_cast<unsigned long long>(prons[arc.from]) * prons[arc.to];
    }
    // The bound leaves room for need + 1 to fit an unsigned int. Beyond it nothing is reserved and
    // the store grows during the walk.
    if (need < 0xFFFFFFFFull && m_arcs.capacity() <= need)
        m_arcs.resize(m_arcs.size(), static_cast<unsigned int>(need + 1));
}

unsigned int NPhoneNetwork::wordNode(unsigned int const& node) const {
    nodeCheck(node);
    return m_wordRefs[node].wordNode;
}

unsigned int NPhoneNetwork::pronNum(unsigned int const& node) const {
    nodeCheck(node);
    return m_wordRefs[node].pronNum;
}

// Looks the node up among the first nodes recorded for its word. With "k a t" at nodes 0 to 2 and
// "k a" at 3 and 4, nodes 0 and 3 qualify. A node that belongs to no word gives false.
bool NPhoneNetwork::initialPhone(unsigned int const& node) const {
    nodeCheck(node);
    const unsigned int word = m_wordRefs[node].wordNode;
    if (word == kNone || word >= m_firstRefs.size())
        return false;
    NLinkedList<unsigned int> const& first = m_firstRefs[word].firstNodes;
    for (auto* p = first.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue == node)
            return true;
    return false;
}

unsigned int NPhoneNetwork::wordResult(unsigned int const& node) const {
    nodeCheck(node);
    return m_wordResults[node];
}

unsigned int NPhoneNetwork::pronResult(unsigned int const& node) const {
    nodeCheck(node);
    return m_pronResults[node];
}

NString const& NPhoneNetwork::wordResultString(unsigned int const& result) const {
    if (m_pWords == nullptr)
        Error::chuck("NPhoneNetwork::wordResultString() - no word network set for phone network");
    return m_pWords->resultString(result);
}

// A pronunciation without phones would leave the word without a node for its neighbours to
// link to, and a word without pronunciations would cut every path through it; both are
// refused by name rather than dropped.
NLinkedList<unsigned int> NPhoneNetwork::insertWord(unsigned int const& wordNode, int const& score) {
    if (m_pDict == nullptr)
        Error::chuck("NPhoneNetwork::insertWord() - no dictionary set for network");
    const unsigned int w = wordNode;
    const int content = score;
    const unsigned int index = m_pWords->node(w).content;
    if (index >= m_pDict->size())
        Error::chuck(
            "NPhoneNetwork::insertWord() - word network node %d holds %d, which is no word of the "
            "dictionary",
            static_cast<int>(w), static_cast<int>(index));
    NWord const& word = (*m_pDict)[index];
    if (word.pron().size() == 0)
        Error::chuck("NPhoneNetwork::insertWord() - word %s has no pronunciation", word.orth().pointer());
    // With single pronunciations on, the later ones are neither checked nor inserted, so an empty
    // second pronunciation does not refuse the word.
    const unsigned int count = m_bSinglePronOnly ? 1 : word.pron().size();
    // Checked for every pronunciation to be used before the first node is made, so a refused word
    // leaves no partial chains behind.
    for (unsigned int k = 0; k < count; ++k)
        if (word.pron()[k].numPhones() == 0)
            Error::chuck("NPhoneNetwork::insertWord() - pronunciation %d of word %s has no phones",
                         static_cast<int>(k + 1), word.orth().pointer());
    NLinkedList<unsigned int> first;
    unsigned short k = 1;
    // k counts from 1, and this number is what pronNum and pronResult report.
    for (auto* p = word.pron().firstElement(); p != nullptr && k <= count; p = p->m_pNext, ++k) {
        const unsigned int begin = insertSequence(p->m_tValue, content);
        first.append(begin);
        // insertSequence appends its nodes at the end, so the new chain runs from begin to the
        // last node of the network.
        for (unsigned int n = begin; n < numNodes(); ++n) {
            NWordNodeRef& ref = m_wordRefs[n];
            ref.wordNode = w;
            ref.pronNum = k;
            ref.exitsExpanded = false;
            // Only the last phone carries the results and has exits still to be made; the inner
            // phones already have their one arc to the next phone. For "k a t" at nodes 0 to 2,
            // node 2 gets the word result and nodes 0 and 1 get kNone.
            const bool last = n + 1 == numNodes();
            m_wordResults[n] = last ? m_pWords->result(w) : kNone;
            m_pronResults[n] = last ? k : kNone;
            if (!last)
                ref.exitsExpanded = true;
        }
    }
    return first;
}

NLinkedList<unsigned int> const& NPhoneNetwork::firstNodes(unsigned int wordNode) {
    NFirstNodeRef& ref = m_firstRefs[wordNode];
    if (!ref.inserted) {
        NLinkedList<unsigned int> first = insertWord(wordNode, 0);
        NFirstNodeRef& filled = m_firstRefs[wordNode];
        filled.firstNodes = first;
        // Marked after insertWord has returned, so a word that it refuses by throwing is not
        // recorded as present.
        filled.inserted = true;
    }
    return m_firstRefs[wordNode].firstNodes;
}

void NPhoneNetwork::expandStart() {
    // Raised before the words go in; after a refusal, reset lowers it so that the start can be
    // made again.
    m_bStartExpanded = true;
    if (m_pWords == nullptr)
        Error::chuck("NPhoneNetwork::startNodes() - no word network set for phone network");
    const NLinkedList<unsigned int> starts = m_pWords->startNodes();
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
        firstNodes(s->m_tValue);
}

// Links the last phone of a pronunciation to the first phone of every pronunciation of each
// following word. The word arc's score goes unchanged onto each of these arcs. If the successors
// are one word with one pronunciation and one with two, the node gets three arcs. Other
// pronunciations of the same word later link to the same chains.
void NPhoneNetwork::expandExits(unsigned int const& node) {
    if (m_pWords == nullptr)
        Error::chuck("NPhoneNetwork::outArcs() - no word network set for phone network");
    const unsigned int n = node;
    m_wordRefs[n].exitsExpanded = true;
    const unsigned int w = m_wordRefs[n].wordNode;
    if (w == kNone)
        return;
    struct Exit {
        unsigned int to;
        int score;
    };
    std::vector<Exit> exits;
    NLinkedList<unsigned int> const& leaving = m_pWords->outArcs(w);
    for (auto* p = leaving.firstElement(); p != nullptr; p = p->m_pNext)
        exits.push_back({m_pWords->arc(p->m_tValue).to, m_pWords->arc(p->m_tValue).content});
    for (Exit const& exit : exits) {
        // Held by reference: only firstNodes may move the word records, and it is done by now.
        NLinkedList<unsigned int> const& first = firstNodes(exit.to);
        for (auto* f = first.firstElement(); f != nullptr; f = f->m_pNext)
            addArc(n, f->m_tValue, exit.score);
    }
}
