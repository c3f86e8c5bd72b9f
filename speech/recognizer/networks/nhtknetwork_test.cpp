// Word lattices: the node and arc fields of the lattice text format, the header fields and their
// defaults, word chains, word penalties, the merges, and symbol networks made from a lattice.
#include "networks/nhtknetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/ndict_test_util.h"
#include "networks/nsymbolnetwork.h"

namespace {

// Fields are joined by bars so that an empty word still shows its place: a line without W gives
// "0||0".
std::string Node(NHTKNodeContent const& c) {
    std::ostringstream text;
    text << c.time << "|" << c.word << "|" << c.variant;
    return text.str();
}

// Scores appear as the raw fixed-point integers, before any scale is applied. Dead slots are left
// out, so a merge that deletes an arc shows up as a shorter text, and arc indices are not part of
// the result.
std::string Arcs(NHTKNetwork const& lattice) {
    std::string text;
    for (unsigned int a = 0; a < lattice.numArcs(); ++a)
        if (lattice.arc(a).ok)
            text += (text.empty() ? "" : " ") + std::to_string(lattice.arc(a).from) + ">" +
                    std::to_string(lattice.arc(a).to) + "=" +
                    std::to_string(lattice.arc(a).content.acousticScore) + "," +
                    std::to_string(lattice.arc(a).content.lmScore);
    return text;
}

// Every slot is listed, dead or live. The separator depends on the index and not on the text so
// far, so an empty first word would still be followed by a space.
std::string Words(NHTKNetwork const& lattice) {
    std::string text;
    for (unsigned int n = 0; n < lattice.numNodes(); ++n)
        text += (n == 0 ? "" : " ") + Text(lattice.node(n).content.word);
    return text;
}

}  // namespace

TEST(NHTKNetworkTest, NodeAndArcLinesReadAndWriteTheirFields) {
    // No scale is set at first. Node lines need none, but the arc methods refuse to work until
    // setScale is called further down.
    NHTKNetwork lattice;
    struct NodeCase {
        std::string line;
        std::string content;
        std::string written;
    };
    // The cases cover tabs as separators, an unknown key that is ignored, a time that is no number
    // and reads as 0, a repeated W whose last value wins, and a missing W. When written, v appears
    // only if it is not 0.
    const NodeCase nodes[] = {
        {"I=0 t=0 W=!NULL", "0|!NULL|0", "t=0.00  W=!NULL             "},
        {"I=3  t=1.25\tW=home v=2", "1.25|home|2", "t=1.25  W=home                v=2  "},
        {"I=4 x=1 t=abc W=a W=b", "0|b|0", "t=0.00  W=b                 "},
        {"I=5", "0||0", "t=0.00  W=                  "},
    };
    for (NodeCase const& c : nodes) {
        const NHTKNodeContent content = lattice.parseLineForNode(NString(c.line.c_str()));
        EXPECT_EQ(Node(content), c.content) << c.line;
        EXPECT_EQ(Text(lattice.nodeToLine(content)), c.written) << c.line;
    }
    // A field without "=" is refused, whereas an unknown key such as x=1 above is skipped.
    EXPECT_EQ(ThrownText([&] { lattice.parseLineForNode(NString("I=1 t")); }),
              "Index 2 outside of range [0,1]");
    EXPECT_EQ(ThrownText([&] { lattice.parseLineForNode(NString("")); }),
              "NLinkedList::NIterator::operator++ Attempted to access non-existent list element\n");

    // Parsing, writing and scoring an arc each convert between text or float and fixed point, so
    // each one refuses an unset scale and names itself in the message.
    EXPECT_EQ(ThrownText([&] { lattice.parseLineForArc(NString("J=0 S=0 E=1 a=1")); }),
              "NHTKNetwork::parseLineForArc() - no fixed-point conversion set");
    EXPECT_EQ(ThrownText([&] { lattice.arcToLine(NHTKArcContent()); }),
              "NHTKNetwork::arcToLine() - no fixed-point conversion set");
    EXPECT_EQ(ThrownText([&] { lattice.arcScore(NHTKArcContent()); }),
              "NHTKNetwork::arcScore() - no fixed-point conversion set");
    lattice.setScale(100.0f);
    // At scale 100, -10.5 is stored as -1050 and -2.25 as -225. The keys r and d leave no trace in
    // the content.
    const NHTKArcContent arc = lattice.parseLineForArc(NString("J=0 S=0 E=1 a=-10.5 l=-2.25 r=3 d=x"));
    EXPECT_EQ(arc.acousticScore, -1050);
    EXPECT_EQ(arc.lmScore, -225);
    EXPECT_EQ(Text(lattice.arcToLine(arc)), "a=-10.50    l=-2.250  ");
    EXPECT_EQ(lattice.arcScore(arc), -10.5f - 2.25f);
    lattice.LMScale() = 10.0f;
    // Only the LM part is multiplied by the LM scale: -10.5 + 10 * -2.25 = -33. Before, at the
    // default LM scale of 1, the sum was -12.75.
    EXPECT_EQ(lattice.arcScore(arc), -33.0f);
    EXPECT_EQ(ThrownText([&] { lattice.parseLineForArc(NString("J=0 S=0")); }),
              "NLinkedList::NIterator::operator++ Attempted to access non-existent list element\n");
    NString text;
    // Streaming a content into an NString needs no scale: arcs show their stored integers, unlike
    // arcToLine, which divides them back to -10.50 and -2.250.
    text << arc << NHTKNodeContent(0.5f, NString("go"), 1);
    EXPECT_EQ(Text(text), " a=-1050 l=-225 t=0.500000 W=go v=1");
}

