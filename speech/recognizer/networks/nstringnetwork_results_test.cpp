// Result placement: tokens pushed forwards and backwards along the arcs, and result nodes
// folded into their neighbours.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "networks/nnetwork_test_util.h"
#include "networks/nstringnetwork.h"
#include "networks/nstringnetwork_test_util.h"

namespace {

// Lists the live nodes in ascending number and leaves out arcs and scores, so it suits checks
// where only the placement of tokens matters. The separator depends on the text gathered so far: a
// live node with empty content at the front leaves no trace, and nodes holding "" and "b" give
// "b".
std::string Contents(NStringNetwork const& network) {
    std::string text;
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        if (network.node(n).ok)
            text += (text.empty() ? "" : ", ") + Text(network.node(n).content);
    return text;
}

}  // namespace

// A token moves on only when the nodes on the other side of the arcs agree on it. Forwards the
// shared tokens at the end of the results go to the successor, backwards the shared tokens at the
// front go to the predecessor, so the order along a path is kept.
TEST(NStringNetworkResultsTest, PushingMovesSharedTokensAlongTheArcs) {
    struct Case {
        std::string contents;
        std::string arcs;
        std::string prefix;
        bool forward;
        std::string expected;
    };
    // In "a//X Y,b//Y,c,d" both nodes entering c end in Y, so Y leaves them, passes through c and
    // stops on d, which has no successor. X stays on a because b has no X to give up with it.
    const Case cases[] = {
        {"call,home//HOME,now", "0-1 1-2", "//", true, "call, home, now//HOME"},
        {"call,home//HOME,now", "0-1 1-2", "//", false, "call//HOME, home, now"},
        {"go,left//L X,right//R X,stop", "0-1 0-2 1-3 2-3", "//", true, "go, left//L, right//R, stop//X"},
        {"go,left//L,right//R,stop", "0-1 0-2 1-3 2-3", "//", true, "go, left//L, right//R, stop"},
        {"go,left//X L,right//X R,stop", "0-1 0-2 1-3 2-3", "//", false, "go//X, left//L, right//R, stop"},
        {"a//X,b,c", "0-2 1-2", "//", true, "a//X, b, c"},
        {"a//X,pass,end", "0-1 1-2", "//", true, "a, pass, end//X"},
        {"a//X Y,b//Y,c,d", "0-2 1-2 2-3", "//", true, "a//X, b, c, d//Y"},
        {"a//X,b//X,c", "0-2 1-2", "//", true, "a, b, c//X"},
        {"call,home//HOME,now", "0-1 1-2", "", true, "call, home//HOME, now"},
        {"s,a//T,b//T,e", "0-1 0-2 1-3 2-3", "//", true, "s, a, b, e//T"},
    };
    for (Case const& c : cases) {
        NStringNetwork network = StringNet(c.contents, c.arcs);
        network.pushbackResults(NString(c.prefix.c_str()), false, NString(" "), NString(" "), c.forward);
        EXPECT_EQ(Contents(network), c.expected) << c.contents << (c.forward ? " forwards" : " backwards");
    }
}

