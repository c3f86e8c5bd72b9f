// The state network: its result accessors, reversal with LM scores, result markers pushed to
// the ends of their stretches and the markers of convergent points.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/nerror_test_util.h"
#include "networks/nstatenetwork.h"
#include "networks/nstatenetwork_test_util.h"

namespace {

const unsigned int kNone = NStateNetwork::kNone;

// The result ids by node number. Entries 0 and 1 belong to the end and start node, so the states
// given to LayOut begin at index 2.
std::vector<unsigned int> Markers(NStateNetwork const& network) {
    std::vector<unsigned int> markers;
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        markers.push_back(network.node(n).content.resultId);
    return markers;
}

// The position of a text in the list is its result number.
void SetStrings(NStateNetwork& network, std::vector<char const*> const& texts) {
    NArray<NString> strings(static_cast<unsigned int>(texts.size()));
    for (unsigned int i = 0; i < texts.size(); ++i)
        strings[i] = texts[i];
    network.resultStrings().build(strings);
}

}  // namespace

TEST(NStateNetworkTest, ResultAccessorsAnswerNoneBeyondTheirTables) {
    NStateNetwork network;
    LayOut(network, {State(3, 0), State(4, 1)}, {{1, 2, -1}, {2, 3, -2}, {3, 0, 0}});
    // The tables are filled after LayOut, whose reset would empty them again. Writing past the end
    // makes a table grow: setting only phone entry 1 gives two entries, and entry 0 reads 0 below.
    network.wordIds()[0] = 17;
    network.pronIds()[0] = 1;
    network.phoneIds()[1] = 5;
    network.lmScores()[1] = -40;
    SetStrings(network, {"go"});
    EXPECT_EQ(network.numWordResults(), 1u);
    EXPECT_EQ(network.wordResult(0), 17u);
    EXPECT_EQ(network.wordResult(1), kNone);
    EXPECT_EQ(network.pronResult(0), 1u);
    EXPECT_EQ(network.pronResult(7), kNone);
    EXPECT_EQ(network.phoneResult(0), 0u);
    EXPECT_EQ(network.phoneResult(1), 5u);
    EXPECT_EQ(network.phoneResult(2), kNone);
    EXPECT_EQ(network.lmScore(1), -40);
    EXPECT_EQ(network.lmScore(2), 0);
    EXPECT_EQ(network.lmScore(1000), 0);
    EXPECT_EQ(Text(network.stringResult(0)), "go");
    EXPECT_EQ(Text(network.stringResult(1)), "");
    // While state results are off, the answer is none even for 4, one past the last node 3, and no
    // node check is made. Once they are on, the same index throws.
    for (unsigned int n = 0; n < 5; ++n)
        EXPECT_EQ(network.gmmIdResult(n), kNone);
    network.setStateResults(true);
    EXPECT_EQ(network.gmmIdResult(2), 3u);
    EXPECT_EQ(network.gmmIdResult(3), 4u);
    EXPECT_EQ(ThrownText([&] { network.gmmIdResult(4); }),
              "NCompactNetwork::nodeCheck: node 4 invalid (must be 1 - 4 and ok)");
}

// Mode and scale are set before LayOut, so they have to survive its reset as well as the explicit
// one. The two nodes that remain are the end node 0 and the start node 1.
TEST(NStateNetworkTest, ResetEmptiesTheTablesButKeepsModeAndScale) {
    NStateNetwork network;
    EXPECT_EQ(ThrownText([&] { network.scale(); }), "NFLogProbNetwork::checkScale() - scale not set");
    network.setScale(1024.0f);
    network.setStateResults(true);
    LayOut(network, {State(1, 0)}, {{1, 2, 0}, {2, 0, 0}});
    network.wordIds()[0] = 1;
    network.lmScores()[0] = 2;
    SetStrings(network, {"a"});
    network.reset();
    EXPECT_EQ(network.numNodes(), 2u);
    EXPECT_EQ(network.numArcs(), 0u);
    EXPECT_EQ(network.wordIds().size(), 0u);
    EXPECT_EQ(network.lmScores().size(), 0u);
    EXPECT_EQ(network.resultStrings().size(), 0u);
    EXPECT_TRUE(network.stateResults());
    EXPECT_EQ(network.scale(), 1024.0f);
}

