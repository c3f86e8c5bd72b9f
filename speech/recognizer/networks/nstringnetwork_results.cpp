// NStringNetwork: moving result tokens along the arcs onto the word nodes, and folding result
// nodes into their neighbours.
#include <algorithm>
#include <deque>
#include <vector>

#include "networks/nstringnetwork.h"

namespace {

// The largest unsigned value, passed to split so that no content has too many fields for the
// limit.
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;
using Tokens = std::vector<std::vector<NString>>;

// State of a node in the queue of getLongestSuffices. A node can be in the queue twice, and kTaken
// makes the second copy be passed over. A taken node becomes kQueued again when it receives more
// tokens.
enum NodeStatus { kNotQueued, kQueued, kTaken };

bool Holds(std::vector<unsigned int> const& list, unsigned int node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

void Drop(std::vector<unsigned int>& list, unsigned int node) {
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

// One group: the nodes that lead into the same successors as the node it starts from.
class CSuffixGroup {
public:
    // The tokens are held by reference, so each build sees the moves made since the one before.
    // The flag arrays are sized once, so the network must not gain nodes while this object is in
    // use.
    CSuffixGroup(NStringNetwork const& network, Tokens const& tokens)
        : m_network(network),
          m_tokens(tokens),
          m_member(network.numNodes()),
          m_successor(network.numNodes()) {}

    // False when a member ends with another token than `start` does.
    bool build(unsigned int start);
    // The nodes that must all give up the shared tokens. This list and the two below are
    // overwritten by the next build, so the caller has to finish with them first.
    std::vector<unsigned int> const& group() const { return m_group; }
    // The start node and the members found before any node without tokens was replaced by its
    // predecessors.
    std::vector<unsigned int> const& initial() const { return m_initial; }
    // The nodes that receive the tokens taken from the group.
    std::vector<unsigned int> const& successors() const { return m_successors; }

private:
    bool expand(bool initialMembers);
    bool join(unsigned int node, bool initialMembers);
    bool takeResultFree();

    NStringNetwork const& m_network;
    Tokens const& m_tokens;
    // Flags by node number, kept in step with m_group and m_successors so that membership is
    // tested without searching the lists.
    std::vector<char> m_member;
    std::vector<char> m_successor;
    unsigned int m_start = 0;
    // m_pending holds members without tokens that still have to be replaced; m_visited remembers
    // each one that was ever pending, so that coming back to it can be noticed.
    std::vector<unsigned int> m_group, m_initial, m_successors, m_pending, m_visited;
    std::deque<unsigned int> m_expansion;
};

// The start node must have at least one token, because join compares with its last one. Take A and
// B that both lead to C: starting from A, C becomes a successor and B joins through C's entering
// arcs. If B also leads to D, D becomes a successor too, and its other predecessors join in turn.
bool CSuffixGroup::build(unsigned int start) {
    std::fill(m_member.begin(), m_member.end(), 0);
    std::fill(m_successor.begin(), m_successor.end(), 0);
    m_start = start;
    m_group.assign(1, start);
    m_initial.assign(1, start);
    m_expansion.assign(1, start);
    m_member[start] = 1;
    m_successors.clear();
    m_pending.clear();
    m_visited.clear();
    return expand(true) && takeResultFree();
}

bool CSuffixGroup::join(unsigned int z, bool initialMembers) {
    // Only the last token is compared, which is enough to give up early; getLongestSuffices works
    // out how many tokens are really shared. A node without tokens is let in for now and left to
    // takeResultFree.
    if (!m_tokens[z].empty() && m_tokens[z].back() != m_tokens[m_start].back())
        return false;
    m_member[z] = 1;
    m_group.push_back(z);
    if (initialMembers)
        m_initial.push_back(z);
    m_expansion.push_back(z);
    if (m_tokens[z].empty() && !Holds(m_pending, z)) {
        // A node that was already replaced by its predecessors and now joins again lies on a cycle
        // without tokens, and replacing it once more would not end.
        if (!initialMembers && Holds(m_visited, z))
            Error::chuck("resultless loop? - %d already visited. thisNode=%d", static_cast<int>(z),
                         static_cast<int>(m_start));
        m_pending.push_back(z);
        m_visited.push_back(z);
    }
    return true;
}

// Goes from each member forward to its successors and from those back to all their predecessors,
// until nothing new turns up. Afterwards each successor has all its predecessors in the group, so
// tokens put on a successor are taken off every path into it.
bool CSuffixGroup::expand(bool initialMembers) {
    while (!m_expansion.empty()) {
        const unsigned int x = m_expansion.front();
        m_expansion.pop_front();
        for (auto* p = m_network.outArcs(x).firstElement(); p != nullptr; p = p->m_pNext) {
            const unsigned int y = m_network.arc(p->m_tValue).to;
            if (!m_successor[y]) {
                m_successor[y] = 1;
                m_successors.push_back(y);
            }
            for (auto* q = m_network.inArcs(y).firstElement(); q != nullptr; q = q->m_pNext) {
                const unsigned int z = m_network.arc(q->m_tValue).from;
                if (!m_member[z] && !join(z, initialMembers))
                    return false;
            }
        }
    }
    return true;
}

// A member without tokens passes the tokens through to its successors when its own
// predecessors agree, so it is replaced by them; one that starts the network ends the suffix.
bool CSuffixGroup::takeResultFree() {
    while (!m_pending.empty()) {
        const unsigned int z = m_pending.front();
        m_pending.erase(m_pending.begin());
        // Such a node stays in the group with no tokens. The comparison in getLongestSuffices then
        // finds no shared suffix and nothing moves, as a path starting here would otherwise gain
        // tokens it never had.
        if (m_network.inArcs(z).size() == 0)
            continue;
        // If the node is already a successor, expand has brought in all its predecessors and only
        // its removal below remains.
        if (!m_successor[z]) {
            for (auto* p = m_network.inArcs(z).firstElement(); p != nullptr; p = p->m_pNext) {
                const unsigned int source = m_network.arc(p->m_tValue).from;
                // The predecessors of a node that is not a successor cannot be members, since
                // expand records every node that a member leads to. A hit here means that the
                // lists no longer agree.
                if (m_member[source])
                    Error::chuck("empty prednode propagated to existing prednode");
                // These predecessors are taken without comparing their last token. That is left to
                // the comparison over the whole group in getLongestSuffices.
                m_member[source] = 1;
                m_group.push_back(source);
                m_expansion.push_back(source);
                if (m_tokens[source].empty() && !Holds(m_pending, source)) {
                    m_pending.push_back(source);
                    m_visited.push_back(source);
                }
            }
            if (!expand(false))
                return false;
            // The predecessors just added lead to this node, so expand must have marked it as a
            // successor.
            if (!m_successor[z])
                Error::chuck("expected empty pred node cancellation");
        }
        // The node would receive the tokens and give them up again, so it is struck from both
        // sides. Say W holds t and leads to Y, and X holds t and reaches Y through the empty node
        // E: the group becomes W and X, the only successor is Y, and t moves to Y past E.
        m_member[z] = 0;
        m_successor[z] = 0;
        Drop(m_group, z);
        Drop(m_successors, z);
    }
    return true;
}

}  // namespace

void NStringNetwork::separateNodeContent(NArray<NArray<NString>>& tokens, bool const& byCharacter,
                                         NString const& separator, bool const& reversed) const {
    // Shrinking to nothing first drops what the caller's array held. Deleted nodes and nodes
    // without content then keep an empty list, and index k still means node k.
    tokens.resize(0);
    tokens.resize(numNodes());
    for (unsigned int k = 0; k < numNodes(); ++k) {
        if (!node(k).ok || node(k).content.length() == 0)
            continue;
        NString const& content = node(k).content;
        NArray<NString>& entry = tokens[k];
        if (byCharacter) {
            entry.resize(content.length());
            // The separator plays no part in this form. "abc" gives a, b, c, or c, b, a when
            // reversed.
            for (unsigned int c = 0; c < content.length(); ++c)
                entry[c] = NString(&content.pointer()[reversed ? content.length() - 1 - c : c], 1);
        } else if (separator.length() == 0) {
            // Without a separator the whole content is one token, so it can only move as a whole.
            entry.resize(1);
            entry[0] = content;
        } else {
            NArray<NString> fields;
            content.split(fields, separator, kNoLimit);
            entry.resize(fields.size());
            for (unsigned int f = 0; f < fields.size(); ++f)
                entry[f] = fields[reversed ? fields.size() - 1 - f : f];
        }
    }
}

// Undoes separateNodeContent when given the same reversed flag: the list is read from its far end,
// so the text comes out in its normal order. The joiner stands only between tokens, and an empty
// list gives an empty text.
void NStringNetwork::coaleseNodeContent(NArray<NString>& results, NArray<NArray<NString>> const& tokens,
                                        bool const& reversed, NString const& joiner) const {
    results.resize(0);
    results.resize(tokens.size());
    for (unsigned int k = 0; k < tokens.size(); ++k) {
        NArray<NString> const& entry = tokens[k];
        NString text;
        for (unsigned int e = 0; e < entry.size(); ++e) {
            if (e > 0)
                text += joiner;
            text += entry[reversed ? entry.size() - 1 - e : e];
        }
        results[k] = text;
    }
}

void NStringNetwork::getLongestSuffices(NArray<NString>& results, bool const& byCharacter,
                                        NString const& separator, bool const& reversed,
                                        NString const& joiner) const {
    // The tokens are copied into vectors, which can be cut at the end and extended at the front,
    // and are copied back for joining at the end.
    NArray<NArray<NString>> lists;
    separateNodeContent(lists, byCharacter, separator, reversed);
    Tokens tokens(lists.size());
    for (unsigned int k = 0; k < lists.size(); ++k)
        for (unsigned int e = 0; e < lists[k].size(); ++e)
            tokens[k].push_back(lists[k][e]);

    const NLinkedList<unsigned int> starts = startNodes();
    std::vector<char> reached(numNodes(), 0);
    std::vector<unsigned int> walk;
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext) {
        // Nodes are marked when they are put on the walk, not when they are taken off, so each is
        // put there once and the walk also ends on networks with cycles.
        reached[s->m_tValue] = 1;
        walk.push_back(s->m_tValue);
    }
    while (!walk.empty()) {
        const unsigned int n = walk.back();
        walk.pop_back();
        for (auto* p = outArcs(n).firstElement(); p != nullptr; p = p->m_pNext)
            if (!reached[arc(p->m_tValue).to]) {
                reached[arc(p->m_tValue).to] = 1;
                walk.push_back(arc(p->m_tValue).to);
            }
    }
    for (unsigned int k = 0; k < numNodes(); ++k)
        if (node(k).ok && !tokens[k].empty() && !reached[k])
            Error::chuck(
                "NStringNetwork::getLongestSuffices() - node %d carries results but no start node "
                "reaches it",
                static_cast<int>(k));

    std::vector<NodeStatus> status(numNodes(), kNotQueued);
    std::deque<unsigned int> queue;
    // Start nodes go in ahead of the others so that tokens set out from the beginning of the
    // network. The loop below queues them a second time, and that copy is skipped once they are
    // taken.
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
        queue.push_back(s->m_tValue);
    for (unsigned int k = 0; k < numNodes(); ++k)
        if (node(k).ok) {
            queue.push_back(k);
            status[k] = kQueued;
        }
    CSuffixGroup group(*this, tokens);
    while (!queue.empty()) {
        const unsigned int n = queue.front();
        queue.pop_front();
        if (status[n] == kTaken)
            continue;
        status[n] = kTaken;
        // The order of the tests matters: build needs a node with tokens. A node without leaving
        // arcs has nowhere to pass its tokens and keeps them.
        if (tokens[n].empty() || outArcs(n).size() == 0 || !group.build(n))
            continue;
        std::vector<unsigned int> const& members = group.group();
        std::vector<NString> suffix;
        // Compares the k-th token from the end over all members and stops at the first difference
        // or when a member runs out. With "x y" on A and "z y" on B, both leading to C with "w",
        // only y is shared; the result is "x", "z" and "y w".
        for (size_t k = 0;; ++k) {
            std::vector<NString> const& own = tokens[members[0]];
            if (own.size() <= k)
                break;
            NString const& token = own[own.size() - 1 - k];
            bool shared = true;
            for (size_t m = 1; m < members.size() && shared; ++m) {
                std::vector<NString> const& other = tokens[members[m]];
                shared = other.size() > k && other[other.size() - 1 - k] == token;
            }
            if (!shared)
                break;
            suffix.push_back(token);
        }
        if (suffix.empty())
            continue;
        for (unsigned int m : members)
            tokens[m].resize(tokens[m].size() - suffix.size());
        // The suffix was collected from its last token backwards, so it is inserted in reverse to
        // restore the order: b c was gathered as c, b and goes in as b, c.
        for (unsigned int y : group.successors())
            tokens[y].insert(tokens[y].begin(), suffix.rbegin(), suffix.rend());
        // Starting again from one of these would look at the same group, whose shared tokens have
        // just gone. This must come before the loop below, which may queue a member again if it is
        // also a successor; the other way round that member would be skipped.
        for (unsigned int m : group.initial())
            status[m] = kTaken;
        for (unsigned int y : group.successors())
            if (status[y] != kQueued) {
                // A successor with new tokens goes to the front, so that they are carried on as
                // far as possible before other nodes are looked at.
                queue.push_front(y);
                status[y] = kQueued;
            }
    }

    for (unsigned int k = 0; k < lists.size(); ++k) {
        lists[k].resize(static_cast<unsigned int>(tokens[k].size()));
        for (unsigned int e = 0; e < lists[k].size(); ++e)
            lists[k][e] = tokens[k][e];
    }
    coaleseNodeContent(results, lists, reversed, joiner);
}

void NStringNetwork::pushbackResults(NString const& resultsPrefix, bool const& byCharacter,
                                     NString const& separator, NString const& joiner, bool const& forward) {
    // Copied because the argument may refer to a content of this very network, which the last loop
    // rewrites.
    const NString prefix = resultsPrefix;
    auto find = [&prefix](NString const& content) {
        // With an empty prefix no content counts as having results, so no tokens arise and every
        // node keeps its content.
        return prefix.length() == 0 ? kNone : content.contains(prefix);
    };
    NStringNetwork copy(*this);
    for (unsigned int k = 0; k < copy.numNodes(); ++k) {
        if (!copy.node(k).ok)
            continue;
        const unsigned int at = find(copy.node(k).content);
        // The copy keeps only the results, so that words take no part in the comparison. With the
        // prefix "#", "call#7" becomes "7" and "call" becomes empty.
        copy.nodeContent(k) = at == kNone ? NString() : copy.node(k).content.tail(at + prefix.length());
    }
    // Moving results towards the start is the same task on the reversed network with each token
    // list reversed, where a shared beginning becomes a shared end. Only the copy is turned round;
    // its node numbers still match, so results[k] belongs to node k here.
    if (!forward)
        copy.reverse();
    NArray<NString> results;
    copy.getLongestSuffices(results, byCharacter, separator, !forward, joiner);
    for (unsigned int k = 0; k < numNodes(); ++k) {
        if (!node(k).ok)
            continue;
        NString const& content = node(k).content;
        const unsigned int at = find(content);
        // With the prefix "#", "home" that receives 7 becomes "home#7", "call#7" left without
        // results becomes "call", and "call#7" that now has "7 8" becomes "call#7 8". The prefix
        // is thus present just when there are results.
        if (at == kNone) {
            if (results[k].length() > 0)
                nodeContent(k) = content + prefix + results[k];
        } else if (results[k].length() == 0) {
            nodeContent(k) = content.head(at);
        } else {
            nodeContent(k) = content.head(at + prefix.length()) + results[k];
        }
    }
}

// An empty prefix marks no result node, as it marks no results in pushbackResults: otherwise
// every word would be folded into its neighbours.
void NStringNetwork::expandContentNulls(NString const& resultsPrefix, bool const& keepEnds) {
    const NString prefix = resultsPrefix;
    if (prefix.length() == 0)
        return;
    // The node count is read anew on each turn, because folding a node can add copies of its
    // neighbours to the network.
    for (unsigned int i = 0; i < numNodes(); ++i) {
        if (!node(i).ok || !node(i).content.startswith(prefix))
            continue;
        const unsigned int entering = inArcs(i).size();
        const unsigned int leaving = outArcs(i).size();
        // With keepEnds, a result node at the start or end of the network stays as it is.
        if (keepEnds && (entering == 0 || leaving == 0))
            continue;
        if (entering == 0 && leaving == 0)
            Error::chuck("NStringNetwork::expandContentNulls() - isolated null resultnode");
        // Folds towards the side with fewer arcs, which means fewer neighbours to change: with
        // three entering and two leaving it goes forwards, with equal numbers backwards. A side
        // without arcs is never chosen, as the isolated node was refused above.
        const bool forwards = entering == 0 || (leaving > 0 && leaving < entering);
        // With an arc to itself the node would be its own neighbour and its results would be
        // folded into the node about to be removed.
        if (arcBetween(i, i) != kNone)
            Error::chuck("NStringNetwork::expandContentNulls() - nullnode in tight loop");
        const NString results = node(i).content;
        // The arcs and their indices are copied because the loop adds and deletes arcs on the same
        // lists. Entry k of one belongs to entry k of the other, so both advance together.
        const std::vector<Arc> arcs = arcsOf(forwards ? outArcs(i) : inArcs(i));
        const NLinkedList<unsigned int> indices(forwards ? outArcs(i) : inArcs(i));
        unsigned int k = 0;
        for (auto* p = indices.firstElement(); p != nullptr; p = p->m_pNext, ++k) {
            Arc const& a = arcs[k];
            unsigned int neighbour = forwards ? a.to : a.from;
            // True when the neighbour also lies on paths that avoid node i. Those paths must not
            // gain the results, so a copy of the neighbour is made for node i and only the copy is
            // changed.
            const bool shared = forwards ? inArcs(neighbour).size() > 1 : outArcs(neighbour).size() > 1;
            if (shared) {
                const unsigned int copy = splitNode(neighbour, forwards ? OUTPUTSIDE : INPUTSIDE);
                if (forwards)
                    addArc(i, copy, a.content);
                else
                    addArc(copy, i, a.content);
                // The new arc to or from the copy carries the same score, so the old one has to
                // go, or the path through the unchanged neighbour would remain without the
                // results.
                deleteArc(p->m_tValue);
                neighbour = copy;
            }
            const NString content = node(neighbour).content;
            const unsigned int at = content.contains(prefix);
            // The results keep the order of the path. With the prefix "#" and the result node
            // "#5", a following "call#7" becomes "call#5 7" and a preceding "call#7" becomes
            // "call#7 5"; a plain "call" becomes "call#5" either way. The stored results begin
            // with the prefix, so one of the two prefixes is cut out when both texts have it.
            if (forwards)
                nodeContent(neighbour) = at == kNone ? content + results
                                                     : content.head(at) + results + NString(" ") +
                                                           content.tail(at + prefix.length());
            else
                nodeContent(neighbour) =
                    at == kNone ? content + results : content + NString(" ") + results.tail(prefix.length());
        }
        // The node must be emptied first, since expandNulls is asked for nodes with exactly the
        // empty text. By now each neighbour on the chosen side holds the results, so nothing is
        // lost with it.
        nodeContent(i) = NString();
        expandNulls(NString(), EXACT, false, keepEnds);
    }
}