TEST(NHTKNetworkTest, LatticeFilesKeepTheirScalesAndHeaderDefaults) {
    const std::string path = ScratchPath("nhtknetwork_test.lat");
    struct Case {
        std::string header;
        float lmScale;
        int wordPenalty;
        std::string lmText;
        std::string penaltyText;
    };
    // A header key that is absent and one with an empty value must both end in the default. In the
    // last case the penalty goes through the fixed-point scale, -0.25 * 100 = -25, while the LM
    // scale stays a plain float.
    const Case cases[] = {
        {"", 1.0f, 0, "1.0", "0.0"},
        {"lmscale= wdpenalty=\n", 1.0f, 0, "1.0", "0.0"},
        {"lmscale=12.5 wdpenalty=-0.25\n", 12.5f, -25, "12.5", "-0.25"},
    };
    for (Case const& c : cases) {
        WriteBytes(path,
                   "VERSION=1.0\n" + c.header +
                       "N=2 L=1\nI=0 t=0.00 W=!NULL\nI=1 t=0.51 W=GO v=2\nJ=0 S=0 E=1 a=-10.5 l=-2.25\n");
        NHTKNetwork lattice;
        // The same lattice reads the file once the scale is set, so the refused read must leave
        // the object usable.
        EXPECT_EQ(ThrownText([&] { lattice.read(NString(path.c_str())); }),
                  "NHTKNetwork::read() - no fixed-point conversion set");
        lattice.setScale(100.0f);
        lattice.read(NString(path.c_str()));
        EXPECT_EQ(lattice.LMScale(), c.lmScale) << c.header;
        EXPECT_EQ(lattice.wordPenalty(), c.wordPenalty) << c.header;
        // After reading, the header holds the default or the file's own text, such as "12.5". The
        // form with six decimals comes only with write.
        EXPECT_EQ(Text(lattice.header()[NString("lmscale")]), c.lmText) << c.header;
        EXPECT_EQ(Text(lattice.header()[NString("wdpenalty")]), c.penaltyText) << c.header;
        EXPECT_EQ(Node(lattice.node(1).content), "0.51|GO|2");
        EXPECT_EQ(Arcs(lattice), "0>1=-1050,-225");
    }
    // The scratch file still holds the last case, so this lattice has LM scale 12.5 and penalty
    // -25.
    NHTKNetwork lattice;
    lattice.setScale(100.0f);
    lattice.read(NString(path.c_str()));
    lattice.write(NString(path.c_str()));
    // Writing brings the header up to date from the members: the penalty goes out as -25 / 100 =
    // -0.250000.
    EXPECT_EQ(
        ReadBytes(path),
        "#\n# Header\n#\nVERSION=1.0\nwdpenalty=-0.250000\nlmscale=12.500000\nN=2 L=1\n#\n# Nodes\n#\n"
        "I=0    t=0.00  W=!NULL             \nI=1    t=0.51  W=GO                  v=2  \n#\n# Arcs\n#\n"
        "J=0     S=0    E=1    a=-10.50    l=-2.250  \n");
    // The written text must give the same integers when read at the same scale; another scale
    // would give other integers.
    NHTKNetwork again;
    again.setScale(100.0f);
    again.read(NString(path.c_str()));
    EXPECT_EQ(Arcs(again), Arcs(lattice));
    EXPECT_EQ(again.wordPenalty(), -25);
    std::remove(path.c_str());
    // The scratch file was removed just above, so finding it missing afterwards shows that the
    // refusal comes before any file is created.
    NHTKNetwork unscaled;
    EXPECT_EQ(ThrownText([&] { unscaled.write(NString(path.c_str())); }),
              "NHTKNetwork::normaliseHeader() - no fixed-point conversion set");
    EXPECT_EQ(ReadBytes(path), "<missing>");
}