TEST(NStringNetworkResultsTest, TokensSplitAndJoinByFieldOrCharacter) {
    NStringNetwork network = StringNet("ab c,,x", "");
    // Node 2 holds "x" until it is deleted here. The token array must still have an entry for it,
    // an empty one, because its indexes are node numbers.
    network.deleteNode(2);
    NArray<NArray<NString> > tokens;
    NArray<NString> joined;
    struct Case {
        bool byCharacter;
        std::string separator;
        bool reversed;
        std::string first;
    };
    // The same two arrays serve every case, so each call has to replace what the case before left
    // in them. An empty separator without splitting by character keeps the content as one token,
    // blank included.
    for (Case const& c :
         {Case{false, " ", false, "ab|c"}, Case{false, " ", true, "c|ab"}, Case{false, "", false, "ab c"},
          Case{true, " ", false, "a|b| |c"}, Case{true, "", true, "c| |b|a"}}) {
        network.separateNodeContent(tokens, c.byCharacter, NString(c.separator.c_str()), c.reversed);
        ASSERT_EQ(tokens.size(), 3u);
        EXPECT_EQ(Text(tokens[0].join("|")), c.first);
        EXPECT_EQ(tokens[1].size(), 0u);
        EXPECT_EQ(tokens[2].size(), 0u);
        // Joining gets the same reversed flag as splitting and so restores reading order: "ab c"
        // split in reverse gives c, ab and joins to "ab+c".
        network.coaleseNodeContent(joined, tokens, c.reversed, NString("+"));
        EXPECT_EQ(Text(joined[0]), c.byCharacter ? (c.reversed ? "a+b+ +c" : "a+b+ +c")
                                                 : (c.separator.empty() ? "ab c" : "ab+c"));
        EXPECT_EQ(Text(joined[1]), "");
    }
}

TEST(NStringNetworkResultsTest, ResultNodesFoldIntoTheirNeighbours) {
    struct Case {
        std::string contents;
        std::string arcs;
        bool keepEnds;
        std::string expected;
    };
    // An arc reads number:from>to=score. In the first case R has one arc in and one out and goes
    // back to call; node 1 and arcs 0 and 1 disappear, and the new arc 2 joins 0 to 2. A result
    // node at the start has no predecessor and folds forwards into go, unless the ends are kept.
    const Case cases[] = {
        {"call,//R,home", "0-1 1-2", false, "nodes 0:call//R 2:home arcs 2:0>2=0"},
        {"//R,go,home//H", "0-1 1-2", false, "nodes 1:go//R 2:home//H arcs 1:1>2=0"},
        {"//R,go,home//H", "0-1 1-2", true, "nodes 0://R 1:go 2:home//H arcs 0:0>1=0 1:1>2=0"},
        // More entering than leaving arcs: forwards, and the successor that d also reaches is
        // copied first, so that d's paths keep their results.
        {"a,b,//R,c//S,d", "0-2 1-2 2-3 4-3", false,
         "nodes 0:a 1:b 3:c//S 4:d 5:c//R S arcs 3:4>3=0 5:0>5=0 6:1>5=0"},
        {"a,b//S,//R T,c", "0-2 1-2 2-3", false, "nodes 0:a 1:b//S 3:c//R T arcs 3:0>3=0 4:1>3=0"},
        {"a,//R,b//S", "0-1 1-2", false, "nodes 0:a//R 2:b//S arcs 2:0>2=0"},
        // Backwards, the predecessor that also leads to c is copied first.
        {"a,//R,b//S,c", "0-1 0-3 1-2 3-2", false,
         "nodes 0:a 2:b//S 3:c 4:a//R arcs 1:0>3=0 3:3>2=0 5:4>2=0"},
    };
    for (Case const& c : cases) {
        NStringNetwork network = StringNet(c.contents, c.arcs);
        network.expandContentNulls(NString("//"), c.keepEnds);
        EXPECT_EQ(Describe(network), c.expected) << c.contents;
    }
    // Without arcs there is no neighbour to take R, so folding would lose it and is refused.
    // Keeping the ends, as in the next network, lets the node stand.
    NStringNetwork alone = StringNet("a,//R", "");
    EXPECT_EQ(ThrownText([&] { alone.expandContentNulls(NString("//"), false); }),
              "NStringNetwork::expandContentNulls() - isolated null resultnode");
    NStringNetwork kept = StringNet("a,//R", "");
    kept.expandContentNulls(NString("//"), true);
    EXPECT_EQ(Contents(kept), "a, //R");
    // An arc from the result node to itself makes it its own neighbour, so it can't be folded
    // away.
    NStringNetwork loop = StringNet("a,//R,b", "0-1 1-1 1-2");
    EXPECT_EQ(ThrownText([&] { loop.expandContentNulls(NString("//"), false); }),
              "NStringNetwork::expandContentNulls() - nullnode in tight loop");
    NStringNetwork words = StringNet("a,b", "0-1");
    words.expandContentNulls(NString(), false);
    EXPECT_EQ(Contents(words), "a, b");
}

