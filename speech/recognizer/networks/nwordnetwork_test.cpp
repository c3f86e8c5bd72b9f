// Word networks made from string networks (with and without result texts) and read from
// word-grammar files.
#include "networks/nwordnetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/ndict_test_util.h"
#include "networks/nnetwork_test_util.h"

namespace {

// Split limit in Labels() and, in the expectations, the result of a node that has no text.
constexpr unsigned int kNone = 0xFFFFFFFFu;

// A small dictionary whose indices the tests rely on: go 0, home 1, stop 2, sil 3. The dictionary
// keeps a pointer to the phones, so they are declared first and destroyed last.
struct Vocabulary {
    NTokenMap phones;
    NPronDict dict{nullptr};
    Vocabulary() {
        BuildPhones(phones, "sil g o h m s t p");
        dict.setPhoneSet(&phones);
        BuildWords(dict, "go=g o;home=h o m;stop=s t o p;sil=sil");
    }
};

// Makes a string network at scale 100 from labels separated by spaces, with its null nodes
// expanded so that the conversion meets real words.
NStringNetwork Labels(std::string const& grammar) {
    NStringNetwork network;
    network.setScale(100.0f);
    network.loadRegex(NString(grammar.c_str()).split(NString(" "), kNone), false);
    network.expandNulls(NString(), EXACT, false, false);
    return network;
}

}  // namespace

// Conversion must keep node numbers across a dead slot, carry scores and scale over, and report
// each failure with its exact text.
TEST(NWordNetworkTest, StringNetworksBecomeWordIndicesWithTheirNumbering) {
    Vocabulary v;
    NStringNetwork labels;
    labels.setScale(100.0f);
    for (const char* word : {"go", "home", "stop", "sil"})
        labels.addNode(word);
    labels.addArc(0, 1, -5);
    // One arc is deleted directly. The arc from 2 to 3 is still live at that point and goes when
    // node 2 is deleted.
    const unsigned int dead = labels.addArc(0, 2, -7);
    labels.addArc(2, 3, 0);
    labels.addArc(1, 3, -9);
    labels.deleteArc(dead);
    labels.deleteNode(2);
    NWordNetwork words(labels, &v.dict);
    // Node 3 keeps its number although node 2 is dead, while the surviving source arcs 0 and 3 are
    // renumbered 0 and 1.
    EXPECT_EQ(Describe(words), "nodes 0:0 1:1 3:3 arcs 0:0>1=-5 1:1>3=-9");
    EXPECT_EQ(words.numNodes(), 4u);
    EXPECT_FALSE(words.node(2).ok);
    EXPECT_EQ(words.scale(), 100.0f);
    EXPECT_EQ(words.result(1), 1u);
    EXPECT_EQ(Text(words.resultString(words.result(1))), "home");
    std::ostringstream listing;
    listing << words;
    EXPECT_NE(listing.str().find("nodes (4):\n0: go\n1: home\n3: sil\narcs (2):\n0: From 0 to 1 : -5\n"),
              std::string::npos)
        << listing.str();

    struct Case {
        std::string grammar;
        bool withDict;
        bool scaled;
        std::string thrown;
    };
    // Each row breaks one precondition: a label missing from the dictionary, no dictionary at all,
    // and a source without a scale. The last has a valid word and a dictionary, so only the scale
    // can fail.
    const Case cases[] = {
        {"go nowhere", true, true, "NWordNetwork::operator=() - failed dictionary lookup for \"nowhere\""},
        {"go", false, true,
         "NWordNetwork::operator=() - cannot convert from orthography network with no dictionary set"},
        {"go", true, false, "NFLogProbNetwork::checkScale() - scale not set"},
    };
    for (Case const& c : cases) {
        NStringNetwork source = Labels(c.grammar);
        NStringNetwork unscaled;
        if (!c.scaled)
            unscaled.addNode("go");
        NWordNetwork network(c.withDict ? &v.dict : nullptr);
        EXPECT_EQ(ThrownText([&] { network = c.scaled ? source : unscaled; }), c.thrown) << c.grammar;
    }
    // Unlike Labels(), this network does not go through expandNulls(), so an empty label reaches
    // the dictionary lookup and fails there.
    NStringNetwork nulls;
    nulls.setScale(1.0f);
    nulls.loadRegex(NLinkedList<NString>(), false);
    NWordNetwork network(&v.dict);
    EXPECT_EQ(ThrownText([&] { network = nulls; }),
              "NWordNetwork::operator=() - failed dictionary lookup for \"\"");
    // Even the same dictionary is refused a second time, because setDict() tests only whether one
    // is present.
    EXPECT_EQ(ThrownText([&] { network.setDict(&v.dict); }),
              "NWordNetwork::setDict() - dictionary already set");
}

