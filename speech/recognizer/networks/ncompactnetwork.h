#pragma once
// NCompactNetwork<N, A>: the array-packed graph the time-synchronous search runs on. Every node
// owns one contiguous run of the arc array, so a node's arcs are found with two reads: the run
// of node n is [nodes[n].firstArc, nodes[n + 1].firstArc). The node array always ends in a
// sentinel whose firstArc is the number of arcs; nodes 0 and 1 are the non-emitting end and
// start nodes of a network built from scratch. Arcs can only be appended to the last node.
#include <ostream>

#include "base/nautoarray.h"
#include "base/nlinkedlist.h"

// The arcs first <= a < end of one node.
struct NArcRange {
    unsigned int first;
    unsigned int end;
};

template <class N, class A>
class NCompactNetwork {
public:
    struct Node {
        unsigned int firstArc = 0;
        N content = N();
    };
    struct Arc {
        unsigned int to = 0;
        A content = A();
    };

    NCompactNetwork() : NCompactNetwork(0u, 0u) {}
    // Reserves room for the given counts; the network is the empty one of resetPaths.
    NCompactNetwork(unsigned int const& numNodes, unsigned int const& numArcs);
    NCompactNetwork(NCompactNetwork const&) = default;
    NCompactNetwork& operator=(NCompactNetwork const&) = default;
    virtual ~NCompactNetwork() {}

    virtual void reset() { resetPaths(); }
    // Fresh storage holding the end node 0, the start node 1 and the sentinel, and no arcs.
    virtual void resetPaths();
    virtual NArcRange outArcs(unsigned int const& n) const {
        return {m_nodes[n].firstArc, m_nodes[n + 1].firstArc};
    }
    virtual unsigned int numOutArcs(unsigned int const& n) const {
        return m_nodes[n + 1].firstArc - m_nodes[n].firstArc;
    }
    // The start node's run read from the node store; a network that expands on demand replaces it.
    virtual NArcRange startArcs() const {
        return {m_nodes[m_nStartNode].firstArc, m_nodes[m_nStartNode + 1].firstArc};
    }

    // Visits every node reachable from the start arcs through outArcs, so that a network that
    // expands on demand is expanded completely; changes nothing itself.
    void fullTraverse() const;
    // Turns every arc around and swaps the start and end nodes.
    void reverse();

    unsigned int numNodes() const { return m_nodes.size() - 1; }
    unsigned int numArcs() const { return m_nodes[m_nodes.size() - 1].firstArc; }
    unsigned int startNode() const { return m_nStartNode; }
    unsigned int endNode() const { return m_nEndNode; }
    Node const& node(unsigned int const& n) const { return m_nodes[n]; }
    Arc const& arc(unsigned int const& a) const { return m_arcs[a]; }
    N& nodeContent(unsigned int const& n) { return m_nodes[n].content; }
    Arc& arc(unsigned int const& a) { return m_arcs[a]; }

    // Turns the sentinel into a node with this content; returns its index.
    unsigned int appendNode(N const& content);
    // Appends an arc to the last node; returns its index.
    unsigned int appendArc(unsigned int const& to, A const& content);

protected:
    // Fills position[a] with the index arc a takes once the arcs are reversed; the answer holds at
    // i the end of node i's reversed run. Arcs are grouped by destination, then by source.
    NArray<unsigned int> reversalOrder(NArray<unsigned int>& position) const;

    NAutoArray<Node> m_nodes;
    NAutoArray<Arc> m_arcs;
    unsigned int m_nStartNode;
    unsigned int m_nEndNode;
};

template <class N, class A>
NCompactNetwork<N, A>::NCompactNetwork(unsigned int const& numNodes, unsigned int const& numArcs)
    : m_nStartNode(1), m_nEndNode(0) {
    resetPaths();
    if (m_nodes.capacity() <= numNodes)
        m_nodes.resize(m_nodes.size(), static_cast<unsigned int>((numNodes + 1) * 2.0));
    if (m_arcs.capacity() <= numArcs)
        m_arcs.resize(m_arcs.size(), static_cast<unsigned int>((numArcs + 1) * 2.0));
}