TEST(NHTKNetworkTest, WordChainsAndWordPenalties) {
    NHTKNetwork lattice;
    // The double space makes no empty word. No setScale call is needed first, because the chain
    // brings its own scale.
    lattice.fromWordString(NString("GO  HOME"));
    EXPECT_EQ(Words(lattice), "!NULL GO HOME !NULL");
    EXPECT_EQ(Arcs(lattice), "0>1=0,0 1>2=0,0 2>3=0,0");
    EXPECT_EQ(lattice.LMScale(), 0.0f);
    // The penalty is divided by the LM scale before it is added to an LM score, so the zero left
    // by fromWordString has to be refused.
    EXPECT_EQ(ThrownText([&] { lattice.addWordpenToArcs(NLinkedList<NHTKNodeContent>()); }),
              "NHTKNetwork::addWordpenToArcs() - zero value for lmscale");
    // A second call replaces the old chain. Without words, the two !NULL nodes are joined directly
    // by one arc.
    lattice.fromWordString(NString(""));
    EXPECT_EQ(Words(lattice), "!NULL !NULL");
    EXPECT_EQ(Arcs(lattice), "0>1=0,0");

    lattice.fromWordString(NString("GO HOME"));
    // This has to follow fromWordString, which puts the LM scale back to 0.
    lattice.LMScale() = 2.0f;
    lattice.wordPenalty() = -3;
    NLinkedList<NHTKNodeContent> exclusions;
    exclusions.append(NHTKNodeContent(5.0f, NString("!NULL"), 0));
    lattice.addWordpenToArcs(exclusions);
    // Each addition is -3 / 2 = -1.5, rounded to -2. The arc into the last !NULL is spared by the
    // exclusion, and the excluded start word adds nothing to its leaving arc.
    EXPECT_EQ(Arcs(lattice), "0>1=0,-2 1>2=0,-2 2>3=0,0");
    lattice.addWordpenToArcs(NLinkedList<NHTKNodeContent>());
    // With nothing excluded, arc 0>1 is charged twice, once for entering GO and once for leaving
    // the start word: -2 - 2 - 2 = -6. The others get one more -2 each, on top of -2 and 0.
    EXPECT_EQ(Arcs(lattice), "0>1=0,-6 1>2=0,-4 2>3=0,-2");
}