TEST(NStateNetworkTest, ReversalKeepsEachLMScoreWithItsArc) {
    for (bool push : {false, true}) {
        NStateNetwork network;
        // The two arcs from 2 to 4 differ only in their content, -3 and -4, so a reversal that
        // swapped the scores of parallel arcs would show.
        LayOut(network, {State(0), State(1), State(2, 0), State(3, 1)},
               {{1, 2, -1}, {1, 3, -2}, {2, 4, -3}, {2, 4, -4}, {3, 5, -5}, {4, 0, -6}, {5, 0, -7}});
        std::map<std::tuple<unsigned int, unsigned int, int>, int> lm;
        for (unsigned int n = 0; n < network.numNodes(); ++n)
            for (unsigned int a = network.outArcs(n).first; a < network.outArcs(n).end; ++a) {
                // Arc content and source node make every score different: arc 1 -> 2 with content
                // -1 gets -101, and the parallel arcs from node 2 get -302 and -402.
                network.lmScores()[a] = network.arc(a).content * 100 - static_cast<int>(n);
                lm[{network.arc(a).to, n, network.arc(a).content}] = network.lmScores()[a];
            }
        network.reverse(push);
        ASSERT_EQ(network.lmScores().size(), network.numArcs());
        // After the reversal n is the former target and arc(a).to the former source, which is the
        // order of the key stored above. The extra parentheses keep the commas inside the braces
        // from splitting the macro's arguments.
        for (unsigned int n = 0; n < network.numNodes(); ++n)
            for (unsigned int a = network.outArcs(n).first; a < network.outArcs(n).end; ++a)
                EXPECT_EQ(network.lmScore(a), (lm[{n, network.arc(a).to, network.arc(a).content}]))
                    << push << " arc " << a;
        // Without pushing, the markers stay on nodes 4 and 5, where LayOut put them; reversal
        // alone touches only arcs and scores.
        if (!push) {
            EXPECT_EQ(Markers(network), (std::vector<unsigned int>{kNone, kNone, kNone, kNone, 0, 1}));
        }
    }
}

TEST(NStateNetworkTest, ReversalWithPushingMovesMarkersToTheLastStatesOfTheirStretch) {
    // Forward: start -> a1 a2 a3(word 0) -> b1 b2(word 1) -> end; markers on the last states.
    NStateNetwork network;
    LayOut(network, {State(0), State(1), State(2, 0), State(3), State(4, 1)},
           {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}, {5, 6, 0}, {6, 0, 0}});
    // The reversed chain is 0 -> 6 -> 5 -> 4 -> 3 -> 2 -> 1. Result 1 moves from 6 to 5, whose
    // successor 4 is marked; result 0 moves from 4 by way of 3 to 2, whose successor is the end
    // node 1.
    network.reverse(true);
    // Reversed: end(1)... the markers stand on the first states of their words in the new
    // direction, whose next state is the other word's marker or the end node.
    EXPECT_EQ(Markers(network), (std::vector<unsigned int>{kNone, kNone, 0, kNone, kNone, 1, kNone}));
}

