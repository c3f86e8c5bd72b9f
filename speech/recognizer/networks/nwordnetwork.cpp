/*
 * Maps word labels to dictionary indices, from a string network or from the node lines of a
 * word-grammar file, and reports a recognition result per node. Both string-network paths reset
 * the network, choose where results come from and then run convert() with their own label lookup.
 * The flag m_bResultsFromDict decides how result() and resultString() read a number: as a
 * dictionary index, or as a node number into the stored texts. A result should therefore be passed
 * back to the network that gave it, before that network is rebuilt.
 */
#include "networks/nwordnetwork.h"

#include <ostream>

#include "base/nerror.h"
#include "networks/nnetwork_fields.h"
#include "networks/nnetwork_listing.h"

NWordNetwork::NWordNetwork(NPronDict const* dict) : m_pDict(dict), m_bResultsFromDict(true) {}

NWordNetwork::NWordNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs)
    : NFLogProbNetwork<unsigned int>(maxNodes, maxArcs), m_pDict(nullptr), m_bResultsFromDict(true) {}

NWordNetwork::NWordNetwork(NStringNetwork const& net, NPronDict const* dict) : NWordNetwork(dict) {
    *this = net;
}

void NWordNetwork::setDict(NPronDict const* dict) {
    // Nodes store bare indices of this dictionary, so another one would silently change which
    // words they mean.
    if (m_pDict != nullptr)
        Error::chuck("NWordNetwork::setDict() - dictionary already set");
    m_pDict = dict;
}

unsigned int NWordNetwork::parseLineForNode(NString const& line) const {
    NLinkedList<NString> fields = NetworkLineFields(line);
    if (fields.size() == 0)
        Error::chuck("NLinkedList::NIterator::operator++ Attempted to access non-existent list element\n");
    NString word;
    // The loop starts at the second field, the first being the node's own number. Each later field
    // must be a W= field, and when there are several the last one wins.
    for (auto* p = fields.firstElement()->m_pNext; p != nullptr; p = p->m_pNext) {
        if (p->m_tValue.head(2) != NString("W="))
            Error::chuck("NWordNetwork::parseLineForNode() - unknown field");
        word = p->m_tValue.tail(2);
    }
    // With a dictionary the field is always taken as a word, even if it looks like a number;
    // without one it must be a decimal index, which is returned with no range check.
    if (m_pDict != nullptr) {
        const unsigned int index = (*m_pDict)(word);
        if (index == NPronDict::kNone)
            Error::chuck("NWordNetwork::parseLineForNode() - could not find \"%s\" in dictionary",
                         word.pointer());
        return index;
    }
    if (!word.checkUint(10))
        Error::chuck("NWordNetwork::parseLineForNode() - no dictionary set, and \"%s\" is not index",
                     word.pointer());
    return word.touint(10);
}

template <class Word>
void NWordNetwork::convert(NStringNetwork const& net, char const* method, Word word) {
    setScale(net.scale());
    // The lookups passed in by both callers dereference m_pDict, so this check has to stay ahead
    // of the node loop. The method name only serves the message.
    if (m_pDict == nullptr)
        Error::chuck("NWordNetwork::%s() - cannot convert from orthography network with no dictionary set",
                     method);
    // The arc store is sized once for the live arcs instead of doubling its way up to them.
    unsigned int liveArcs = 0;
    for (unsigned int a = 0; a < net.numArcs(); ++a)
        liveArcs += net.arc(a).ok ? 1 : 0;
    if (m_arcs.capacity() < liveArcs)
        m_arcs.resize(m_arcs.size(), liveArcs);
    for (unsigned int k = 0; k < net.numNodes(); ++k) {
        if (!net.node(k).ok) {
            // Adding and at once deleting a node uses up the number, so that the arcs' end points,
            // copied unchanged below, still meet the right nodes.
            deleteNode(addNode(0));
            continue;
        }
        addNode(word(k, net.node(k).content));
    }
    // Dead arcs are left out instead of keeping a slot, so arc numbers, unlike node numbers, may
    // differ from the source's.
    for (unsigned int a = 0; a < net.numArcs(); ++a)
        if (net.arc(a).ok)
            addArc(net.arc(a).from, net.arc(a).to, net.arc(a).content);
}

