// The best path, the N best paths and those with distinct contents, the arc-order check, and the
// stringy sort with its score migration and normalisation, on small networks given as text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "networks/nflogprobnetwork.h"
#include "networks/nhtknetwork.h"
#include "networks/nnetwork_test_util.h"

namespace {

using Scored = NFLogProbNetwork<unsigned int>;

// Node i gets content 10 + i, so a network printed after renumbering still shows where each node
// came from: "1:15" is old node 5 standing at index 1.
Scored& BuildScored(Scored& network, unsigned int nodes, std::string const& arcs) {
    for (unsigned int i = 0; i < nodes; ++i)
        network.addNode(10 + i);
    AddArcs(network, arcs);
    return network;
}

// Gives each path as its node indices and total, for example "0 1 3 =-3, 0 2 3 =-4", in list
// order, so a comparison with the text also checks the ranking. An empty list gives an empty text.
std::string Paths(NLinkedList<Scored::NSinglePath> const& paths) {
    std::string text;
    for (auto* p = paths.firstElement(); p != nullptr; p = p->m_pNext)
        text +=
            (text.empty() ? "" : ", ") + List(p->m_tValue.nodes) + " =" + std::to_string(p->m_tValue.score);
    return text;
}

// Scores are added along a path and the highest total wins. In the case of the cheap start, 0 1 3
// totals 0 - 9 = -9 and 0 2 3 totals -3 - 3 = -6, so a search that settled on the first arc alone
// would choose wrongly.
TEST(NetworkBestPath, FindsTheBestScoringPathFromAStartToAnEnd) {
    struct Case {
        const char* name;
        unsigned int nodes;
        // Arcs are written from>to=score and separated by blanks; their order in the text is their
        // index in the network.
        const char* arcs;
        // The expected node indices from start to end; empty when the network has no start node,
        // which is no error.
        const char* path;
    } const cases[] = {
        {"no start node: a cycle only", 2, "0>1=-1 1>0=-1", ""},
        {"chain", 3, "0>1=-1 1>2=-2", "0 1 2"},
        {"the better of two branches", 4, "0>1=-5 0>2=-1 1>3=0 2>3=-1", "0 2 3"},
        {"a cheap start that ends badly loses", 4, "0>1=0 1>3=-9 0>2=-3 2>3=-3", "0 2 3"},
        {"two start nodes: the better completion", 3, "0>2=-4 1>2=-2", "1 2"},
        {"zero-scored arcs pass", 2, "0>1=0", "0 1"},
        {"equal totals: the entry first on the heap top wins", 4, "0>1=-1 0>2=-1 1>3=-1 2>3=-1", "0 1 3"},
        {"a cycle off the best path is harmless", 4, "0>1=-1 1>2=-1 2>1=-1 0>3=-1", "0 3"},
    };
    for (auto const& c : cases) {
        Scored network;
        BuildScored(network, c.nodes, c.arcs);
        EXPECT_EQ(List(network.bestPath()), c.path) << c.name;
    }
}

// A network without a start node gives an empty path, but one with a start node from which no end
// can be reached raises an error. In the second case node 0 is a start, while 1 and 2 only lead to
// each other.
TEST(NetworkBestPath, RefusesPositiveArcsAndStartsThatLeadOnlyIntoCycles) {
    struct Case {
        const char* name;
        const char* arcs;
        const char* message;
    } const cases[] = {
        {"a positive arc anywhere", "0>1=-1 1>2=-1 2>1=1",
         "NNetwork::bestPaths() - Network has positive-valued arcs"},
        {"a start whose paths all circle", "0>1=-1 1>2=-1 2>1=-1",
         "NNetwork::bestPath() - no path from a start node reaches an end node"},
    };
    for (auto const& c : cases) {
        Scored network;
        BuildScored(network, 3, c.arcs);
        EXPECT_EQ(ThrownText([&] { network.bestPath(); }), c.message) << c.name;
    }
}

// The limit is an upper bound, not a demand: two parallel arcs give two paths under a limit of 3.
// A lone node without arcs is start and end at once, so its path is the node itself with score 0.
TEST(NetworkBestPaths, ListsEveryPathBestFirstUpToTheLimit) {
    struct Case {
        const char* name;
        unsigned int nodes;
        const char* arcs;
        unsigned int limit;
        const char* paths;
    } const cases[] = {
        {"diamond, all", 4, "0>1=-1 0>2=-3 1>3=-2 2>3=-1", 5, "0 1 3 =-3, 0 2 3 =-4"},
        {"diamond, one", 4, "0>1=-1 0>2=-3 1>3=-2 2>3=-1", 1, "0 1 3 =-3"},
        {"limit 0", 4, "0>1=-1 0>2=-3 1>3=-2 2>3=-1", 0, ""},
        {"parallel arcs are two paths", 2, "0>1=-2 0>1=-1", 3, "0 1 =-1, 0 1 =-2"},
        {"two start nodes", 3, "0>2=-4 1>2=-2", 3, "1 2 =-2, 0 2 =-4"},
        {"no start node", 1, "", 3, "0 =0"},
    };
    for (auto const& c : cases) {
        Scored network;
        BuildScored(network, c.nodes, c.arcs);
        EXPECT_EQ(Paths(network.bestPaths(c.limit)), c.paths) << c.name;
    }
    // No nodes at all is not an error either; the list is just empty.
    Scored empty;
    EXPECT_EQ(Paths(empty.bestPaths(3)), "");
}

// The N-best searches need every arc to run from a lower to a higher node index. The single best
// path has no such rule: an earlier test gives it the backward arc 2>1 and still gets a path.
TEST(NetworkBestPaths, RefuseNetworksNotNumberedForward) {
    // The backward arc lies on no path from the start, and is refused all the same.
    for (const char* arcs : {"0>1=-1 1>2=-1 3>2=-1 2>2=-1", "0>1=-1 1>2=-1 2>0=-1"}) {
        Scored network;
        BuildScored(network, 4, arcs);
        EXPECT_EQ(ThrownText([&] { network.bestPaths(2); }),
                  "NNetwork::bestPaths() - Network nodes not sorted")
            << arcs;
        // The same arcs are rebuilt as a lattice, because the search for distinct contents has to
        // refuse them with the same message.
        NHTKNetwork lattice;
        lattice.setScale(1.0f);
        for (unsigned int i = 0; i < 4; ++i)
            lattice.addNode(NHTKNodeContent(0.0f, NString("A"), 0));
        for (unsigned int a = 0; a < network.numArcs(); ++a)
            lattice.addArc(network.arc(a).from, network.arc(a).to, NHTKArcContent(-1, 0));
        EXPECT_EQ(ThrownText([&] { lattice.bestPathsDiffContent(2, 0); }),
                  "NNetwork::bestPaths() - Network nodes not sorted")
            << arcs;
    }
}

// Words of a lattice given as "word:variant" per node, then arcs with acoustic scores.
NHTKNetwork& Lattice(NHTKNetwork& lattice, std::string const& words, std::string const& arcs) {
    lattice.setScale(1.0f);
    std::istringstream in(words);
    for (std::string w; in >> w;) {
        // Every word needs its colon. Without one, colon + 1 wraps round to 0 and the whole word
        // goes to the number conversion, which throws for a word such as "A".
        const size_t colon = w.find(':');
        // The first value is the node's index so far, so two nodes with the same word and variant
        // still differ in time.
        lattice.addNode(NHTKNodeContent(static_cast<float>(lattice.numNodes()),
                                        NString(w.substr(0, colon).c_str()),
                                        static_cast<uint32_t>(std::stoul(w.substr(colon + 1)))));
    }
    std::istringstream list(arcs);
    for (std::string item; list >> item;) {
        unsigned int from = 0, to = 0;
        int score = 0;
        char gt = 0, eq = 0;
        std::istringstream one(item);
        // For "0>2=-3" this reads 0, the sign >, 2, the sign = and -3; the two signs are read only
        // to step over them.
        one >> from >> gt >> to >> eq >> score;
        // Each arc carries a language model score of -1, so the second total of a path counts its
        // arcs: -2 for two arcs, -3 for three.
        lattice.addArc(from, to, NHTKArcContent(score, -1));
    }
    return lattice;
}

// Each node gives its word and variant followed by a blank, then come the acoustic and language
// model totals, as in "S0 A1 E0 =-1/-2".
std::string Contents(NLinkedList<NHTKNetwork::NSinglePathContent> const& paths) {
    std::string text;
    for (auto* p = paths.firstElement(); p != nullptr; p = p->m_pNext) {
        text += text.empty() ? "" : ", ";
        for (auto* c = p->m_tValue.contents.firstElement(); c != nullptr; c = c->m_pNext)
            text += std::string(c->m_tValue.word.pointer()) + std::to_string(c->m_tValue.variant) + " ";
        text += "=" + std::to_string(p->m_tValue.score.acousticScore) + "/" +
                std::to_string(p->m_tValue.score.lmScore);
    }
    return text;
}

// The three paths total -3, -4 and -5 with both scores added, so they complete in the order node
// 1, node 2, node 3.
TEST(NetworkBestPathsDiffContent, KeepsOnlyDistinctContentSequencesBestFirst) {
    // Nodes 1 and 2 hold the same word and variant at different times: paths through them are
    // one sequence. Node 3 is another variant of that word.
    const std::string words = "S:0 A:1 A:1 A:2 E:0";
    const std::string arcs = "0>1=-1 0>2=-2 0>3=-3 1>4=0 2>4=0 3>4=0";
    struct Case {
        const char* name;
        // maxPaths bounds the sequences returned, maxComplete the paths completed on the way,
        // repeats included. With maxComplete 2 the paths through nodes 1 and 2 use up the
        // allowance before the variant at node 3 is reached. A maxComplete of 0 sets no bound,
        // whereas a maxPaths of 0 still returns one sequence.
        unsigned int maxPaths, maxComplete;
        const char* paths;
    } const cases[] = {
        {"the repeat is skipped", 5, 0, "S0 A1 E0 =-1/-2, S0 A2 E0 =-3/-2"},
        {"one wanted", 1, 0, "S0 A1 E0 =-1/-2"},
        {"maxPaths 0 gives the first", 0, 0, "S0 A1 E0 =-1/-2"},
        {"the skipped repeat counts toward maxComplete", 5, 2, "S0 A1 E0 =-1/-2"},
        {"maxComplete 3 reaches the variant", 5, 3, "S0 A1 E0 =-1/-2, S0 A2 E0 =-3/-2"},
    };
    for (auto const& c : cases) {
        NHTKNetwork lattice;
        Lattice(lattice, words, arcs);
        EXPECT_EQ(Contents(lattice.bestPathsDiffContent(c.maxPaths, c.maxComplete)), c.paths) << c.name;
    }
    // The same words over a different number of nodes are a different sequence.
    NHTKNetwork longer;
    // The null word is compared like any other. Both paths have acoustic score -1, but the longer
    // one has three arcs and so ranks second, at -4 against -3.
    Lattice(longer, "S:0 A:1 !NULL:0 E:0", "0>1=-1 1>3=0 1>2=0 2>3=0");
    EXPECT_EQ(Contents(longer.bestPathsDiffContent(5, 0)), "S0 A1 E0 =-1/-2, S0 A1 !NULL0 E0 =-1/-3");
}

TEST(NetworkCheckSortedArcs, AcceptsArcsBySourceThenStrictlyAscendingDestination) {
    struct Case {
        const char* name;
        const char* arcs;
        // Index of an arc to delete before the check, -1 for none. In the last case arc 1 is 0>1;
        // without it 0>2 and 1>2 remain, which are in order, so deleted arcs must be passed over.
        int deadArc;
        bool sorted;
    } const cases[] = {
        {"no arcs", "", -1, true},
        {"in order", "0>1=0 0>2=0 1>2=0 2>3=0", -1, true},
        {"same source and destination twice", "0>1=0 0>1=0", -1, false},
        {"node 3's arcs before node 2's", "3>4=0 2>4=0", -1, false},
        {"destinations falling", "0>2=0 0>1=0", -1, false},
        {"the offending arc deleted", "0>2=0 0>1=0 1>2=0", 1, true},
    };
    for (auto const& c : cases) {
        Scored network;
        BuildScored(network, 5, c.arcs);
        if (c.deadArc >= 0)
            network.deleteArc(static_cast<unsigned int>(c.deadArc));
        EXPECT_EQ(network.checkSortedArcs(), c.sorted) << c.name;
    }
}

TEST(NetworkStringySort, RenumbersChainsTogetherAndMovesTheirScores) {
    struct Case {
        const char* name;
        unsigned int nodes;
        const char* arcs;
        bool result;
        // The score taken out of the network, which is that of its best path: -1 - 2 - 3 = -6 for
        // the chain. For the parallel arcs it is -1, which leaves 0 on the better arc and -3 + 1 =
        // -2 on the other.
        int offset;
        const char* sorted;
    } const cases[] = {
        {"a chain loses its scores to the offset", 4, "0>1=-1 1>2=-2 2>3=-3", true, -6,
         "nodes 0:10 1:11 2:12 3:13 arcs 0:0>1=0 1:1>2=0 2:2>3=0"},
        {"a cycle is refused", 3, "0>1=-1 1>2=-1 2>1=-1", false, 0, "nodes 0:99 arcs"},
        // Parallel arcs come back in the reverse of their order; normalising leaves the better 0.
        {"parallel arcs", 2, "0>1=-1 0>1=-3", true, -1, "nodes 0:10 1:11 arcs 0:0>1=-2 1:0>1=0"},
    };
    for (auto const& c : cases) {
        Scored source;
        BuildScored(source, c.nodes, c.arcs);
        Scored sorted;
        // This node shows what becomes of the target's old content: a successful sort replaces it,
        // a refused one leaves it standing.
        sorted.addNode(99);
        // Starts at a value no case expects, so the test sees that the offset is written even on
        // refusal, where it becomes 0.
        int offset = 7;
        EXPECT_EQ(sorted.stringySortAndMigrateScores(source, offset), c.result) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
        EXPECT_EQ(Describe(sorted), c.sorted) << c.name;
    }
}

TEST(NetworkStringySort, AChainEnteredInTheMiddleGivesItsLaterScoresToTheEntry) {
    // 0 -> 1 -> 2 -> 3 -> 4 is a chain after the branch point; 5 enters it at 3.
    Scored source;
    // The chain path scores -1 - 2 - 4 - 16 = -23 and the side path through 5 scores -1 - 8 - 16 =
    // -25. The powers of two make every sum show which arcs went into it.
    BuildScored(source, 6, "0>1=-1 0>5=-1 1>2=-2 2>3=-4 5>3=-8 3>4=-16");
    Scored sorted;
    int offset = 0;
    ASSERT_TRUE(sorted.stringySort(source));
    // The start node with the highest old index is taken first; a freed successor follows its node.
    EXPECT_EQ(Describe(sorted),
              "nodes 0:10 1:15 2:11 3:12 4:13 5:14 arcs 0:0>1=-1 1:0>2=-1 2:1>4=-8 3:2>3=-2 "
              "4:3>4=-4 5:4>5=-16");
    // The target still holds the first result, which this second sort replaces.
    ASSERT_TRUE(sorted.stringySortAndMigrateScores(source, offset));
    // Every path loses the best path's score, -23, and keeps its difference from the others.
    EXPECT_EQ(offset, -23);
    EXPECT_EQ(List(sorted.bestPath()), "0 2 3 4 5");
    int viaSide = 0, viaChain = 0;
    // Indices in the sorted network: 0>1, 1>4 and 4>5 are the side path, old nodes 0, 5, 3, 4.
    for (unsigned int a : {0u, 2u, 5u})
        viaSide += sorted.arc(a).content;
    // The chain path 0>2, 2>3, 3>4, 4>5; arc 5 is shared with the side path, so its score cancels
    // in the difference.
    for (unsigned int a : {1u, 3u, 4u, 5u})
        viaChain += sorted.arc(a).content;
    EXPECT_EQ(viaChain, 0);
    EXPECT_EQ(viaSide - viaChain, (-1 - 8 - 16) - (-1 - 2 - 4 - 16));
    // Moving scores must not push an arc above zero, since the best-path search refuses positive
    // arcs.
    for (unsigned int a = 0; a < sorted.numArcs(); ++a)
        EXPECT_LE(sorted.arc(a).content, 0) << a;
}

TEST(NetworkNormalise, LeavesANetworkWithoutStartNodeAndKeepsPathDifferences) {
    Scored cycle;
    BuildScored(cycle, 2, "0>1=-1 1>0=-2");
    // A non-zero start value shows that the offset is left alone when there is no start node,
    // unlike the refused sort above, which sets it to 0.
    int offset = 5;
    cycle.normaliseArcScores(offset);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(Describe(cycle), "nodes 0:10 1:11 arcs 0:0>1=-1 1:1>0=-2");
    // Two start nodes: the worse one's paths keep their shortfall.
    Scored two;
    // The paths score -1 - 2 = -3 and -5 - 2 = -7. Taking out the best leaves 0 and -4.
    BuildScored(two, 4, "0>2=-1 1>2=-5 2>3=-2");
    offset = 0;
    two.normaliseArcScores(offset);
    EXPECT_EQ(offset, -3);
    // Only the sums along each path are checked; how a score is shared between the arcs of a path
    // is left open.
    EXPECT_EQ(two.arc(0).content + two.arc(2).content, 0);
    EXPECT_EQ(two.arc(1).content + two.arc(2).content, -4);
}

}  // namespace