TEST(NHTKNetworkTest, MergesShiftScoresAndKeepTheBetterArc) {
    NHTKNetwork lattice;
    lattice.setScale(1.0f);
    for (const char* word : {"!NULL", "a", "b", "c"})
        lattice.addNode(NHTKNodeContent(0.0f, NString(word), 0));
    // Values other than zero show that the comparison resets diff itself: two nodes without
    // entering arcs match with a zero difference.
    NHTKArcContent diff(9, 9);
    EXPECT_TRUE(lattice.compareInputArcs(1, 2, diff, BESTPATH));
    EXPECT_EQ(diff, NHTKArcContent());
    lattice.addArc(0, 1, NHTKArcContent(-5, 0));
    lattice.addArc(0, 2, NHTKArcContent(-10, 0));
    lattice.addArc(3, 1, NHTKArcContent(-5, -1));
    lattice.addArc(3, 2, NHTKArcContent(-10, -1));
    EXPECT_TRUE(lattice.compareInputArcs(1, 2, diff, BESTPATH));
    // The difference is the first node's score minus the second's, -5 - (-10) = 5, and it must be
    // the same for both sources, 0 and 3.
    EXPECT_EQ(diff, NHTKArcContent(5, 0));
    // Source 3 now differs by (5, 1) while source 0 still differs by (5, 0), so no single shift
    // fits both.
    lattice.arcContent(3) = NHTKArcContent(-10, -2);
    EXPECT_FALSE(lattice.compareInputArcs(1, 2, diff, BESTPATH));
    // Two parallel arcs into one node do not match one arc each from two sources.
    NHTKNetwork parallel;
    parallel.setScale(1.0f);
    for (const char* word : {"p", "q", "a", "b"})
        parallel.addNode(NHTKNodeContent(0.0f, NString(word), 0));
    parallel.addArc(0, 2, NHTKArcContent(-1, 0));
    parallel.addArc(0, 2, NHTKArcContent(-1, 0));
    parallel.addArc(0, 3, NHTKArcContent(-1, 0));
    parallel.addArc(1, 3, NHTKArcContent(-1, 0));
    // Both nodes have two entering arcs, so counting them is not enough. Each arc into node 2
    // finds a partner from source 0, but the arc from source 1 into node 3 has none; hence the
    // check in both directions.
    EXPECT_FALSE(parallel.compareInputArcs(2, 3, diff, BESTPATH));
    EXPECT_FALSE(parallel.compareInputArcs(3, 2, diff, BESTPATH));

    NHTKNetwork pair;
    pair.setScale(1.0f);
    pair.addNode(NHTKNodeContent(0.0f, NString("x"), 0));
    pair.addNode(NHTKNodeContent(0.0f, NString("y"), 0));
    pair.addArc(0, 1, NHTKArcContent(-1, -1));
    pair.addArc(0, 1, NHTKArcContent(-2, 0));
    // Both arcs score -2 in total at LM scale 1, so this is a tie, and the arc named first stays.
    pair.mergeArcs(0, 1, BESTPATH);
    EXPECT_EQ(Arcs(pair), "0>1=-1,-1");
    EXPECT_EQ(ThrownText([&] { pair.mergeArcs(0, 0, MULTIPATH); }),
              "NHTKNetwork<NTYPE>::mergeArcs() - merge type MULTIPATH not supported in fixed-point build");
    EXPECT_EQ(ThrownText([&] { pair.mergeNodes(0, 1, NHTKArcContent(), MULTIPATH, EXACT, true); }),
              "NHTKNetwork<NTYPE>::mergeNodes() - merge type MULTIPATH not supported in fixed-point build");

    NHTKNetwork fork;
    fork.setScale(1.0f);
    for (const char* word : {"s", "a", "a", "e"})
        fork.addNode(NHTKNodeContent(0.0f, NString(word), 0));
    fork.addArc(0, 1, NHTKArcContent(-5, 0));
    fork.addArc(0, 2, NHTKArcContent(-10, 0));
    fork.addArc(1, 3, NHTKArcContent(-1, 0));
    fork.addArc(2, 3, NHTKArcContent(-1, 0));
    // An ASSERT is used because diff is handed to mergeNodes and means nothing unless the
    // comparison succeeded.
    ASSERT_TRUE(fork.compareInputArcs(1, 2, diff, BESTPATH));
    fork.mergeNodes(1, 2, diff, BESTPATH, BESTPATH, true);
    // The two paths scored -6 and -11 before the merge. The one that is left scores -5 - 1 = -6,
    // the better of the two.
    EXPECT_EQ(Arcs(fork), "0>1=-5,0 1>3=-1,0");
}