NWordNetwork& NWordNetwork::operator=(NStringNetwork const& net) {
    reset();
    // Texts left from an earlier setResultsNetwork() are ignored from here on, because both result
    // methods test this flag first.
    m_bResultsFromDict = true;
    convert(net, "operator=", [this](unsigned int, NString const& label) {
        const unsigned int index = (*m_pDict)(label);
        if (index == NPronDict::kNone)
            Error::chuck("NWordNetwork::operator=() - failed dictionary lookup for \"%s\"", label.pointer());
        return index;
    });
    return *this;
}

void NWordNetwork::setResultsNetwork(NStringNetwork const& net, NString const& resultsPrefix,
                                     bool const& separateNodes) {
    if (separateNodes)
        Error::chuck("NWordNetwork::setResultsNetwork() - separate results nodes not supported yet");
    reset();
    m_bResultsFromDict = false;
    // Shrinking to nothing first drops the texts of an earlier network; the array then has one
    // entry per source slot, dead ones included, so that k indexes it directly.
    m_resultTexts.resize(0);
    m_resultTexts.resize(net.numNodes());
    const NString prefix = resultsPrefix;
    convert(net, "setResultsNetwork", [this, &prefix](unsigned int k, NString const& label) {
        if (label.length() == 0)
            Error::chuck("NWordNetwork::setResultsNetwork() - empty node %d in input network",
                         static_cast<int>(k));
        // The label is split at the prefix. With prefix "//", "sil//A B//C" gives at = 3, the word
        // "sil" and the text "A B//C". With an empty prefix the whole label is the word and no
        // text is stored.
        const unsigned int at = prefix.length() == 0 ? kNone : label.contains(prefix);
        const NString word = at == kNone ? label : label.head(at);
        if (word.length() == 0)
            Error::chuck("NWordNetwork::setResultsNetwork() - No word specified on node %d",
                         static_cast<int>(k));
        const unsigned int index = (*m_pDict)(word);
        if (index == NPronDict::kNone)
            Error::chuck("NWordNetwork::setResultsNetwork() - failed dictionary lookup for \"%s\"",
                         word.pointer());
        // Nothing is stored when the label ends with the prefix, so "stop//" is treated like a
        // plain "stop": result() gives kNone for both.
        if (at != kNone && at + prefix.length() < label.length())
            m_resultTexts[k] = label.tail(at + prefix.length());
        return index;
    });
}

unsigned int NWordNetwork::result(unsigned int const& node) const {
    if (m_bResultsFromDict)
        return this->node(node).content;
    // In this mode a result is the node's own number, so two nodes with the same word can still
    // have different texts.
    return m_resultTexts[node].length() > 0 ? node : kNone;
}

NString const& NWordNetwork::resultString(unsigned int const& result) const {
    if (m_bResultsFromDict)
        return m_pDict != nullptr ? (*m_pDict)[result].orth() : m_emptyResult;
    // The size check also catches kNone, the result of a node without text, and turns it into the
    // empty string.
    return result < m_resultTexts.size() ? m_resultTexts[result] : m_emptyResult;
}

std::ostream& operator<<(std::ostream& os, NWordNetwork const& network) {
    os << "start NWordNetwork:\n";
    NWordNetwork& editable = const_cast<NWordNetwork&>(network);
    os << editable.header();
    os << "nodes (" << network.numNodes() << "):\n";
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        if (!network.node(n).ok)
            continue;
        os << n << ": ";
        if (network.dictP() == nullptr) {
            os << network.node(n).content << '\n';
            continue;
        }
        NString const& orth = (*network.dictP())[network.node(n).content].orth();
        NString const& text = network.resultString(network.result(n));
        os << orth;
        // The text is shown only where it differs from the word. In results mode a node without
        // text therefore prints empty brackets, as in "home ()".
        if (text != orth)
            os << " (" << text << ")";
        os << '\n';
    }
    ListArcs(os, network);
    os << "end NWordNetwork:\n";
    return os;
}
