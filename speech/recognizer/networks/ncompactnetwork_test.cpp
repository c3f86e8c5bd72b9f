// The compact network: its empty form, the arc runs of the layout, reversal, the full walk and
// the printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/nstring_std.h"
#include "networks/ncompactnetwork.h"
#include "networks/nstatenetnode.h"

namespace {

using CCompact = NCompactNetwork<NStateNetNode, int>;
using ArcTuple = std::tuple<unsigned int, unsigned int, int>;

// A network given as its nodes' arc lists, laid out by the builder's rules: every node's arcs
// before the next node.
class CLaidOut : public CCompact {
public:
    // Nodes 0 and 1 and the sentinel exist once the base is built, so the loop adds nodes only
    // from index 2 on. Each appended node gets its own index as gmm, which makes it recognisable.
    CLaidOut(unsigned int const& nodes, std::vector<ArcTuple> const& arcs) {
        for (unsigned int n = 0; n < nodes; ++n) {
            // The slot at numNodes() is the sentinel, so appendNode is right for the first index
            // past the existing nodes. For nodes 0 and 1 it is enough to start the next slot where
            // this one starts, which leaves an empty run.
            if (n >= numNodes())
                appendNode({n, NStateNetNode::kNoResult});
            else
                m_nodes[n + 1].firstArc = m_nodes[n].firstArc;
            // The whole list is scanned for each node, so a test may list arcs in any order of
            // source. Arcs of one source keep their listed order inside the run.
            for (ArcTuple const& a : arcs)
                if (std::get<0>(a) == n)
                    appendArc(std::get<1>(a), std::get<2>(a));
        }
    }
    // Sets the first-arc indices of the node slots directly, sentinel included.
    void setFirstArcs(std::vector<unsigned int> const& firstArcs) {
        // The last entry becomes the sentinel, so {0, 2, 2, 5} describes three nodes and five
        // arcs. No arcs are stored, so after this call only the run bounds are meaningful.
        m_nodes.resize(static_cast<unsigned int>(firstArcs.size()));
        for (unsigned int n = 0; n < firstArcs.size(); ++n)
            m_nodes[n].firstArc = firstArcs[n];
    }
};

// Counts the nodes whose arcs a walk asks for.
class CCounting : public CLaidOut {
public:
    using CLaidOut::CLaidOut;
    // fullTraverse calls outArcs virtually, so every request it makes is recorded here. startArcs
    // and numOutArcs read the node array directly and leave no record.
    NArcRange outArcs(unsigned int const& n) const override {
        asked.push_back(n);
        return CLaidOut::outArcs(n);
    }
    // Mutable because the const outArcs appends to it; it keeps the order and the repeats of the
    // requests.
    mutable std::vector<unsigned int> asked;
};

// Gathers (from, to, content) without the arc index, so networks compare equal whatever the order
// of arcs within a run. A multiset keeps identical parallel arcs apart, where a set would hide a
// lost one.
std::multiset<ArcTuple> ArcSet(CCompact const& network) {
    std::multiset<ArcTuple> arcs;
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        const NArcRange range = network.outArcs(n);
        for (unsigned int a = range.first; a < range.end; ++a)
            arcs.insert(ArcTuple{n, network.arc(a).to, network.arc(a).content});
    }
    return arcs;
}

std::string Printed(CCompact const& network) {
    std::ostringstream text;
    text << network;
    return text.str();
}

}  // namespace

TEST(NCompactNetworkTest, AFreshNetworkHoldsTheEndAndStartNodesOnly) {
    // The counts passed to the second network only reserve capacity; they must not show up as
    // nodes or arcs.
    for (CCompact const& network : {CCompact(), CCompact(100, 1000)}) {
        EXPECT_EQ(network.numNodes(), 2u);
        EXPECT_EQ(network.numArcs(), 0u);
        EXPECT_EQ(network.startNode(), 1u);
        EXPECT_EQ(network.endNode(), 0u);
        EXPECT_EQ(network.numOutArcs(0), 0u);
        EXPECT_EQ(network.numOutArcs(1), 0u);
        EXPECT_EQ(network.startArcs().first, 0u);
        EXPECT_EQ(network.startArcs().end, 0u);
        // Three slots are checked although there are two nodes: the third is the sentinel, whose
        // firstArc of 0 is what makes numArcs() zero.
        for (unsigned int n = 0; n < 3; ++n) {
            EXPECT_EQ(network.node(n).firstArc, 0u);
            EXPECT_EQ(network.node(n).content.gmm, 0u);
            EXPECT_EQ(network.node(n).content.resultId, 0xFFFFFFFFu);
        }
    }
}

