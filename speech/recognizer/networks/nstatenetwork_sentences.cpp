/*
 * Lists word sequences breadth first, one word more per round. A level maps each sequence to the
 * set of states it can have reached; extend passes the words of the marked states in a set, and
 * closure then follows arcs through states without a word. A sequence is accepted when its set
 * holds the end node, so many paths with the same words cost one entry.
 */
#include "networks/nstatenetwork_sentences.h"

#include <map>
#include <set>

#include "base/nerror.h"
#include "base/nstring_std.h"

namespace {

using NodeSet = std::set<unsigned int>;

class CSentenceWalk {
public:
    // Words are looked up once per state here. The network is held by reference and must outlive
    // the walk.
    CSentenceWalk(NStateNetwork const& network, NPronDict const* dict)
        : m_network(network), m_words(network.numNodes()) {
        for (unsigned int n = 0; n < network.numNodes(); ++n)
            m_words[n] = ResultWord(network, dict, network.node(n).content.resultId);
    }

    // The states reached from `nodes` without passing a word.
    NodeSet closure(NodeSet nodes) const {
        std::vector<unsigned int> work(nodes.begin(), nodes.end());
        // A state with a word stays in the set but is not passed, since leaving it would add its
        // word. Only newly inserted states are queued, so loops end. The arcs of p stop where
        // those of p + 1 start, which for the last state reads the slot after it.
        while (!work.empty()) {
            const unsigned int p = work.back();
            work.pop_back();
            if (!m_words[p].empty())
                continue;
            for (unsigned int a = m_network.node(p).firstArc; a < m_network.node(p + 1).firstArc; ++a)
                if (nodes.insert(m_network.arc(a).to).second)
                    work.push_back(m_network.arc(a).to);
        }
        return nodes;
    }

    // Every sequence one word longer, with the states it reaches.
    std::map<std::string, NodeSet> extend(std::map<std::string, NodeSet> const& level) const {
        std::map<std::string, NodeSet> targets;
        for (auto const& entry : level)
            for (unsigned int p : entry.second) {
                if (m_words[p].empty())
                    continue;
                // States with the same word share one entry. The first word gets no blank in
                // front: "" and "go" give "go", then "go" and "left" give "go left".
                NodeSet& reached = targets[entry.first.empty() ? m_words[p] : entry.first + " " + m_words[p]];
                // An arc back to p stays in the state and so does not pass its word.
                for (unsigned int a = m_network.node(p).firstArc; a < m_network.node(p + 1).firstArc; ++a)
                    if (m_network.arc(a).to != p)
                        reached.insert(m_network.arc(a).to);
            }
        for (auto& entry : targets)
            entry.second = closure(entry.second);
        return targets;
    }

private:
    NStateNetwork const& m_network;
    std::vector<std::string> m_words;
};

}  // namespace

std::string ResultWord(NStateNetwork const& network, NPronDict const* dict, unsigned int const& marker) {
    if (marker == NStateNetwork::kNone)
        return std::string();
    if (dict == nullptr || network.numWordResults() == 0)
        return ToStdString(network.stringResult(marker));
    const unsigned int w = network.wordResult(marker);
    return w != NStateNetwork::kNone && w < dict->size() ? ToStdString(dict->itemName(w)) : std::string();
}

std::vector<std::string> AcceptedWordSequences(NStateNetwork const& network, NPronDict const* dict,
                                               unsigned int const& maxCount, unsigned int const& maxLevel) {
    std::vector<std::string> accepted;
    if (maxCount == 0 || network.numNodes() < 2)
        return accepted;
    const CSentenceWalk walk(network, dict);
    std::map<std::string, NodeSet> level{{"", walk.closure({network.startNode()})}};
    // The shortest accepted path passes every state at most once.
    for (unsigned int length = 0; length <= network.numNodes() && !level.empty(); ++length) {
        // The map iterates in byte order, which gives the order within one length.
        for (auto const& entry : level)
            if (entry.second.count(network.endNode()) != 0) {
                accepted.push_back(entry.first);
                if (accepted.size() == maxCount)
                    return accepted;
            }
        level = walk.extend(level);
        // The new level holds sequences of length + 1 words; the limit is checked before the next
        // round searches them.
        if (level.size() > maxLevel)
            Error::chuck("AcceptedWordSequences() - more than %u sequences of %u words to look through",
                         maxLevel, length + 1);
    }
    return accepted;
}