// In the branching case, nodes 3 and 4 both lead to the marked node 5, so both take result 0 from
// node 2. In the self-loop case, node 3 has only the end node left once its arc to itself is
// skipped. In the last case node 3 has no successor at all, and result 0 disappears.
TEST(NStateNetworkTest, PushingFollowsEachStretchToMarkedSuccessorsOrTheEnd) {
    const struct {
        char const* name;
        std::vector<NStateNetNode> states;
        std::vector<StateArc> arcs;
        // Expected result ids for nodes 0, 1, 2 and so on; a 0 at index 4 means that node 4
        // carries result 0, not that it has none.
        std::vector<unsigned int> markers;
    } cases[] = {
        {"chain to the end",
         {State(0, 0), State(1), State(2)},
         {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 0, 0}},
         {kNone, kNone, kNone, kNone, 0}},
        {"a self-loop does not count",
         {State(0, 0), State(1)},
         {{1, 2, 0}, {2, 2, 0}, {2, 3, 0}, {3, 3, 0}, {3, 0, 0}},
         {kNone, kNone, kNone, 0}},
        {"stretch up to the next marker",
         {State(0, 0), State(1), State(2, 1)},
         {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 0, 0}},
         {kNone, kNone, kNone, 0, 1}},
        {"branches that meet again",
         {State(0, 0), State(1), State(2), State(3, 1)},
         {{1, 2, 0}, {2, 3, 0}, {2, 4, 0}, {3, 5, 0}, {4, 5, 0}, {5, 0, 0}},
         {kNone, kNone, kNone, 0, 0, 1}},
        {"a stretch that ends nowhere loses its marker",
         {State(0, 0), State(1)},
         {{1, 2, 0}, {2, 3, 0}},
         {kNone, kNone, kNone, kNone}},
    };
    for (auto const& c : cases) {
        NStateNetwork network;
        LayOut(network, c.states, c.arcs);
        network.pushForwardAllResultMarkers();
        EXPECT_EQ(Markers(network), c.markers) << c.name;
    }
}

// In the loop case there are 5 nodes, and the walk takes 2, 3, 4, 3, 4 before the sixth take
// exceeds the limit. In the mixed case node 3 has two successors of which only node 4 is marked.
// In the clash, node 4 receives result 0 from node 2 and then result 1 from node 3.
TEST(NStateNetworkTest, PushingRefusesLoopsMixedEndsAndClashes) {
    const struct {
        char const* name;
        std::vector<NStateNetNode> states;
        std::vector<StateArc> arcs;
        char const* message;
    } cases[] = {
        {"a loop inside the result",
         {State(0, 0), State(1), State(2)},
         {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 3, 0}},
         "NStateNetwork::pushForwardAllResultMarkers() - too many path steps - there must be a within-result "
         "loop"},
        {"a marked and an unmarked successor",
         {State(0, 0), State(1), State(2, 1), State(3)},
         {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {3, 5, 0}, {4, 0, 0}, {5, 0, 0}},
         "NStateNetwork::pushForwardAllResultMarkers() - point in network where both result and non-result "
         "occurs"},
        {"two results ending on one state",
         {State(0, 0), State(1, 1), State(2)},
         {{1, 2, 0}, {1, 3, 0}, {2, 4, 0}, {3, 4, 0}, {4, 0, 0}},
         "NStateNetwork::pushForwardAllResultMarkers() - clashing results"},
    };
    for (auto const& c : cases) {
        NStateNetwork network;
        LayOut(network, c.states, c.arcs);
        EXPECT_EQ(ThrownText([&] { network.pushForwardAllResultMarkers(); }), c.message) << c.name;
    }
}

