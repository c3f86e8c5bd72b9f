/*
 * Checks node order, arc order, reversal and compaction by comparing text dumps of small networks.
 * Build takes arcs as from>to=content, and the dumps show its node i with content 10+i, so after
 * renumbering the content still tells which node it was. Describe shows the live nodes and arcs,
 * and Lists adds the arc lists where their order matters too.
 */
#include <gtest/gtest.h>

#include <string>

#include "networks/nnetwork.h"
#include "networks/nnetwork_test_util.h"

namespace {

using Net = NNetwork<unsigned int, int>;

// Every live arc, as "from>to" of the node contents, with each node's lists: what renumbering
// must keep.
std::string Lists(Net const& network) {
    // A node 2 entered by arcs 1 and 2, with none leaving, gives "2[1 2|] ".
    std::string text;
    for (unsigned int i = 0; i < network.numNodes(); ++i)
        if (network.node(i).ok)
            text += std::to_string(i) + "[" + List(network.inArcs(i)) + "|" + List(network.outArcs(i)) + "] ";
    return text;
}

struct OrderCase {
    const char* name;
    unsigned int nodes;
    const char* arcs;
    int deadNode;  // deleted before the operation, -1 for none
    bool result;
    const char* expected;
};

template <size_t K>
void CheckOrder(OrderCase const (&cases)[K], bool (Net::*sort)()) {
    for (auto const& c : cases) {
        Net network;
        Build(network, c.nodes, c.arcs);
        // Deleting after the build leaves holes in the numbering for the sort to keep or drop.
        if (c.deadNode >= 0)
            network.deleteNode(static_cast<unsigned int>(c.deadNode));
        EXPECT_EQ((network.*sort)(), c.result) << c.name;
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
}

TEST(NetworkOrder, SortNodes) {
    // In the second case only node 3 has no entering arc, so the order is 3, 0, 2 and 3>0 becomes
    // 0>1. In the third, node 2 releases 0 and then 1, and 1 comes off the stack first.
    const OrderCase cases[] = {
        {"already ordered keeps dead slots", 4, "0>2=1 2>3=2", 1, true,
         "nodes 0:10 2:12 3:13 arcs 0:0>2=1 1:2>3=2"},
        {"backward arc renumbers and drops dead slots", 4, "3>0=1 0>2=2", 1, true,
         "nodes 0:13 1:10 2:12 arcs 0:0>1=1 1:1>2=2"},
        {"the successor released last comes first", 3, "2>0=1 2>1=2", -1, true,
         "nodes 0:12 1:11 2:10 arcs 0:0>2=1 1:0>1=2"},
        {"self-loop is a cycle", 2, "0>1=1 1>1=2", -1, false, "nodes 0:10 1:11 arcs 0:0>1=1 1:1>1=2"},
        {"two-node cycle", 3, "0>1=1 1>2=2 2>1=3", -1, false,
         "nodes 0:10 1:11 2:12 arcs 0:0>1=1 1:1>2=2 2:2>1=3"},
    };
    CheckOrder(cases, &Net::sortNodes);
}

TEST(NetworkOrder, SortArcs) {
    // With node 2 deleted, the fourth case has 0>1 and 1>3 already in order, so they keep slots 1
    // and 2. In the fifth they are the wrong way round, so both are placed afresh from 0.
    const OrderCase cases[] = {
        {"already ordered", 3, "0>1=1 0>2=2 1>2=3", -1, true,
         "nodes 0:10 1:11 2:12 arcs 0:0>1=1 1:0>2=2 2:1>2=3"},
        {"parallel arcs come out in reverse", 2, "0>1=1 0>1=2", -1, true,
         "nodes 0:10 1:11 arcs 0:0>1=2 1:0>1=1"},
        {"grouped by source, ordered by destination", 3, "1>2=1 0>2=2 0>1=3", -1, true,
         "nodes 0:10 1:11 2:12 arcs 0:0>1=3 1:0>2=2 2:1>2=1"},
        {"ordered apart from dead slots keeps them", 4, "2>3=1 0>1=2 1>3=3", 2, true,
         "nodes 0:10 1:11 3:13 arcs 1:0>1=2 2:1>3=3"},
        {"dead arcs of a deleted node go", 4, "2>3=1 1>3=2 0>1=3", 2, true,
         "nodes 0:10 1:11 3:13 arcs 0:0>1=3 1:1>3=2"},
    };
    CheckOrder(cases, &Net::sortArcs);
    Net network;
    Build(network, 3, "1>2=1 0>2=2 0>1=3");
    network.sortArcs();
    // The rebuilt lists name the new indices: 0>2 is now arc 1 and 1>2 is arc 2.
    EXPECT_EQ(Lists(network), "0[|0 1] 1[0|2] 2[1 2|] ");
    EXPECT_EQ(network.numArcs(), 3u);
}

TEST(NetworkOrder, ReverseTwiceRestoresTheNetwork) {
    Net network;
    Build(network, 4, "0>1=1 0>2=2 1>3=3 2>3=4 3>3=5 0>3=6");
    // Leaves a dead arc slot, which both reversals must keep.
    network.deleteArc(1);
    const std::string shape = Describe(network) + Lists(network);
    network.reverse();
    // The loop on node 3 still enters it and turned arcs enter the others, so no start node is
    // left.
    EXPECT_EQ(List(network.startNodes()), "");
    EXPECT_EQ(List(network.endNodes()), "0 2");
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 2:12 3:13 arcs 0:1>0=1 2:3>1=3 3:3>2=4 4:3>3=5 5:3>0=6");
    network.reverse();
    EXPECT_EQ(Describe(network) + Lists(network), shape);
}

TEST(NetworkOrder, CompactRemovesDeadSlotsAndKeepsOrder) {
    Net network;
    Build(network, 10, "0>5=1 5>9=2 0>9=3 1>2=4");
    for (unsigned int dead : {1u, 2u, 3u, 4u, 6u, 7u, 8u})
        network.deleteNode(dead);
    // Nodes 0, 5 and 9 become 0, 1 and 2; arc 1>2 went with its nodes.
    network.compact();
    EXPECT_EQ(Describe(network), "nodes 0:10 1:15 2:19 arcs 0:0>1=1 1:1>2=2 2:0>2=3");
    EXPECT_EQ(Lists(network), "0[|0 2] 1[0|1] 2[1 2|] ");
    EXPECT_EQ(network.numNodes(), 3u);
    EXPECT_EQ(network.numArcs(), 3u);
    EXPECT_EQ(network.nodeCapacity(), 7u);
    EXPECT_EQ(network.arcStore().capacity(), 3u);
    EXPECT_EQ(network.addNode(1), 3u);

    Net half;
    Build(half, 10, "");
    for (unsigned int dead : {1u, 3u, 5u, 7u})
        half.deleteNode(dead);
    // Six live nodes in ten slots are too many for the store to shrink, unlike three in ten above.
    half.compact();
    EXPECT_EQ(half.numNodes(), 6u);
    EXPECT_EQ(half.nodeCapacity(), 15u);

    Net whole;
    Build(whole, 3, "0>1=1 1>2=2");
    const std::string shape = Describe(whole) + Lists(whole);
    whole.compact();
    EXPECT_EQ(Describe(whole) + Lists(whole), shape);
    EXPECT_EQ(whole.arcStore().capacity(), 2u);
}

}  // namespace