// Covers how labels are split into word and result text, which nodes then count as having a
// result, and the order in which bad input is refused.
TEST(NWordNetworkTest, ResultTextsFollowTheResultsPrefix) {
    Vocabulary v;
    NStringNetwork labels;
    labels.setScale(1.0f);
    // The four labels are a word with text, a bare word, a prefix with nothing after it, and a
    // text that contains the prefix again.
    for (const char* label : {"go//GO", "home", "stop//", "sil//A B//C"})
        labels.addNode(label);
    labels.addArc(0, 1, 0);
    NWordNetwork words(&v.dict);
    words.setResultsNetwork(labels, NString("//"), false);
    EXPECT_EQ(Describe(words), "nodes 0:0 1:1 2:2 3:3 arcs 0:0>1=0");
    // Nodes with text answer with their own number. "home" and "stop//" both have none, and the
    // fourth label is split only at its first prefix.
    const unsigned int expected[] = {0, kNone, kNone, 3};
    const char* const texts[] = {"GO", "", "", "A B//C"};
    for (unsigned int n = 0; n < 4; ++n) {
        EXPECT_EQ(words.result(n), expected[n]) << n;
        EXPECT_EQ(Text(words.resultString(words.result(n))), texts[n]) << n;
    }
    // A node number far past the four nodes also gives kNone.
    EXPECT_EQ(words.result(40), kNone);
    std::ostringstream listing;
    listing << words;
    // The empty text of "home" differs from its spelling, so the listing shows empty brackets.
    EXPECT_NE(listing.str().find("0: go (GO)\n1: home ()\n"), std::string::npos) << listing.str();

    // With an empty prefix nothing is split off, so the node has a word but no result.
    NWordNetwork whole(&v.dict);
    NStringNetwork plain;
    plain.setScale(1.0f);
    plain.addNode("go");
    whole.setResultsNetwork(plain, NString(), false);
    EXPECT_EQ(whole.result(0), kNone);

    struct Case {
        std::string label;
        std::string prefix;
        bool separate;
        std::string thrown;
    };
    // Every row is a network of one node. In the fourth the empty prefix leaves "go//GO" whole, so
    // the full label is what the lookup misses; in the last the label is good and only the
    // separate-nodes flag is refused.
    const Case cases[] = {
        {"", "//", false, "NWordNetwork::setResultsNetwork() - empty node 0 in input network"},
        {"//GO", "//", false, "NWordNetwork::setResultsNetwork() - No word specified on node 0"},
        {"went//GO", "//", false,
         "NWordNetwork::setResultsNetwork() - failed dictionary lookup for \"went\""},
        {"go//GO", "", false, "NWordNetwork::setResultsNetwork() - failed dictionary lookup for \"go//GO\""},
        {"go", "//", true, "NWordNetwork::setResultsNetwork() - separate results nodes not supported yet"},
    };
    for (Case const& c : cases) {
        NStringNetwork one;
        one.setScale(1.0f);
        one.addNode(NString(c.label.c_str()));
        NWordNetwork network(&v.dict);
        EXPECT_EQ(ThrownText([&] { network.setResultsNetwork(one, NString(c.prefix.c_str()), c.separate); }),
                  c.thrown)
            << c.label;
    }
}

// Reads node lines with and without a dictionary, then a complete small file with arcs.
TEST(NWordNetworkTest, WordGrammarFilesReadWordsOrIndices) {
    Vocabulary v;
    const std::string path = ScratchPath("nwordnetwork_test.net");
    struct Case {
        std::string nodeLine;
        bool withDict;
        std::string result;
    };
    // The second row shows that the last W= field wins, giving stop, index 2. In the third, 7 is
    // accepted as it stands because no dictionary is set. The failing rows also expect the file
    // name and line number after the message.
    const Case cases[] = {
        {"I=0 W=home", true, "nodes 0:1 arcs"},
        {"I=0 W=go W=stop", true, "nodes 0:2 arcs"},
        {"I=0 W=7", false, "nodes 0:7 arcs"},
        {"I=0 W=seven", false,
         "NWordNetwork::parseLineForNode() - no dictionary set, and \"seven\" is not index (in " + path +
             ", line 1)"},
        {"I=0 W=went", true,
         "NWordNetwork::parseLineForNode() - could not find \"went\" in dictionary (in " + path +
             ", line 1)"},
        {"I=0 t=0.5 W=go", true,
         "NWordNetwork::parseLineForNode() - unknown field (in " + path + ", line 1)"},
    };
    for (Case const& c : cases) {
        WriteBytes(path, c.nodeLine + "\n");
        NWordNetwork network(c.withDict ? &v.dict : nullptr);
        network.setScale(100.0f);
        const std::string thrown = ThrownText([&] { network.read(NString(path.c_str())); });
        // One column holds either kind of outcome: the network's description if reading succeeded,
        // otherwise the text of the error.
        EXPECT_EQ(thrown == "<nothing thrown>" ? Describe(network) : thrown, c.result) << c.nodeLine;
    }
    WriteBytes(path,
               "VERSION=1.0\nN=3 L=2\nI=0 W=go\nI=1 W=home\nI=2 W=stop\nJ=0 S=0 E=1 l=-0.5\nJ=1 S=0 E=2\n");
    NWordNetwork network(&v.dict);
    network.setScale(100.0f);
    network.read(NString(path.c_str()));
    // The scale of 100 turns l=-0.5 into -50, and the arc line without an l field scores 0.
    EXPECT_EQ(Describe(network), "nodes 0:0 1:1 2:2 arcs 0:0>1=-50 1:0>2=0");
    std::remove(path.c_str());
}
