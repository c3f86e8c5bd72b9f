/*
 * Checks the network reductions in two ways. Hand-written cases apply one operation and compare
 * the whole resulting graph as text, so slot numbers, split nodes and arc order are fixed along
 * with the scores. Property tests build seeded random acyclic networks, work out their label
 * sequences with best scores before and after an operation, and require the two to agree. That
 * calculation only reads nodes and arcs, so an error in an operation cannot hide itself in the
 * expected value.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "networks/nflogprobnetwork.h"
#include "networks/nnetwork.h"
#include "networks/nnetwork_test_util.h"

namespace {

using Net = NNetwork<unsigned int, int>;
using Language = std::map<std::vector<unsigned int>, int>;
constexpr unsigned int kNull = 0;

// Node contents given one by one (0 is the null content), then the arcs.
Net& Labelled(Net& network, std::vector<unsigned int> const& contents, std::string const& arcs) {
    // Nodes go in before the arcs so that the arc text can name each one by its position in
    // contents, which holds only for a network that starts empty.
    for (unsigned int content : contents)
        network.addNode(content);
    // A node count of 0 makes this call add arcs alone.
    Build(network, 0, arcs);
    return network;
}

// Every label sequence of an acyclic network, from a start node to an end node, with its best
// score; null nodes add no label. Worked out backwards from the end nodes by dynamic
// programming over the paths, independently of the operations under test.
void Suffixes(Net const& network, unsigned int node, std::vector<Language>& memo, std::vector<char>& done) {
    // Each node is worked out once, however many paths reach it. The flag is set only at the end
    // of the function, so a cycle would recurse without end; callers must pass an acyclic network.
    if (done[node])
        return;
    // The reference survives the recursion below because memo gets its full size in LanguageOf and
    // never grows.
    Language& mine = memo[node];
    const unsigned int label = network.node(node).content;
    // A null node hands the tail on unchanged, so paths that differ only in null nodes fall onto
    // the same sequence.
    auto prefixed = [label](std::vector<unsigned int> const& tail) {
        std::vector<unsigned int> sequence;
        if (label != kNull)
            sequence.push_back(label);
        sequence.insert(sequence.end(), tail.begin(), tail.end());
        return sequence;
    };
    // An end node contributes its own label with score 0. A null end contributes the empty
    // sequence, which still carries the scores of the arcs leading to it.
    if (network.outArcs(node).size() == 0)
        mine[prefixed({})] = 0;
    for (auto* p = network.outArcs(node).firstElement(); p != nullptr; p = p->m_pNext) {
        auto const& arc = network.arc(p->m_tValue);
        Suffixes(network, arc.to, memo, done);
        for (auto const& [tail, score] : memo[arc.to]) {
            const std::vector<unsigned int> sequence = prefixed(tail);
            // Parallel arcs, or a direct arc beside one through a null node, can yield the same
            // sequence twice. The higher score stays: of -3 and -5 the entry keeps -3.
            auto found = mine.find(sequence);
            if (found == mine.end() || found->second < score + arc.content)
                mine[sequence] = score + arc.content;
        }
    }
    done[node] = 1;
}

// Merges the suffix languages of the start nodes, again keeping the higher score per sequence. The
// memo is shared between starts, so common successors are not computed again. It is indexed by
// slot number, hence sized by numNodes, which counts dead slots too.
Language LanguageOf(Net const& network) {
    std::vector<Language> memo(network.numNodes());
    std::vector<char> done(network.numNodes(), 0);
    Language language;
    const NLinkedList<unsigned int> starts = network.startNodes();
    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext) {
        Suffixes(network, p->m_tValue, memo, done);
        for (auto const& [sequence, score] : memo[p->m_tValue]) {
            auto found = language.find(sequence);
            if (found == language.end() || found->second < score)
                language[sequence] = score;
        }
    }
    return language;
}

// The map iterates in sorted order, so equal languages give equal text. Labels are written without
// a separator, which stays unambiguous only while they have one digit, as the random labels 0 to 3
// do: sequence 1, 2 with score -5 becomes "12=-5 ".
std::string Text(Language const& language) {
    std::string text;
    for (auto const& [sequence, score] : language) {
        for (unsigned int label : sequence)
            text += std::to_string(label);
        text += "=" + std::to_string(score) + " ";
    }
    return text;
}

// A random acyclic network: node 0 starts every path and is not null, every other node is
// reached from an earlier one, arcs only go forward.
void RandomNetwork(Net& network, unsigned int seed, unsigned int nodes) {
    // The seed alone decides the network, so the seed printed by a failing assertion is enough to
    // rebuild it.
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned int> label(0, 3);
    std::uniform_int_distribution<int> score(-9, -1);
    // Draws 0, 1, 2 and 3 map to 1, 2, 3 and 1, which keeps null out of node 0.
    network.addNode(1 + label(random) % 3);
    for (unsigned int i = 1; i < nodes; ++i) {
        network.addNode(label(random));
        // Taking the source from 0 to i - 1 gives each later node an entering arc, so node 0
        // remains the only start node.
        network.addArc(std::uniform_int_distribution<unsigned int>(0, i - 1)(random), i, score(random));
    }
    // An extra arc may repeat a pair that is already linked, which produces parallel arcs with
    // different scores. With 14 nodes there are 91 pairs, so about 23 extra arcs are expected.
    std::bernoulli_distribution extra(0.25);
    for (unsigned int i = 0; i < nodes; ++i)
        for (unsigned int j = i + 1; j < nodes; ++j)
            if (extra(random))
                network.addArc(i, j, score(random));
}

TEST(NetworkReduction, ExpandNullsCases) {
    // Removed nodes and arcs leave gaps in the numbering, and replacements take new slots. In the
    // null start case, node 1 is also entered from node 3, so it is split: copy 5 gets the arc to
    // node 4 with 2 + 1 = 3, while the original keeps 1. Node 2 has no other source, so its own
    // arc simply rises to 3. In the last case the bypass scores 1 + 1 = 2 against an existing arc
    // of 5, and EXACT keeps both by splitting node 2 into 4.
    const struct {
        const char* name;
        std::vector<unsigned int> contents;
        const char* arcs;
        bool keepUnpushable;
        bool keepEnds;
        const char* expected;
    } cases[] = {
        {"inner null joins its neighbours",
         {1, kNull, 2},
         "0>1=3 1>2=4",
         false,
         false,
         "nodes 0:1 2:2 arcs 2:0>2=7"},
        {"two nulls in a row",
         {1, kNull, kNull, 2},
         "0>1=1 1>2=2 2>3=3",
         false,
         false,
         "nodes 0:1 3:2 arcs 4:0>3=6"},
        {"null start pushes its scores forward, splitting a shared successor",
         {kNull, 2, 3, 4, 5},
         "0>1=2 0>2=2 3>1=1 1>4=1 2>4=1",
         false,
         false,
         "nodes 1:2 2:3 3:4 4:5 5:2 arcs 2:3>1=1 3:1>4=1 4:2>4=3 5:5>4=3"},
        {"null end pushes its scores back",
         {1, 2, kNull},
         "0>1=1 1>2=5",
         false,
         false,
         "nodes 0:1 1:2 arcs 0:0>1=6"},
        {"keep ends keeps null starts and ends",
         {kNull, kNull, 1, kNull},
         "0>1=1 1>2=1 2>3=1",
         false,
         true,
         "nodes 0:0 2:1 3:0 arcs 2:2>3=1 3:0>2=2"},
        {"keep unpushable keeps a null start before an end node",
         {kNull, 1},
         "0>1=4",
         true,
         false,
         "nodes 0:0 1:1 arcs 0:0>1=4"},
        {"without it the score is lost", {kNull, 1}, "0>1=4", false, false, "nodes 1:1 arcs"},
        {"a null self-loop goes with its node",
         {1, kNull, 2},
         "0>1=1 1>1=5 1>2=1",
         false,
         false,
         "nodes 0:1 2:2 arcs 3:0>2=2"},
        {"parallel arcs into a null end leave no bare end behind",
         {1, 2, kNull},
         "0>1=1 1>2=4 1>2=6",
         false,
         false,
         "nodes 0:1 1:2 3:2 arcs 0:0>1=7 3:0>3=5"},
        {"parallel arcs of different score split the destination",
         {1, kNull, 2, 3},
         "0>1=1 1>2=1 0>2=5 2>3=0",
         false,
         false,
         "nodes 0:1 2:2 3:3 4:2 arcs 2:0>2=5 3:2>3=0 5:4>3=0 6:0>4=2"},
    };
    for (auto const& c : cases) {
        Net network;
        Labelled(network, c.contents, c.arcs);
        network.expandNulls(kNull, EXACT, c.keepUnpushable, c.keepEnds);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
}

// A null self-loop is dropped with its node, but a cycle through two or more null nodes throws.
// Both cycles here, 1-2 and 1-2-4, are reported at node 1.
TEST(NetworkReduction, NullCycleIsRefusedBeforeAnythingChanges) {
    const std::pair<const char*, const char*> cycles[] = {
        {"0>1=1 1>2=1 2>1=1 2>3=1", "NNetwork::expandNulls - null nodes form a cycle through node 1"},
        {"0>1=1 1>2=1 2>4=1 4>1=1 2>3=1", "NNetwork::expandNulls - null nodes form a cycle through node 1"},
    };
    for (auto const& [arcs, error] : cycles) {
        Net network;
        Labelled(network, {1, kNull, kNull, 2, kNull}, arcs);
        // The text taken before the call must still match after the throw, so the cycle check has
        // to come before the first edit.
        const std::string before = Describe(network);
        EXPECT_EQ(ThrownText([&] { network.expandNulls(kNull, EXACT, false, false); }), error) << arcs;
        EXPECT_EQ(Describe(network), before) << arcs;
    }
}

TEST(NetworkReduction, MinimizeSharesPrefixesAndSuffixes) {
    // In the shared prefix case nodes 1 and 3 agree in label, source and score, so node 3 goes and
    // its arc returns as slot 5 from node 1. In the parallel arc case nodes 2 and 3 each have two
    // entering arcs, but node 3 is also entered from node 1. Merging them would admit the new
    // sequence 8, 1, 2, so counting arcs is not enough: sources must match one to one.
    const struct {
        const char* name;
        std::vector<unsigned int> contents;
        const char* arcs;
        const char* expected;
    } cases[] = {
        {"shared prefix",
         {9, 1, 2, 1, 3},
         "0>1=0 1>2=0 0>3=0 3>4=0",
         "nodes 0:9 1:1 2:2 4:3 arcs 0:0>1=0 1:1>2=0 5:1>4=0"},
        {"shared suffix",
         {2, 3, 4, 4, 9},
         "0>2=0 1>3=0 2>4=0 3>4=0",
         "nodes 0:2 1:3 2:4 4:9 arcs 0:0>2=0 2:2>4=0 4:1>2=0"},
        {"different scores stay apart",
         {9, 1, 2, 1, 3},
         "0>1=0 1>2=0 0>3=1 3>4=0",
         "nodes 0:9 1:1 2:2 3:1 4:3 arcs 0:0>1=0 1:1>2=0 2:0>3=1 3:3>4=0"},
        {"equal parallel arcs do not stand for two different ones",
         {9, 8, 1, 1, 2, 3},
         "0>2=0 0>2=0 0>3=0 1>3=0 2>4=0 3>5=0",
         "nodes 0:9 1:8 2:1 3:1 4:2 5:3 arcs 0:0>2=0 1:0>2=0 2:0>3=0 3:1>3=0 4:2>4=0 5:3>5=0"},
        {"parallel equal arcs leave the node in place",
         {1, 2},
         "0>1=0 0>1=0",
         "nodes 0:1 1:2 arcs 0:0>1=0 1:0>1=0"},
    };
    for (auto const& c : cases) {
        Net network;
        Labelled(network, c.contents, c.arcs);
        network.minimize(EXACT);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
}

TEST(NetworkReduction, NodesCompareByTheirArcs) {
    // The comparison looks at arcs, not contents: nodes 1 and 2 hold 11 and 12 and can still be
    // equal. EXACT also looks at a neighbour shared on the far side. With 1>3=1 and 2>3=2, a merge
    // would leave two arcs of different score into node 3, so the answer is false, whereas
    // DOUBLELINK accepts it.
    const struct {
        const char* name;
        bool entering;  // compareInputArcs, else compareOutputArcs, of nodes 1 and 2
        MergeType type;
        const char* arcs;
        bool equal;
    } cases[] = {
        {"same source, same score", true, EXACT, "0>1=3 0>2=3", true},
        {"same source, other score", true, EXACT, "0>1=3 0>2=4", false},
        {"exact: a common successor reached with another score", true, EXACT, "0>1=3 0>2=3 1>3=1 2>3=2",
         false},
        {"double link does not look at successors", true, DOUBLELINK, "0>1=3 0>2=3 1>3=1 2>3=2", true},
        {"two equal arcs of one node do not stand for two sources", true, EXACT, "0>1=3 0>1=3 0>2=3 3>2=3",
         false},
        {"ends whose common source agrees", false, EXACT, "0>1=3 3>1=4 0>2=3", true},
        {"ends whose common source differs, the first with more arcs", false, EXACT, "0>1=3 3>1=4 0>2=5",
         false},
        {"ends whose common source differs, the second with more arcs", false, EXACT, "0>1=3 0>2=5 3>2=4",
         false},
        {"every arc of the common source into the first counts", false, EXACT, "0>1=3 0>1=5 0>2=3", false},
        {"double link does not look at sources", false, DOUBLELINK, "0>1=3 3>1=4 0>2=5", true},
        {"one leaves, the other does not", false, EXACT, "0>1=3 0>2=3 1>3=0", false},
    };
    for (auto const& c : cases) {
        Net network;
        Build(network, 4, c.arcs);
        int offset = 9;
        const bool equal = c.entering ? network.compareInputArcs(1, 2, offset, c.type)
                                      : network.compareOutputArcs(1, 2, offset, c.type);
        EXPECT_EQ(equal, c.equal) << c.name;
    }
}

TEST(NetworkReduction, JoinAppendsACopyOfTheOtherNetwork) {
    // Copied nodes are numbered on from the receiver's slot count, so node 0 of the other network
    // becomes 3. Connecting arcs score 0 and follow the copied arcs.
    const struct {
        const char* name;
        bool connect;
        int deadNode;  // of the appended network, -1 for none
        const char* expected;
    } cases[] = {
        {"apart", false, -1, "nodes 0:10 1:11 2:12 3:20 4:21 arcs 0:0>1=1 1:0>2=2 2:3>4=5"},
        {"every former end reaches every copied start", true, -1,
         "nodes 0:10 1:11 2:12 3:20 4:21 arcs 0:0>1=1 1:0>2=2 2:3>4=5 3:1>3=0 4:2>3=0"},
        {"a dead slot stays dead in its place", true, 0,
         "nodes 0:10 1:11 2:12 4:21 arcs 0:0>1=1 1:0>2=2 2:1>4=0 3:2>4=0"},
    };
    for (auto const& c : cases) {
        Net network;
        Build(network, 3, "0>1=1 0>2=2");
        Net other;
        Labelled(other, {20, 21}, "0>1=5");
        // Deleting node 0 also removes its arc, which leaves node 1 as the only start, copied to
        // slot 4. The dead node still uses up slot 3, but the dead arc uses none, so the
        // connecting arcs begin at slot 2.
        if (c.deadNode >= 0)
            other.deleteNode(static_cast<unsigned int>(c.deadNode));
        network.join(other, c.connect, 7);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
        EXPECT_EQ(network.numNodes(), 5u) << c.name;
    }
    Net network;
    Build(network, 2, "0>1=3");
    // Here the source grows while it is being read. Only the two original nodes may be copied, and
    // only the former end, node 1, is linked to the copied start, node 2.
    network.join(network, true, 0);
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 2:10 3:11 arcs 0:0>1=3 1:2>3=3 2:1>2=0");
    // An empty receiver has no former ends, so connecting adds no arc and the numbering is
    // unchanged.
    Net empty;
    empty.join(network, true, 0);
    EXPECT_EQ(Describe(empty), Describe(network));
}

TEST(NetworkReduction, EveryOperationKeepsLanguageAndBestScores) {
    const struct {
        const char* name;
        void (*apply)(Net&);
    } operations[] = {
        {"expandNulls", [](Net& n) { n.expandNulls(kNull, EXACT, true, false); }},
        {"minimize", [](Net& n) { n.minimize(EXACT); }},
        {"expand, minimize, compact",
         [](Net& n) {
             // keepUnpushable is on because a score that no remaining arc can take would otherwise
             // vanish and change the language.
             n.expandNulls(kNull, EXACT, true, false);
             n.minimize(EXACT);
             n.compact();
         }},
        {"sort", [](Net& n) { ASSERT_TRUE(n.sort()); }},
        {"reverse twice",
         [](Net& n) {
             // A single reversal turns each sequence round, so only the second one makes the
             // result comparable with the language taken before.
             n.reverse();
             n.reverse();
         }},
    };
    for (auto const& operation : operations)
        for (unsigned int seed = 0; seed < 150; ++seed) {
            Net network;
            // Sizes run from 4 to 14 nodes, each met by at least 13 of the 150 seeds.
            RandomNetwork(network, seed, 4 + seed % 11);
            const Language before = LanguageOf(network);
            operation.apply(network);
            ASSERT_EQ(Text(LanguageOf(network)), Text(before)) << operation.name << " seed " << seed;
        }
}

// BESTPATH needs the derived class, because the base class merges arcs only for EXACT and
// DOUBLELINK. The reference language is taken after null expansion, so a mismatch points to
// minimize alone.
TEST(NetworkReduction, BestPathMinimisationKeepsEveryBestScore) {
    for (unsigned int seed = 0; seed < 150; ++seed) {
        NFLogProbNetwork<unsigned int> network;
        RandomNetwork(network, seed, 4 + seed % 11);
        network.expandNulls(kNull, EXACT, true, false);
        const Language before = LanguageOf(network);
        network.minimize(BESTPATH);
        ASSERT_EQ(Text(LanguageOf(network)), Text(before)) << "seed " << seed;
    }
}

}  // namespace