TEST(NCompactNetworkTest, TheArcRunOfANodeEndsWhereTheNextBegins) {
    CLaidOut network(0, {});
    network.setFirstArcs({0, 2, 2, 5});
    // Node 1 has the empty run 2 to 2, and the run of node 2 is closed by the sentinel.
    const struct { unsigned int node, first, end; } cases[] = {{0, 0, 2}, {1, 2, 2}, {2, 2, 5}};
    for (auto const& c : cases) {
        EXPECT_EQ(network.outArcs(c.node).first, c.first) << c.node;
        EXPECT_EQ(network.outArcs(c.node).end, c.end) << c.node;
        EXPECT_EQ(network.numOutArcs(c.node), c.end - c.first) << c.node;
    }
    EXPECT_EQ(network.numNodes(), 3u);
    EXPECT_EQ(network.numArcs(), 5u);
    // The start node is node 1, so startArcs returns its empty run, positioned at 2 and not at 0.
    EXPECT_EQ(network.startArcs().first, 2u);
    EXPECT_EQ(network.startArcs().end, 2u);
}

TEST(NCompactNetworkTest, AppendingTurnsTheSentinelIntoANodeAndArcsGoToTheLastNode) {
    CCompact network;
    // The target node 2 does not exist yet; appendArc stores the number unchecked, so arcs may
    // point forward. The arc itself belongs to node 1, the last node at this moment.
    network.appendArc(2, -7);
    // The new node takes the sentinel's index 2, and its run begins at 1, the number of arcs
    // appended so far.
    EXPECT_EQ(network.appendNode({5, 9}), 2u);
    network.appendArc(0, -1);
    network.appendArc(2, -2);
    EXPECT_EQ(network.numNodes(), 3u);
    EXPECT_EQ(network.numArcs(), 3u);
    EXPECT_EQ(network.numOutArcs(1), 1u);
    EXPECT_EQ(network.outArcs(2).first, 1u);
    EXPECT_EQ(network.outArcs(2).end, 3u);
    EXPECT_EQ(network.node(2).content, (NStateNetNode{5, 9}));
    // Slot 3 is the new sentinel, and its firstArc equals the three arcs.
    EXPECT_EQ(network.node(3).firstArc, 3u);
}

TEST(NCompactNetworkTest, ReversalTurnsEveryArcAroundOnce) {
    const struct {
        char const* name;
        unsigned int nodes;
        std::vector<ArcTuple> arcs;
    } cases[] = {
        {"no arcs", 3, {}},
        {"chain", 4, {{1, 2, -1}, {2, 3, -2}, {3, 0, -3}}},
        {"self-loop", 3, {{1, 2, -1}, {2, 2, -5}, {2, 0, -2}}},
        {"branches and parallel arcs",
         5,
         {{1, 3, -1}, {1, 2, -2}, {2, 4, -3}, {3, 4, -4}, {3, 4, -9}, {4, 0, 0}}},
        {"loop back", 4, {{1, 2, -1}, {2, 3, -2}, {3, 2, -3}, {3, 0, -4}}},
    };
    for (auto const& c : cases) {
        CLaidOut network(c.nodes, c.arcs);
        std::multiset<ArcTuple> turned;
        std::vector<unsigned int> entering(network.numNodes(), 0);
        // The expectation is collected before reversing: each arc with its ends swapped, and for
        // each node the number of arcs entering it, which must become the number leaving it.
        for (ArcTuple const& a : ArcSet(network)) {
            turned.insert(ArcTuple{std::get<1>(a), std::get<0>(a), std::get<2>(a)});
            ++entering[std::get<1>(a)];
        }
        network.reverse();
        EXPECT_EQ(ArcSet(network), turned) << c.name;
        EXPECT_EQ(network.startNode(), 0u) << c.name;
        EXPECT_EQ(network.endNode(), 1u) << c.name;
        EXPECT_EQ(network.numArcs(), c.arcs.size()) << c.name;
        for (unsigned int n = 0; n < network.numNodes(); ++n)
            EXPECT_EQ(network.numOutArcs(n), entering[n]) << c.name << " node " << n;
        // A second reversal restores the same arcs but not their order. Each reversal sorts a run
        // by the former source, so in the branches case node 1, listed with arcs to 3 and then 2,
        // comes back with 2 before 3.
        network.reverse();
        EXPECT_EQ(ArcSet(network), ArcSet(CLaidOut(c.nodes, c.arcs))) << c.name;
        EXPECT_EQ(network.startNode(), 1u) << c.name;
        for (unsigned int n = 0; n < network.numNodes(); ++n) {
            const NArcRange range = network.outArcs(n);
            // Writing a + 1 < range.end avoids subtracting from an unsigned end, which would wrap
            // for an empty run at 0.
            for (unsigned int a = range.first; a + 1 < range.end; ++a)
                EXPECT_LE(network.arc(a).to, network.arc(a + 1).to) << c.name << " node " << n;
        }
    }
}