TEST(NHTKNetworkTest, SymbolNetworksWeighTheLatticeScores) {
    NTokenMap phones;
    BuildPhones(phones, "sil a b");
    NHTKNetwork lattice;
    for (const char* word : {"!NULL", "a", "gone", "b"})
        lattice.addNode(NHTKNodeContent(0.0f, NString(word), 0));
    lattice.addArc(0, 1, NHTKArcContent(-1000, -200));
    lattice.addArc(1, 3, NHTKArcContent(-7, 3));
    // "gone" is not in the phone map. Deleting its node first keeps it from being looked up, and
    // the dead slot stays, so "b" is still node 3 after the conversion.
    lattice.deleteNode(2);
    NSymbolNetwork unscaled(&phones);
    EXPECT_EQ(ThrownText([&] { unscaled = lattice; }), "NHTKNetwork::checkScale() - scale not set");
    lattice.setScale(4.0f);
    lattice.LMScale() = 0.5f;
    NSymbolNetwork symbols(lattice, &phones, 1.0, 0.5);
    EXPECT_EQ(symbols.numNodes(), 4u);
    EXPECT_FALSE(symbols.node(2).ok);
    EXPECT_EQ(symbols.node(0).content, NSymbolNetwork::kNullSymbol);
    EXPECT_EQ(symbols.node(3).content, 2);
    // The arc weights are 1.0 and 0.5: -1000 - 200 * 0.5 = -1100. For the second arc, -7 + 3 * 0.5
    // = -5.5 is rounded to -6.
    EXPECT_EQ(symbols.arc(0).content, -1100);
    EXPECT_EQ(symbols.arc(1).content, -6);
    EXPECT_EQ(symbols.scale(), 4.0f);
    // Without explicit weights the lattice's own LM scale of 0.5 is used, which gives the same
    // score.
    NSymbolNetwork byScale(lattice, &phones);
    EXPECT_EQ(byScale.arc(0).content, -1100);
    std::ostringstream listing;
    listing << symbols;
    EXPECT_NE(listing.str().find("0: NULL\n1: a\n3: b\n"), std::string::npos) << listing.str();
    NSymbolNetwork unmapped(nullptr);
    EXPECT_EQ(ThrownText([&] { unmapped = lattice; }),
              "NSymbolNetwork::operator=() - cannot convert from HTK network with no symbol map set");
    // A live node with an unmapped word makes the assignment fail, unlike the deleted one above.
    lattice.addNode(NHTKNodeContent(0.0f, NString("zz"), 0));
    EXPECT_EQ(ThrownText([&] { symbols = lattice; }), "NTokenMap::operator[] - map does not contain zz");
    std::ostringstream dump;
    dump << lattice;
    EXPECT_NE(dump.str().find("start NHTKNetwork:\nstart NNetwork:\n"), std::string::npos);
    EXPECT_NE(dump.str().find("1:  t=0 W=a v=0\n"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("0: From 0 to 1 :  a=-1000 l=-200\n"), std::string::npos) << dump.str();
}