TEST(NStateNetworkTest, ConvergentPointsGiveTheStatesBeforeThemANewEmptyResult) {
    // Two words (states 2 and 3) each followed by a state of their own that leads to state 6.
    const std::vector<NStateNetNode> states{State(0, 0), State(1, 1), State(2), State(3), State(4)};
    const std::vector<StateArc> arcs{{1, 2, 0}, {1, 3, 0}, {2, 4, 0}, {3, 5, 0},
                                     {4, 6, 0}, {5, 6, 0}, {6, 0, 0}};
    {
        NStateNetwork network;
        LayOut(network, states, arcs);
        network.markConvergentNodes();
        // Node 6 is reached with the labels 2 and 3 and becomes convergent, so nodes 4 and 5
        // before it are marked. With every table empty the shared result number is 0. Node 6
        // itself stays unmarked, because the end node is reached only through it.
        EXPECT_EQ(Markers(network), (std::vector<unsigned int>{kNone, kNone, 0, 1, 0, 0, kNone}));
        EXPECT_EQ(network.wordIds().size(), 0u);
        EXPECT_EQ(network.resultStrings().size(), 0u);
    }
    {
        NStateNetwork network;
        LayOut(network, states, arcs);
        // Two words and two texts make 2 the new result number. Both tables grow to three entries,
        // with no word and an empty text in the last, while the unused pronunciation table stays
        // empty.
        network.wordIds()[0] = 5;
        network.wordIds()[1] = 6;
        SetStrings(network, {"left", "right"});
        network.markConvergentNodes();
        EXPECT_EQ(Markers(network), (std::vector<unsigned int>{kNone, kNone, 0, 1, 2, 2, kNone}));
        ASSERT_EQ(network.wordIds().size(), 3u);
        EXPECT_EQ(network.wordIds()[2], kNone);
        EXPECT_EQ(network.pronIds().size(), 0u);
        ASSERT_EQ(network.resultStrings().size(), 3u);
        EXPECT_EQ(Text(network.stringResult(1)), "right");
        EXPECT_EQ(Text(network.stringResult(2)), "");
    }
    {
        NStateNetwork network;
        LayOut(network, states, arcs);
        // With state results on, the call returns at once and the markers stay as laid out.
        network.setStateResults(true);
        network.markConvergentNodes();
        EXPECT_EQ(Markers(network), (std::vector<unsigned int>{kNone, kNone, 0, 1, kNone, kNone, kNone}));
    }
}

TEST(NStateNetworkTest, ConvergentPointsOfALoopAreFoundWithoutAStackToWalk) {
    // A word loop: the loop's entry state has a predecessor the walk has not taken yet.
    NStateNetwork network;
    LayOut(network, {State(0), State(1, 0)}, {{1, 2, 0}, {2, 3, 0}, {3, 2, 0}, {3, 0, 0}});
    // After node 1 is taken, node 2 still waits for node 3 and the stack is empty, so node 2 is
    // taken as convergent. Node 1 leads to it and gets result 0, the number used when all tables
    // are empty; node 3 leads to it too but keeps the marker it had.
    network.markConvergentNodes();
    EXPECT_EQ(Markers(network), (std::vector<unsigned int>{kNone, 0, kNone, 0}));
}

TEST(NStateNetworkTest, TheDumpAddsTheResultTablesToTheCompactListing) {
    NStateNetwork network;
    LayOut(network, {State(9, 0)}, {{1, 2, -5}, {2, 0, 0}});
    network.wordIds()[0] = 3;
    network.lmScores()[0] = -2;
    // Setting the second score, though it is 0, gives the table two entries and so a second line
    // in the dump. The pronunciation and phone tables are empty and still print their frame.
    network.lmScores()[1] = 0;
    SetStrings(network, {"stop"});
    std::ostringstream text;
    text << network;
    EXPECT_EQ(
        text.str(),
        "start NCompactNetwork:\nnodes (3):\n0: <NULL>\n1: <NULL>\n2: { gmm: 9, resultId: 0 }\narcs (2):\n"
        "0: From 1 to 2 : -5\n1: From 2 to 0 : 0\nend NCompactNetwork:\n"
        "String Result:\nstart NStringBlock:\nstop\nend NStringBlock:\n"
        "Word Result:\nstart NArray:\n3\nend NArray:\n"
        "Pron Result:\nstart NArray:\nend NArray:\n"
        "Phone Result:\nstart NArray:\nend NArray:\n"
        "LM Scores:\nstart NArray:\n-2\n0\nend NArray:\n");
}