TEST(NCompactNetworkTest, ReversedArcsAreOrderedByTheirFormerSource) {
    // Node 3 is entered from nodes 1 and 2, so its reversed run must lead to 1 and then 2.
    CLaidOut network(4, {{1, 3, -1}, {2, 3, -2}, {3, 0, 0}, {1, 2, -4}});
    network.reverse();
    const NArcRange range = network.outArcs(3);
    ASSERT_EQ(range.end - range.first, 2u);
    EXPECT_EQ(network.arc(range.first).to, 1u);
    EXPECT_EQ(network.arc(range.first + 1).to, 2u);
    // After reversal the start node is node 0, which one arc entered before, the one from node 3.
    EXPECT_EQ(network.startArcs().end - network.startArcs().first, 1u);
}

TEST(NCompactNetworkTest, TheFullWalkAsksForEveryReachableNodeOnly) {
    // Node 1 is in none of the expected sets, because the walk begins with the targets of the
    // start arcs and never asks for the start node itself. The end node 0 is asked for like any
    // other.
    const struct {
        char const* name;
        unsigned int nodes;
        std::vector<ArcTuple> arcs;
        std::set<unsigned int> asked;
    } cases[] = {
        {"start without arcs", 4, {{2, 3, 0}}, {}},
        {"chain", 4, {{1, 2, 0}, {2, 3, 0}, {3, 0, 0}}, {0, 2, 3}},
        {"unreachable node", 5, {{1, 2, 0}, {2, 0, 0}, {4, 2, 0}}, {0, 2}},
        {"loop", 4, {{1, 2, 0}, {2, 3, 0}, {3, 2, 0}, {3, 0, 0}}, {0, 2, 3}},
    };
    for (auto const& c : cases) {
        CCounting network(c.nodes, c.arcs);
        network.asked.clear();
        network.fullTraverse();
        // The set drops repeats, which do occur: in the loop case node 2 is queued by the start
        // arc without being marked, and the arc from 3 queues it once more. That makes four
        // requests for three nodes, just within the bound below.
        EXPECT_EQ(std::set<unsigned int>(network.asked.begin(), network.asked.end()), c.asked) << c.name;
        // Each node once, except one first reached through a start arc and again through another.
        EXPECT_LE(network.asked.size(), c.asked.size() + network.numOutArcs(1)) << c.name;
    }
}

TEST(NCompactNetworkTest, ThePrinterListsTheStatesThenEveryArcRun) {
    CCompact network;
    network.appendArc(2, -10);
    network.appendNode({7, 0xFFFFFFFFu});
    network.appendArc(2, -3);
    network.appendArc(3, -4);
    network.appendNode({8, 4});
    network.appendArc(0, 0);
    // Arcs are printed run by run, so the source comes from the run and not from the arc. Nodes 0
    // and 1 print as <NULL> whatever they contain, and the result 0xFFFFFFFF appears as the
    // unsigned number 4294967295.
    EXPECT_EQ(Printed(network),
              "start NCompactNetwork:\n"
              "nodes (4):\n"
              "0: <NULL>\n"
              "1: <NULL>\n"
              "2: { gmm: 7, resultId: 4294967295 }\n"
              "3: { gmm: 8, resultId: 4 }\n"
              "arcs (4):\n"
              "0: From 1 to 2 : -10\n"
              "1: From 2 to 2 : -3\n"
              "2: From 2 to 3 : -4\n"
              "3: From 3 to 0 : 0\n"
              "end NCompactNetwork:\n");
    // Node contents can also be streamed into an NString, and the text must match the one the
    // network printer writes.
    NString text("node ");
    text << network.node(3).content;
    EXPECT_EQ(ToStdString(text), "node { gmm: 8, resultId: 4 }");
}

TEST(NCompactNetworkTest, ThePrinterOfAnEmptyNetworkShowsTheTwoNullNodes) {
    EXPECT_EQ(Printed(CCompact()),
              "start NCompactNetwork:\nnodes (2):\n0: <NULL>\n1: <NULL>\narcs (0):\nend NCompactNetwork:\n");
}