template <class N, class A>
void NCompactNetwork<N, A>::resetPaths() {
    m_nodes.resize(0, 16);
    m_arcs.resize(0, 16);
    m_nStartNode = 1;
    m_nEndNode = 0;
    for (unsigned int n = 0; n < 3; ++n)
        m_nodes[n] = Node();
}

template <class N, class A>
unsigned int NCompactNetwork<N, A>::appendNode(N const& content) {
    const unsigned int n = numNodes();
    m_nodes[n].content = content;
    m_nodes[n + 1].firstArc = m_nodes[n].firstArc;
    return n;
}

template <class N, class A>
unsigned int NCompactNetwork<N, A>::appendArc(unsigned int const& to, A const& content) {
    Node& sentinel = m_nodes[numNodes()];
    const unsigned int a = sentinel.firstArc;
    m_arcs[a] = {to, content};
    sentinel.firstArc = a + 1;
    return a;
}

template <class N, class A>
void NCompactNetwork<N, A>::fullTraverse() const {
    // 2 = not yet queued, 0 = taken; grows when an expansion adds nodes.
    NAutoArray<unsigned char> status;
    for (unsigned int n = 0; n < numNodes(); ++n)
        status[n] = 2;
    NLinkedList<unsigned int> work;
    const NArcRange starts = startArcs();
    for (unsigned int a = starts.first; a < starts.end; ++a)
        work.append(m_arcs[a].to);
    while (work.size() > 0) {
        const unsigned int n = work.head();
        work.removeHead();
        const NArcRange range = outArcs(n);
        for (unsigned int a = range.first; a < range.end; ++a) {
            const unsigned int d = m_arcs[a].to;
            if (d >= status.size()) {
                for (unsigned int i = status.size(); i <= d; ++i)
                    status[i] = 2;
            }
            if (status[d] == 2) {
                status[d] = 0;
                work.prepend(d);
            }
        }
    }
}

template <class N, class A>
NArray<unsigned int> NCompactNetwork<N, A>::reversalOrder(NArray<unsigned int>& position) const {
    const unsigned int size = m_nodes.size();
    NArray<unsigned int> count(size);
    for (unsigned int n = 0; n + 1 < size; ++n) {
        const NArcRange range = outArcs(n);
        for (unsigned int a = range.first; a < range.end; ++a)
            count[m_arcs[a].to + 1] += 1;
    }
    for (unsigned int i = 1; i < size; ++i)
        count[i] += count[i - 1];
    position.resize(numArcs());
    for (unsigned int n = 0; n + 1 < size; ++n) {
        const NArcRange range = outArcs(n);
        for (unsigned int a = range.first; a < range.end; ++a)
            position[a] = count[m_arcs[a].to]++;
    }
    return count;
}

template <class N, class A>
void NCompactNetwork<N, A>::reverse() {
    NArray<unsigned int> position;
    const NArray<unsigned int> ends = reversalOrder(position);
    NAutoArray<Arc> reversed;
    reversed.resize(numArcs(), 16);
    for (unsigned int n = 0; n < numNodes(); ++n) {
        const NArcRange range = outArcs(n);
        for (unsigned int a = range.first; a < range.end; ++a)
            reversed[position[a]] = {n, m_arcs[a].content};
    }
    m_nodes[0].firstArc = 0;
    for (unsigned int i = 1; i < numNodes(); ++i)
        m_nodes[i].firstArc = ends[i - 1];
    m_arcs = reversed;
    const unsigned int start = m_nStartNode;
    m_nStartNode = m_nEndNode;
    m_nEndNode = start;
}

template <class N, class A>
std::ostream& operator<<(std::ostream& os, NCompactNetwork<N, A> const& network) {
    os << "start NCompactNetwork:" << std::endl;
    os << "nodes (" << network.numNodes() << "):" << std::endl;
    os << "0: <NULL>" << std::endl << "1: <NULL>" << std::endl;
    for (unsigned int i = 2; i < network.numNodes(); ++i)
        os << i << ": " << network.node(i).content << std::endl;
    os << "arcs (" << network.numArcs() << "):" << std::endl;
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        const NArcRange range = network.outArcs(n);
        for (unsigned int a = range.first; a < range.end; ++a)
            os << a << ": From " << n << " to " << network.arc(a).to << " : " << network.arc(a).content
               << std::endl;
    }
    return os << "end NCompactNetwork:" << std::endl;
}
