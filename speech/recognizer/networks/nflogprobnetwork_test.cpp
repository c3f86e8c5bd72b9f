/*
 * Checks fixed-point networks from single conversions up to minimisation. Most tests build a small
 * graph from a text such as "0>1=-5", run one operation and compare the text Describe() gives,
 * which shows node and arc numbers as well as scores. The expected strings therefore also fix
 * which arc survives a merge. Conversions need setScale() first, whereas merging, comparing and
 * adding penalties work on the integers alone, so those tests set no scale.
 */
#include "networks/nflogprobnetwork.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nnetwork_test_util.h"

namespace {

using LogNet = NFLogProbNetwork<unsigned int>;
using Net = NNetwork<unsigned int, int>;

TEST(LogProbConversion, ToFixedRoundsHalfToEven) {
    // The products 0.5, 1.5 and 2.5 are exact ties and go to 0, 2 and 2. The first two rows are
    // ordinary rounding: -123.4 gives -123 and -123.6 gives -124.
    const struct {
        float scale;
        float value;
        int fixed;
    } cases[] = {
        {100.0f, -1.234f, -123}, {100.0f, -1.236f, -124}, {1.0f, 0.5f, 0},   {1.0f, 1.5f, 2},
        {1.0f, 2.5f, 2},         {1.0f, -0.5f, 0},        {1.0f, -1.5f, -2}, {2048.0f, -0.25f, -512},
    };
    for (auto const& c : cases) {
        LogNet network;
        network.setScale(c.scale);
        EXPECT_EQ(network.toFixed(c.value), c.fixed) << c.scale << " x " << c.value;
    }
}

TEST(LogProbConversion, NothingConvertsBeforeTheScaleIsSet) {
    LogNet network;
    EXPECT_FALSE(network.scaleSet());
    // Two guards are at work: toFixed() and scale() go through checkScale(), while the two text
    // conversions name themselves in the message.
    EXPECT_EQ(ThrownText([&] { network.toFixed(1.0f); }), "NFLogProbNetwork::checkScale() - scale not set");
    EXPECT_EQ(ThrownText([&] { network.scale(); }), "NFLogProbNetwork::checkScale() - scale not set");
    EXPECT_EQ(ThrownText([&] { network.arcToLine(5); }),
              "NFLogNetwork::arcToLine() - no fixed-point conversion set");
    EXPECT_EQ(ThrownText([&] { network.parseLineForArc(NString("J=0 S=0 E=0 l=1")); }),
              "NFLogNetwork::parseLineForArc() - no fixed-point conversion set");
}

TEST(LogProbConversion, ArcTextInAndOut) {
    LogNet network;
    network.setScale(100.0f);
    EXPECT_EQ(Text(network.arcToLine(-123)), "l=-1.230000");
    EXPECT_EQ(Text(network.arcToLine(0)), "l=0.000000");
    // A line without "l=" scores 0, the first of two "l=" fields counts, and text that is no
    // number reads as 0. The last row is a tie as well: 0.125 x 100 = 12.5 gives 12.
    const std::pair<const char*, int> lines[] = {
        {"J=0     S=0    E=1    l=-1.500000", -150},
        {"J=0 S=0 E=1", 0},
        {"J=0 S=0 E=1 l=-2 l=-3", -200},
        {"J=0 S=0 E=1 l=abc", 0},
        {"J=0\tS=0\tE=1\tl=0.125\r", 12},
    };
    for (auto const& [line, score] : lines)
        EXPECT_EQ(network.parseLineForArc(NString(line)), score) << line;
    EXPECT_EQ(ThrownText([&] { network.parseLineForArc(NString("J=0 S=0 E=1 x l=1")); }),
              "Index 2 outside of range [0,1]");
    EXPECT_EQ(network.arcScore(-77), -77.0f);
}

TEST(LogProbText, ScoresPassThroughTheFileAndTheScaleIsNeededToRead) {
    LogNet network;
    network.setScale(100.0f);
    Build(network, 3, "0>1=-150 1>2=-7 0>2=0");
    const std::string path = ScratchPath("logprob.net");
    network.write(N(path));
    LogNet back;
    back.setScale(100.0f);
    back.read(N(path));
    // The scores survive because both networks use scale 100: -150 is written as -1.5 and
    // multiplied back. The node contents come back as 0, not as the values Build() gave them.
    EXPECT_EQ(Describe(back), "nodes 0:0 1:0 2:0 arcs 0:0>1=-150 1:1>2=-7 2:0>2=0");

    LogNet unscaled;
    // The failure comes at the first arc line, when the three nodes have already been added, so a
    // failed read leaves the network partly filled.
    EXPECT_EQ(ThrownText([&] { unscaled.read(N(path)); }),
              "NFLogNetwork::parseLineForArc() - no fixed-point conversion set (in " + path + ", line 15)");
    EXPECT_EQ(unscaled.numNodes(), 3u);

    LogNet cannotWrite;
    Build(cannotWrite, 2, "0>1=-1");
    const std::string refused = ScratchPath("unscaled.net");
    EXPECT_EQ(ThrownText([&] { cannotWrite.write(N(refused)); }),
              "NFLogNetwork::arcToLine() - no fixed-point conversion set");
    // A refused write must leave no file behind.
    EXPECT_EQ(ReadBytes(refused), "<missing>");
}

TEST(LogProbMerge, ParallelArcsKeepTheBetterScore) {
    const struct {
        const char* arcs;
        const char* expected;
    } cases[] = {
        {"0>1=-5 0>1=-3", "nodes 0:10 1:11 arcs 1:0>1=-3"},
        {"0>1=-3 0>1=-3", "nodes 0:10 1:11 arcs 0:0>1=-3"},
        {"0>1=-3 0>1=-5", "nodes 0:10 1:11 arcs 0:0>1=-3"},
    };
    // On a tie the first argument is kept, so the second row leaves arc 0; in the first row arc 1
    // wins with -3 over -5.
    for (auto const& c : cases) {
        LogNet network;
        Build(network, 2, c.arcs);
        network.mergeArcs(0, 1, BESTPATH);
        EXPECT_EQ(Describe(network), c.expected) << c.arcs;
    }
    LogNet network;
    Build(network, 2, "0>1=-5 0>1=-3");
    EXPECT_EQ(
        ThrownText([&] { network.mergeArcs(0, 1, MULTIPATH); }),
        "NFLogProbNetwork<NTYPE>::mergeArcs() - merge type MULTIPATH not supported in fixed-point build");
    // The refused MULTIPATH call deleted nothing, so the same network still has both arcs here,
    // and a double-link merge leaves both in place.
    network.mergeArcs(0, 1, DOUBLELINK);
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 arcs 0:0>1=-5 1:0>1=-3");
}

TEST(LogProbMerge, MergingNodesShiftsScoresThroughOneOfThem) {
    // Node 1 is kept, node 2 removed; the leaving arcs are merged as double links so that the
    // shifted scores stay visible.
    const struct {
        const char* name;
        int offset;
        bool shiftFlag;
        MergeType inType;
        MergeType outType;
        const char* arcs;
        const char* expected;
    } cases[] = {
        {"positive offset shifts the removed node", 4, true, VITERBI, DOUBLELINK,
         "0>1=-10 0>2=-14 1>3=-1 2>3=-5", "nodes 0:10 1:11 3:13 arcs 0:0>1=-10 2:1>3=-1 5:1>3=-9"},
        {"negative offset shifts the kept node", -4, true, VITERBI, DOUBLELINK,
         "0>1=-10 0>2=-14 1>3=-1 2>3=-5", "nodes 0:10 1:11 3:13 arcs 0:0>1=-6 2:1>3=-5 5:1>3=-5"},
        {"flag false turns the choice round", 4, false, VITERBI, DOUBLELINK, "0>1=-10 0>2=-14 1>3=-1 2>3=-5",
         "nodes 0:10 1:11 3:13 arcs 0:0>1=-14 2:1>3=3 5:1>3=-5"},
        {"exact ignores the offset", 4, true, EXACT, EXACT, "0>1=-10 0>2=-10 1>3=-1 2>3=-1",
         "nodes 0:10 1:11 3:13 arcs 0:0>1=-10 2:1>3=-1"},
    };
    // In the first row (4 > 0) equals the flag, so node 2 is shifted by -4: its entering arc goes
    // from -14 to -10 and its leaving arc from -5 to -9. The entering arcs then tie at -10 and arc
    // 0 stays. In the second row node 1 is shifted by -4 instead: -10 becomes -6, which beats -14,
    // and -1 becomes -5.
    for (auto const& c : cases) {
        LogNet network;
        Build(network, 4, c.arcs);
        network.mergeNodes(1, 2, c.offset, c.inType, c.outType, c.shiftFlag);
        EXPECT_EQ(Describe(network), c.expected) << c.name;
    }
    LogNet network;
    Build(network, 3, "0>1=-1 0>2=-1");
    EXPECT_EQ(
        ThrownText([&] { network.mergeNodes(1, 2, 0, MULTIPATH, EXACT, true); }),
        "NFLogProbNetwork<NTYPE>::mergeNodes() - merge type MULTIPATH not supported in fixed-point build");
    // The pair has to be checked before any shift; with the offset of 3 a later check would throw
    // with the scores of node 2 already changed.
    EXPECT_EQ(ThrownText([&] { network.mergeNodes(2, 2, 3, VITERBI, VITERBI, true); }),
              "NNetwork::mergeNodes - cannot merge node 2 into itself");
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 2:12 arcs 0:0>1=-1 1:0>2=-1");
}

TEST(LogProbMerge, ComparisonsFindOneScoreDifference) {
    const struct {
        const char* name;
        const char* arcs;
        bool entering;
        bool equal;
        int offset;
    } cases[] = {
        {"entering arcs better by 3", "0>1=-2 4>1=-4 0>2=-5 4>2=-7", true, true, 3},
        {"differences that vary", "0>1=-2 4>1=-4 0>2=-5 4>2=-6", true, false, 0},
        {"a neighbour missing", "0>1=-2 4>1=-4 0>2=-5 3>2=-7", true, false, 0},
        {"no entering arcs", "1>3=-1 2>3=-1", true, true, 0},
        {"leaving arcs worse by 2", "1>3=-6 2>3=-4 1>4=-3 2>4=-1", false, true, -2},
        {"leaving counts differ", "1>3=-6 2>3=-4 1>4=-3", false, false, 0},
    };
    // The offset is the score at node 1 minus that at node 2: -2 - -5 and -4 - -7 both give 3,
    // while -4 - -6 gives 2 and spoils the match. In the missing-neighbour row the arc counts
    // agree, but node 1 is entered from 4 and node 2 from 3.
    for (auto const& c : cases) {
        LogNet network;
        Build(network, 5, c.arcs);
        // Starting from 99 shows that the comparison itself writes the 0 when neither node has
        // arcs on that side.
        int offset = 99;
        const bool equal = c.entering ? network.compareInputArcs(1, 2, offset, VITERBI)
                                      : network.compareOutputArcs(1, 2, offset, VITERBI);
        EXPECT_EQ(equal, c.equal) << c.name;
        // A failed comparison may leave the last difference it accepted in the offset, so the
        // value means something only on success.
        if (c.equal) {
            EXPECT_EQ(offset, c.offset) << c.name;
        }
    }
    LogNet network;
    Build(network, 5, "0>1=-2 0>2=-5");
    int offset = 0;
    EXPECT_FALSE(network.compareInputArcs(1, 2, offset, EXACT));
    Net plain;
    Build(plain, 3, "0>1=-2 0>2=-2");
    // Finding a constant shift needs to know that arc contents are scores, so the plain network
    // refuses this type.
    EXPECT_EQ(ThrownText([&] { plain.compareInputArcs(1, 2, offset, VITERBI); }),
              "NNetwork::compareInputArcs - base class only does EXACT or DOUBLELINK merge");
}

TEST(LogProbMerge, BestPathMinimisationKeepsEveryPathScore) {
    // Two words after "a" whose paths differ only by a constant score: one merge, and the
    // difference moves onto the arcs so that both paths keep their totals.
    LogNet network;
    Build(network, 5, "0>1=-1 0>2=-4 1>3=-2 2>3=-2 3>4=0");
    // Gives node 2 the same word as node 1 in place of its own 12, so that the two can be merged.
    network.nodeContent(2) = 11;
    network.minimize(BESTPATH);
    // The one path left scores -1 - 2 + 0 = -3, the better of the original -3 and -6.
    EXPECT_EQ(Describe(network), "nodes 0:10 1:11 3:13 4:14 arcs 0:0>1=-1 2:1>3=-2 4:3>4=0");
}

TEST(LogProbWordPenalty, EveryWordButTheExcludedPaysOnce) {
    LogNet network;
    network.addNode(5);
    network.addNode(7);
    network.addNode(9);
    network.addArc(0, 1, -1);
    network.addArc(1, 2, -2);
    NLinkedList<unsigned int> excluded;
    excluded.append(7);
    network.addWordpenToArcs(-10, excluded);
    // Word 7 is excluded, so arc 0 gets nothing for entering node 1, but it leaves the start node
    // and pays for word 5: -1 - 10 = -11. Arc 1 pays for word 9.
    EXPECT_EQ(Describe(network), "nodes 0:5 1:7 2:9 arcs 0:0>1=-11 1:1>2=-12");
    NLinkedList<unsigned int> none;
    network.addWordpenToArcs(-1, none);
    // With nothing excluded arc 0 pays twice, for words 5 and 7, and goes from -11 to -13; arc 1
    // pays once.
    EXPECT_EQ(Describe(network), "nodes 0:5 1:7 2:9 arcs 0:0>1=-13 1:1>2=-13");
}

}  // namespace
