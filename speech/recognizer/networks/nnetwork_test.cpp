/*
 * Exercises the network's storage and its basic edits: growth, adding and deleting, splitting,
 * merging, header handling and copying. Most tests build a small graph from arc text, apply one
 * edit and compare the complete graph as text, so a stray change elsewhere shows up as well.
 * Deletion leaves dead slots that still count and are not reused, which explains the gaps in the
 * expected numbering. Calls that must fail are checked for their exact message, and several also
 * for leaving the graph as it was.
 */
#include "networks/nnetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "networks/nnetwork_test_util.h"

namespace {

using Net = NNetwork<unsigned int, int>;

// Growth happens only when the store is full and goes to twice the count plus one: 0 gives 1, then
// 3, 7, 15, and the sixteenth node brings 31.
TEST(NetworkStorage, NodeCapacityGrowsToTwiceTheCountPlusOne) {
    Net network;
    std::vector<unsigned int> capacities;
    for (unsigned int i = 0; i < 16; ++i) {
        EXPECT_EQ(network.addNode(i), i);
        capacities.push_back(network.nodeCapacity());
    }
    const std::vector<unsigned int> expected = {1, 3, 3, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15, 31};
    EXPECT_EQ(capacities, expected);
}

// Deleting node 1 kills arcs 0 and 1, so only the self-loop in slot 2 is left. The twenty new
// nodes take slots 3 to 22 and force several reallocations; slot 22 holds 100 + 19 = 119. The new
// arc takes slot 3, not a dead slot.
TEST(NetworkStorage, GrowthKeepsListsContentsAndDeadSlots) {
    Net network;
    Build(network, 3, "0>1=5 1>2=6 2>2=7");
    network.deleteNode(1);
    for (unsigned int i = 0; i < 20; ++i)
        network.addNode(100 + i);
    network.addArc(2, 22, 8);
    EXPECT_EQ(network.numNodes(), 23u);
    EXPECT_FALSE(network.node(1).ok);
    EXPECT_EQ(List(network.inArcs(2)), "2");
    EXPECT_EQ(List(network.outArcs(2)), "2 3");
    EXPECT_EQ(network.nodeContent(22), 119u);
}

// Reserved capacity must not count as nodes: the first five additions fill it without growth.
TEST(NetworkStorage, PreallocatedNetworkStartsEmpty) {
    Net network(5, 9);
    EXPECT_EQ(network.nodeCapacity(), 5u);
    EXPECT_EQ(network.numNodes(), 0u);
    EXPECT_EQ(network.numArcs(), 0u);
    for (unsigned int i = 0; i < 5; ++i)
        network.addNode(i);
    EXPECT_EQ(network.nodeCapacity(), 5u);
}

struct AddArcCase {
    const char* name;
    unsigned int from;
    unsigned int to;
    const char* error;
};

// The upper bound in the message is the slot count and is itself excluded, so node 3 is refused
// with "0 - 3". When both ends are bad, the message names the source.
TEST(NetworkEditing, AddArcChecksSourceThenDestination) {
    const AddArcCase cases[] = {
        {"dead source", 1, 0, "NNetwork::nodeCheck: node 1 invalid (must be 0 - 3 and ok)"},
        {"source past the end", 3, 0, "NNetwork::nodeCheck: node 3 invalid (must be 0 - 3 and ok)"},
        {"both bad, source first", 7, 1, "NNetwork::nodeCheck: node 7 invalid (must be 0 - 3 and ok)"},
        {"dead destination", 0, 1, "NNetwork::nodeCheck: node 1 invalid (must be 0 - 3 and ok)"},
        {"destination past the end", 2, 5, "NNetwork::nodeCheck: node 5 invalid (must be 0 - 3 and ok)"},
    };
    for (auto const& c : cases) {
        Net network;
        Build(network, 3, "0>2=1");
        network.deleteNode(1);
        const std::string before = Describe(network);
        EXPECT_EQ(ThrownText([&] { network.addArc(c.from, c.to, 4); }), c.error) << c.name;
        EXPECT_EQ(Describe(network), before) << c.name;
        // The text leaves out dead slots, so the count is checked separately: a refused arc must
        // not use up a slot, even when the source has already passed.
        EXPECT_EQ(network.numArcs(), 1u) << c.name;
    }
}

// The loop enters and leaves node 0, so neither list is empty and the node is neither a start nor
// an end.
TEST(NetworkEditing, SelfLoopStandsInBothLists) {
    Net network;
    Build(network, 1, "0>0=3");
    EXPECT_EQ(List(network.inArcs(0)), "0");
    EXPECT_EQ(List(network.outArcs(0)), "0");
    EXPECT_EQ(List(network.startNodes()), "");
    EXPECT_EQ(List(network.endNodes()), "");
}

TEST(NetworkEditing, DeletedArcLeavesADeadSlot) {
    Net network;
    Build(network, 2, "0>1=3 0>1=4");
    network.deleteArc(0);
    // A dead slot is reset to out-of-range ends and an empty score but still counts, so the
    // numbers of the other arcs stay valid. Deleting it again is refused just like a number past
    // the end.
    auto const& slot = network.arc(0);
    EXPECT_EQ(slot.from, 0xFFFFFFFFu);
    EXPECT_EQ(slot.to, 0xFFFFFFFFu);
    EXPECT_FALSE(slot.ok);
    EXPECT_EQ(slot.content, 0);
    EXPECT_EQ(network.numArcs(), 2u);
    EXPECT_EQ(List(network.outArcs(0)), "1");
    EXPECT_EQ(ThrownText([&] { network.deleteArc(0); }),
              "NNetwork::arcCheck: arc 0 invalid (must be 0 - 2 and ok)");
    EXPECT_EQ(ThrownText([&] { network.deleteArc(2); }),
              "NNetwork::arcCheck: arc 2 invalid (must be 0 - 2 and ok)");
    EXPECT_EQ(network.numArcs(), 2u);
}

TEST(NetworkEditing, DeletedNodeTakesItsArcsAndLeavesTheEndLists) {
    Net network;
    Build(network, 3, "0>1=1 1>1=2 1>2=3 0>2=4");
    EXPECT_EQ(List(network.startNodes()), "0");
    EXPECT_EQ(List(network.endNodes()), "2");
    // Arcs 0, 1 and 2 go with the node. Arc 1 is a self-loop standing in both of its lists, and
    // since deleting a dead arc throws, it must be deleted only once.
    network.deleteNode(1);
    EXPECT_EQ(Describe(network), "nodes 0:10 2:12 arcs 3:0>2=4");
    EXPECT_EQ(network.numNodes(), 3u);
    // The new node takes slot 3 although slot 1 is dead. Having no arcs, it is a start and an end
    // at once.
    EXPECT_EQ(network.addNode(9), 3u);
    EXPECT_EQ(List(network.startNodes()), "0 3");
    EXPECT_EQ(List(network.endNodes()), "2 3");
    EXPECT_EQ(ThrownText([&] { network.deleteNode(1); }),
              "NNetwork::nodeCheck: node 1 invalid (must be 0 - 4 and ok)");
}

TEST(NetworkQueries, ArcBetweenFindsTheFirstParallelArc) {
    Net network;
    Build(network, 3, "0>2=1 0>1=2 0>1=3");
    // Slots 1 and 2 both link node 0 to node 1, and the earlier one is returned. A pair without an
    // arc gives the all-ones value, while an invalid node throws instead.
    EXPECT_EQ(network.arcBetween(0, 1), 1u);
    EXPECT_EQ(network.arcBetween(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ThrownText([&] { network.arcBetween(0, 3); }),
              "NNetwork::nodeCheck: node 3 invalid (must be 0 - 3 and ok)");
    Net empty;
    EXPECT_EQ(List(empty.startNodes()), "");
    EXPECT_EQ(List(empty.endNodes()), "");
    empty.addNode(1);
    EXPECT_EQ(List(empty.startNodes()), "0");
    EXPECT_EQ(List(empty.endNodes()), "0");
}

// One row of the split and merge tables: Build creates the given number of nodes, with content 10
// plus the index, before adding the arcs.
struct ShapeCase {
    const char* name;
    unsigned int nodes;
    const char* arcs;
    const char* expected;
};

TEST(NetworkSplit, CopiesTheArcsTheModeNames) {
    // The original keeps all its arcs and the copy, appended as the last node, gets the arcs of
    // the chosen side. A self-loop shows the difference between the SIDE modes: BOTHSIDES turns
    // 1>1 into all four arcs between node 1 and copy 2, INPUTSIDE adds only 1>2 and OUTPUTSIDE
    // only 2>1.
    const std::pair<SplitMode, ShapeCase> cases[] = {
        {BOTH,
         {"both sides", 3, "0>1=1 1>2=2", "nodes 0:10 1:11 2:12 3:11 arcs 0:0>1=1 1:1>2=2 2:0>3=1 3:3>2=2"}},
        {INPUTS, {"inputs", 3, "0>1=1 1>2=2", "nodes 0:10 1:11 2:12 3:11 arcs 0:0>1=1 1:1>2=2 2:0>3=1"}},
        {OUTPUTS, {"outputs", 3, "0>1=1 1>2=2", "nodes 0:10 1:11 2:12 3:11 arcs 0:0>1=1 1:1>2=2 2:3>2=2"}},
        {BOTHSIDES,
         {"self-loop, both sides", 2, "0>1=1 1>1=5",
          "nodes 0:10 1:11 2:11 arcs 0:0>1=1 1:1>1=5 2:0>2=1 3:1>2=5 4:2>1=5 5:2>2=5"}},
        {INPUTSIDE, {"self-loop, inputs", 2, "1>1=5", "nodes 0:10 1:11 2:11 arcs 0:1>1=5 1:1>2=5"}},
        {OUTPUTSIDE, {"self-loop, outputs", 2, "1>1=5", "nodes 0:10 1:11 2:11 arcs 0:1>1=5 1:2>1=5"}},
    };
    for (auto const& [mode, c] : cases) {
        Net network;
        Build(network, c.nodes, c.arcs);
        EXPECT_EQ(network.splitNode(1, mode), c.nodes) << c.name;
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
    Net network;
    Build(network, 2, "");
    network.deleteNode(1);
    EXPECT_EQ(ThrownText([&] { network.splitNode(1, BOTH); }),
              "NNetwork::nodeCheck: node 1 invalid (must be 0 - 2 and ok)");
}

TEST(NetworkSplit, CopyingAtFullCapacityReadsTheContentBeforeGrowing) {
    // Three nodes fill a capacity of three exactly: the split has to grow the store first.
    Net network;
    Build(network, 3, "0>2=1 2>1=2");
    // Stops the test if the store is not full, since the split would then not reallocate and the
    // case would prove nothing.
    ASSERT_EQ(network.nodeCapacity(), 3u);
    EXPECT_EQ(network.splitNode(2, BOTH), 3u);
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 2:12 3:12 arcs 0:0>2=1 1:2>1=2 2:0>3=1 3:3>1=2");
}

TEST(NetworkMerge, MergeArcsByType) {
    // Two arcs of different score cannot become one under EXACT. The arc scoring 5 moves to copy 3
    // of the destination, which repeats the arc to node 2, so both totals survive: 4 + 6 = 10 and
    // 5 + 6 = 11.
    const std::pair<MergeType, ShapeCase> cases[] = {
        {DOUBLELINK,
         {"double link keeps both", 3, "0>1=4 0>1=5 1>2=6",
          "nodes 0:10 1:11 2:12 arcs 0:0>1=4 1:0>1=5 2:1>2=6"}},
        {EXACT,
         {"exact, equal contents collapse", 3, "0>1=4 0>1=4 1>2=6",
          "nodes 0:10 1:11 2:12 arcs 0:0>1=4 2:1>2=6"}},
        {EXACT,
         {"exact, different contents split the destination", 3, "0>1=4 0>1=5 1>2=6",
          "nodes 0:10 1:11 2:12 3:11 arcs 0:0>1=4 2:1>2=6 3:3>2=6 4:0>3=5"}},
    };
    for (auto const& [type, c] : cases) {
        Net network;
        Build(network, c.nodes, c.arcs);
        network.mergeArcs(0, 1, type);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
    for (MergeType type : {MULTIPATH, VITERBI, BESTPATH}) {
        Net network;
        Build(network, 2, "0>1=4 0>1=5");
        EXPECT_EQ(ThrownText([&] { network.mergeArcs(0, 1, type); }),
                  "NNetwork::mergeArcs - base class only does EXACT or DOUBLELINK merge");
    }
}

TEST(NetworkMerge, MergeNodesMovesEveryArcOntoTheKeptNode) {
    // Arcs of the removed node are added anew on the kept one, which also keeps its own content.
    // Under DOUBLELINK they remain as slots 4 and 5; under EXACT they match slots 0 and 2 and
    // collapse into them. The loop 2>2 must have both ends moved, giving 1>1.
    const std::pair<MergeType, ShapeCase> cases[] = {
        {EXACT,
         {"shared source, equal arcs collapse", 4, "0>1=1 0>2=1 1>3=2 2>3=2",
          "nodes 0:10 1:11 3:13 arcs 0:0>1=1 2:1>3=2"}},
        {DOUBLELINK,
         {"shared source, double link keeps both", 4, "0>1=1 0>2=7 1>3=2 2>3=2",
          "nodes 0:10 1:11 3:13 arcs 0:0>1=1 2:1>3=2 4:0>1=7 5:1>3=2"}},
        {EXACT,
         {"self-loop of the removed node becomes a loop on the kept one", 3, "0>1=1 0>2=1 2>2=9",
          "nodes 0:10 1:11 arcs 0:0>1=1 6:1>1=9"}},
    };
    for (auto const& [type, c] : cases) {
        Net network;
        Build(network, c.nodes, c.arcs);
        network.mergeNodes(1, 2, 0, type, type, false);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
    Net network;
    Build(network, 2, "0>1=1");
    // Merging a node into itself would end with the kept node being removed, so it must be refused
    // before any edit.
    EXPECT_EQ(ThrownText([&] { network.mergeNodes(1, 1, 0, EXACT, EXACT, false); }),
              "NNetwork::mergeNodes - cannot merge node 1 into itself");
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 arcs 0:0>1=1");
}

TEST(NetworkHeader, CountsIncludeDeadSlotsAndResetsDiffer) {
    Net network;
    Build(network, 3, "0>1=1 1>2=1");
    network.deleteNode(2);
    network.header()[NString("UTTERANCE")] = NString("u1");
    network.normaliseHeader();
    // N and L count slots, not live items: after the deletion two nodes and one arc are live, yet
    // the header says 3 and 2.
    EXPECT_EQ(Text(network.header()[NString("N")]), "3");
    EXPECT_EQ(Text(network.header()[NString("L")]), "2");
    EXPECT_EQ(Text(network.header()[NString("VERSION")]), "1.0");
    // resetPaths empties the graph but keeps the header entries; reset drops those too, and node
    // numbering starts again at 0.
    network.resetPaths();
    EXPECT_EQ(network.numNodes(), 0u);
    EXPECT_EQ(network.numArcs(), 0u);
    EXPECT_TRUE(network.header().contains(NString("UTTERANCE")));
    network.reset();
    EXPECT_FALSE(network.header().contains(NString("UTTERANCE")));
    EXPECT_EQ(network.addNode(4), 0u);
}

TEST(NetworkCopy, CopiesGraphButNotHeader) {
    Net source;
    Build(source, 3, "0>1=1 1>2=2 2>2=3");
    // The dead arc leaves a gap in the numbering that the copy has to reproduce for its text to
    // match.
    source.deleteArc(1);
    source.header()[NString("UTTERANCE")] = NString("u1");
    const std::string shape = Describe(source);

    Net copy(source);
    EXPECT_EQ(Describe(copy), shape);
    EXPECT_EQ(copy.nodeCapacity(), 3u);
    EXPECT_FALSE(copy.header().contains(NString("UTTERANCE")));
    copy.addArc(0, 2, 9);  // the copy's lists are its own
    EXPECT_EQ(Describe(source), shape);

    // Assignment replaces the graph but leaves the target's own header entries in place.
    Net target;
    Build(target, 1, "");
    target.header()[NString("KEEP")] = NString("me");
    target = source;
    EXPECT_EQ(Describe(target), shape);
    EXPECT_TRUE(target.header().contains(NString("KEEP")));

    // Assigning a network to itself must leave it intact; clearing the target before reading the
    // source would lose the graph. Slot 2 is the self-loop on node 2.
    Net& alias = target;
    target = alias;
    EXPECT_EQ(Describe(target), shape);
    EXPECT_EQ(List(target.outArcs(2)), "2");
}

}  // namespace