TEST(NStringNetworkResultsTest, ResultsOnACycleNoStartReachesAreRefusedNotMovedForEver) {
    struct Case {
        std::string contents;
        std::string arcs;
        bool forward;
    };
    // Forwards a cycle needs a way in from a node without entering arcs; s and t in the third case
    // exist but don't lead to it. Backwards the roles turn round: s enters the cycle of a and b,
    // but no arc leaves it for an end node.
    const Case cases[] = {
        {"a//X", "0-0", true},
        {"a//X,b", "0-1 1-0", true},
        {"s,t,a//X,b", "0-1 2-3 3-2", true},
        {"s,a//X,b", "0-1 1-2 2-1", false},
    };
    for (Case const& c : cases) {
        NStringNetwork network = StringNet(c.contents, c.arcs);
        // Taken before the call to show that the refusal comes before any token has moved.
        const std::string before = Describe(network);
        const std::string thrown = ThrownText(
            [&] { network.pushbackResults(NString("//"), false, NString(" "), NString(" "), c.forward); });
        EXPECT_NE(thrown.find("carries results but no start node reaches it"), std::string::npos)
            << c.contents;
        EXPECT_EQ(Describe(network), before);
    }
    // The arcs of the last case above, now forwards, where s does reach the cycle. X moves from a
    // to b and stops there: b leads back to a, but a is also entered from s, which has no X to
    // share.
    NStringNetwork reached = StringNet("s,a//X,b", "0-1 1-2 2-1");
    reached.pushbackResults(NString("//"), false, NString(" "), NString(" "), true);
    EXPECT_EQ(Contents(reached), "s, a, b//X");
}

// The order in which the rescorer puts a compiled grammar's results on its words: backwards,
// forwards, then the result nodes folded away. Along every path the result tokens stay in order.
TEST(NStringNetworkResultsTest, CompiledGrammarsEndWithTheirResultsOnWordNodes) {
    struct Case {
        std::string grammar;
        std::string expected;
    };
    // Results written before, between or after the words all end on word nodes. In the second
    // grammar START and END both gather on now, still in that order. In the third no arc is left,
    // as go and stop are each a whole path and each gets its own CMD.
    const Case cases[] = {
        {"call ( john //JOHN | mary //MARY ) now",
         "nodes 0:call 1:john//JOHN 2:mary//MARY 3:now arcs 0:0>1=0 1:0>2=0 2:1>3=0 3:2>3=0"},
        {"//START call ( john | mary ) now //END",
         "nodes 0:call 1:john 2:mary 3:now//START END arcs 0:0>1=0 1:0>2=0 2:1>3=0 3:2>3=0"},
        {"( go //GO | stop //STOP ) //CMD", "nodes 0:go//GO CMD 1:stop//STOP CMD arcs"},
        {"call //X ( a | b )", "nodes 0:call 1:a//X 2:b//X arcs 0:0>1=0 1:0>2=0"},
    };
    const NString prefix("//");
    for (Case const& c : cases) {
        NStringNetwork network;
        network.setScale(1.0f);
        ASSERT_TRUE(network.loadRegex(NString(c.grammar.c_str()).split(NString(" "), 0xFFFFFFFFu), false));
        for (bool forward : {false, true}) {
            network.pushbackResults(prefix, false, NString(" "), NString(" "), forward);
            network.expandNulls(NString(), EXACT, false, false);
            network.minimize(EXACT);
        }
        network.expandContentNulls(prefix, false);
        // Closes the gaps that removed nodes and arcs leave in the numbering, so the expected
        // texts count from 0 without holes.
        network.compact();
        EXPECT_EQ(Describe(network), c.expected) << c.grammar;
    }
}
