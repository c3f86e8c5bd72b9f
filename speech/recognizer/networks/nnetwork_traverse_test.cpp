/*
 * Tests the operations that extend or walk a whole network: inserting a chain, inserting deletion
 * nodes, and the full traversal. The insertion cases are tables that state the network before and
 * after as text, so node and arc numbers, and with them the order in which the code adds things,
 * are part of the expectation. The traversal is tested on a tree that makes its children when its
 * leaving arcs are asked for and counts those requests.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "networks/nnetwork.h"
#include "networks/nnetwork_test_util.h"

namespace {

using Net = NNetwork<unsigned int, int>;

NLinkedList<unsigned int> Contents(std::vector<unsigned int> const& values) {
    NLinkedList<unsigned int> list;
    for (unsigned int value : values)
        list.append(value);
    return list;
}

// An empty list returns 0, which is also the number of an existing node in the last case, so the
// result alone doesn't tell a caller whether anything was added.
TEST(NetworkInsertion, SequenceAddsAChainAndReturnsItsFirstNode) {
    const struct {
        const char* name;
        unsigned int nodesBefore;
        std::vector<unsigned int> contents;
        unsigned int first;
        const char* expected;
    } cases[] = {
        {"on an empty network", 0, {7, 8, 9}, 0, "nodes 0:7 1:8 2:9 arcs 0:0>1=4 1:1>2=4"},
        {"after five nodes", 5, {7, 8}, 5, "nodes 0:10 1:11 2:12 3:13 4:14 5:7 6:8 arcs 0:5>6=4"},
        {"one content, no arc", 1, {7}, 1, "nodes 0:10 1:7 arcs"},
        {"an empty list adds nothing", 2, {}, 0, "nodes 0:10 1:11 arcs"},
    };
    for (auto const& c : cases) {
        Net network;
        Build(network, c.nodesBefore, "");
        EXPECT_EQ(network.insertSequence(Contents(c.contents), 4), c.first) << c.name;
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
}

// Direct arcs stay beside the new ones: in the first case 0>1=1 remains and 0>3=5, 3>1=5 lead
// round it through deletion node 3. With atEnds the starts are handled before the ends, so the
// copy of end node 1 also gets an arc from start copy 3, seen as 8:3>5=1. With loops, each end
// gets two deletion nodes, and the second one carries the loop.
TEST(NetworkInsertion, DeletionsBetweenNodesAndAtTheEnds) {
    const struct {
        const char* name;
        std::vector<unsigned int> contents;
        const char* arcs;
        bool withLoops;
        bool atEnds;
        const char* expected;
    } cases[] = {
        {"one after every node but the end",
         {10, 11, 12},
         "0>1=1 1>2=2",
         false,
         false,
         "nodes 0:10 1:11 2:12 3:99 4:99 arcs 0:0>1=1 1:1>2=2 2:0>3=5 3:3>1=5 4:1>4=5 5:4>2=5"},
        {"none after a node that is a deletion already",
         {10, 99, 12},
         "0>1=1 1>2=2",
         false,
         false,
         "nodes 0:10 1:99 2:12 3:99 arcs 0:0>1=1 1:1>2=2 2:0>3=5 3:3>1=5"},
        {"a loop between nodes scores nothing",
         {10, 11},
         "0>1=1",
         true,
         false,
         "nodes 0:10 1:11 2:99 arcs 0:0>1=1 1:0>2=5 2:2>1=5 3:2>2=0"},
        {"at the ends a new start before a copy of the start, a new end after a copy of the end",
         {10, 11},
         "0>1=1",
         false,
         true,
         "nodes 0:10 1:11 2:99 3:10 4:99 5:11 6:99 arcs 0:0>1=1 1:0>2=5 2:2>1=5 3:3>1=1 4:3>2=5 5:4>3=5 "
         "6:0>5=1 7:2>5=5 8:3>5=1 9:5>6=5"},
        {"loops at the ends score the arc content",
         {10, 11},
         "0>1=1",
         true,
         true,
         "nodes 0:10 1:11 2:99 3:10 4:99 5:99 6:11 7:99 8:99 arcs 0:0>1=1 1:0>2=5 2:2>1=5 3:2>2=0 4:3>1=1 "
         "5:3>2=5 6:4>3=5 7:4>5=5 8:5>3=5 9:5>5=5 10:0>6=1 11:2>6=5 12:3>6=1 13:6>7=5 14:8>7=5 15:6>8=5 "
         "16:8>8=5"},
    };
    for (auto const& c : cases) {
        Net network;
        for (unsigned int content : c.contents)
            network.addNode(content);
        // Zero nodes are asked for, so this adds just the arcs; Build would otherwise number the
        // contents from 10 and could not place a 99 among them.
        Build(network, 0, c.arcs);
        network.insertDeletions(99, 5, c.withLoops, c.atEnds);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
}

// A binary tree that grows its children only when asked for a node's leaving arcs, as the
// networks expanded on demand do; node contents are depths. `backTo` gives the first child made
// an arc back to that node as well.
class CLazyTree : public Net {
public:
    CLazyTree(unsigned int depth, unsigned int backTo) : m_nDepth(depth), m_nBackTo(backTo) { addNode(0); }

    NLinkedList<unsigned int> const& outArcs(unsigned int const& n) const override {
        ++m_asked[n];
        // The insert succeeds on the first request for a node, so a repeated request counts but
        // adds no second pair of children. Nodes whose content equals the depth stay leaves.
        if (m_expanded.insert(n).second && node(n).content < m_nDepth) {
            // The cast is sound because the trees in this test are not const objects. The parent's
            // content is read again for each child, as addNode may move the node store.
            auto* self = const_cast<CLazyTree*>(this);
            for (int child = 0; child < 2; ++child) {
                const unsigned int made = self->addNode(node(n).content + 1);
                self->addArc(n, made, 0);
                // The root is node 0, so the first child made is node 1. Its arc back exists
                // before node 1 itself is expanded.
                if (made == 1 && m_nBackTo != kNone)
                    self->addArc(made, m_nBackTo, 0);
            }
        }
        // The qualified call reaches the stored list and not this override again; it comes last so
        // that the list already holds the new arcs.
        return Net::outArcs(n);
    }
    std::map<unsigned int, int> const& asked() const { return m_asked; }

private:
    unsigned int m_nDepth;
    unsigned int m_nBackTo;
    mutable std::set<unsigned int> m_expanded;
    mutable std::map<unsigned int, int> m_asked;
};

TEST(NetworkTraversal, FullTraverseMakesAnOnDemandNetworkWhole) {
    CLazyTree tree(3, Net::kNone);
    tree.fullTraverse();
    // Depth 3 gives 1 + 2 + 4 + 8 = 15 nodes, and each but the root has one arc coming in.
    EXPECT_EQ(tree.numNodes(), 15u);
    EXPECT_EQ(tree.numArcs(), 14u);
    EXPECT_EQ(tree.asked().size(), 15u);
    for (auto const& [node, times] : tree.asked())
        EXPECT_EQ(times, 1) << "node " << node;

    // The start node, reached again through an arc made on the way, is asked a second time.
    CLazyTree looped(2, 0);
    looped.fullTraverse();
    EXPECT_EQ(looped.numNodes(), 7u);
    EXPECT_EQ(looped.asked().at(0), 2);
    EXPECT_EQ(looped.asked().at(1), 1);

    Net plain;
    // A network that already holds its arcs must come out unchanged, even with the cycle 0>1>2>0
    // and a node looped on itself.
    Build(plain, 4, "0>1=1 1>2=2 3>3=1 2>0=4");
    const std::string shape = Describe(plain);
    plain.fullTraverse();
    EXPECT_EQ(Describe(plain), shape);
}

}  // namespace
