// The rescoring word network: its holder rules, the exact matcher and its refusal of marker
// cycles, and result placement.
#include "networks/tswordnetwork.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nstringnetwork_test_util.h"
#include "networks/nsymbolmap.h"

namespace {

std::vector<std::string> Matches(TSWordNetwork const& network, char const* input, char const* prefix = "//") {
    std::vector<std::string> texts;
    const NLinkedList<NString> found = network.exactMatches(NString(input), NString(prefix), NString(" "));
    for (auto* p = found.firstElement(); p != nullptr; p = p->m_pNext)
        texts.push_back(Text(p->m_tValue));
    return texts;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(TSWordNetworkTest, AnUnsetNetworkRefusesItsAccessors) {
    TSWordNetwork network;
    struct Case {
        char const* method;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"netP", [&] { network.netP(); }},
        {"numNodes", [&] { network.numNodes(); }},
        {"numArcs", [&] { network.numArcs(); }},
        {"node", [&] { network.node(0); }},
        {"arc", [&] { network.arc(0); }},
        {"arcfrom", [&] { network.arcfrom(0); }},
        {"arcto", [&] { network.arcto(0); }},
        {"nodeExists", [&] { network.nodeExists(0); }},
        {"arcExists", [&] { network.arcExists(0); }},
        {"write", [&] { network.write(NString("/nonexistent/never")); }},
        {"writeBinary", [&] { network.writeBinary(NString("/nonexistent/never"), 1.0f); }},
        {"exactMatches", [&] { network.exactMatch(NString("a")); }},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ThrownText(c.call), std::string("TSWordNetwork::") + c.method + "() - word network not set")
            << c.method;
}

TEST(TSWordNetworkTest, ACopiedStringNetworkIsSetAndWeightedAndAnswersItsAccessors) {
    NStringNetwork strings = StringNet("a,b,c", "0-1 1-2");
    strings.arcContent(0) = -512;
    strings.setScale(256.0f);
    strings.deleteNode(2);
    TSWordNetwork network(strings);
    EXPECT_TRUE(network.isSet());
    EXPECT_TRUE(network.weighted());
    EXPECT_EQ(network.numNodes(), 3u);
    EXPECT_EQ(Text(network.node(1)), "b");
    EXPECT_FLOAT_EQ(network.arc(0), -2.0f);
    EXPECT_EQ(network.arcfrom(0), 0u);
    EXPECT_EQ(network.arcto(0), 1u);
    EXPECT_TRUE(network.nodeExists(1));
    EXPECT_FALSE(network.nodeExists(2));
    EXPECT_FALSE(network.nodeExists(3));
    EXPECT_TRUE(network.arcExists(0));
    EXPECT_FALSE(network.arcExists(1));  // went with node 2
    EXPECT_FALSE(network.arcExists(2));
}

TEST(TSWordNetworkTest, TheSymbolMapIsTakenOnceUntilReset) {
    TSSymbolMap first;
    TSSymbolMap second;
    TSWordNetwork network(StringNet("a", ""));
    network.useSymbolMap(first);
    EXPECT_EQ(ThrownText([&] { network.useSymbolMap(second); }),
              "TSWordNetwork::useSymbolMap() - Symbol map already set");
    network.setScale(4.0f);
    network.reset();
    EXPECT_FALSE(network.isSet());
    EXPECT_TRUE(network.weighted());
    EXPECT_FLOAT_EQ(network.scale(), 4.0f);
    EXPECT_EQ(network.NStringNetwork::numNodes(), 0u);
    network.useSymbolMap(second);
}

TEST(TSWordNetworkTest, ExactMatchesGiveTheResultTextsOfCompletePaths) {
    // a -> //1 -> b
    const TSWordNetwork chain(StringNet("a,//1,b", "0-1 1-2"));
    EXPECT_EQ(Matches(chain, "a b"), Texts({"1"}));
    EXPECT_EQ(Matches(chain, "a"), Texts());
    EXPECT_EQ(Matches(chain, "a b b"), Texts());
    EXPECT_FALSE(chain.exactMatch(NString("a b")));  // without a prefix the marker matches nothing
    EXPECT_EQ(chain.exactMatchesAsString(NString("b"), NString("//"), NString(" ")), NString(""));

    // Two paths with the same text give it once; markers at the ends join with the separator.
    const TSWordNetwork twice(StringNet("//0,a,//1,b,a,//1,//2", "0-1 1-2 2-3 0-4 4-5 5-3 3-6"));
    EXPECT_EQ(Matches(twice, "a b"), Texts({"0 1 2"}));

    // Two entries of one list, the later pushed last and so found first.
    const TSWordNetwork list(StringNet("a,//1,//2,b", "0-1 0-2 1-3 2-3"));
    EXPECT_EQ(Matches(list, "a b"), Texts({"2", "1"}));
    EXPECT_EQ(list.exactMatchesAsString(NString("a b"), NString("//"), NString(" ")), NString("2\n1\n"));
    EXPECT_EQ(Matches(list, "a b", ""), Texts());

    // A symbol sequence that stops before the end of the path is no match; a loop on a word
    // consumes input and ends.
    const TSWordNetwork loop(StringNet("a,b,//3", "0-1 1-1 1-2"));
    EXPECT_EQ(Matches(loop, "a b b b"), Texts({"3"}));
    EXPECT_EQ(Matches(loop, "a"), Texts());
}

TEST(TSWordNetworkTest, AnEmptyNetworkMatchesTheEmptyInputOnce) {
    const TSWordNetwork empty{NStringNetwork()};
    EXPECT_EQ(Matches(empty, ""), Texts({""}));
    EXPECT_EQ(Matches(empty, "a"), Texts());
    EXPECT_EQ(empty.exactMatchesAsString(NString(""), NString("//"), NString(" ")), NString(""));
}

TEST(TSWordNetworkTest, ResultMarkersInACycleAreRefusedInsteadOfWalkedForever) {
    // a -> //1 <-> //2 -> b: the markers could be passed round and round without input.
    const TSWordNetwork cycle(StringNet("a,//1,//2,b", "0-1 1-2 2-1 2-3"));
    EXPECT_EQ(ThrownText([&] { cycle.exactMatches(NString("a b"), NString("//"), NString(" ")); }),
              "TSWordNetwork::exactMatches() - result markers form a cycle");
    // Without a prefix nothing is a marker: the walk stops at the first mismatching node.
    EXPECT_FALSE(cycle.exactMatch(NString("a b")));
    // A cycle through a word consumes input and stays allowed.
    const TSWordNetwork wordLoop(StringNet("s,a,//1,b", "0-1 1-2 2-1 2-3"));
    EXPECT_EQ(Matches(wordLoop, "s a a b"), Texts({"1 1"}));
}

TEST(TSWordNetworkTest, ResultsMoveOntoTheNeighbouringWords) {
    TSWordNetwork network(StringNet("a,//1,b", "0-1 1-2"));
    network.putResultsOnNodes(NString("//"), true);
    std::vector<std::string> contents;
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        if (network.nodeExists(n))
            contents.push_back(Text(network.node(n)));
    EXPECT_EQ(contents.size(), 2u);
    const std::string joined = contents[0] + "|" + contents[1];
    EXPECT_NE(joined.find("//1"), std::string::npos) << joined;
}

TEST(TSWordNetworkTest, TheTextFormReadsBackWithItsHeader) {
    NStringNetwork strings = StringNet("a,//1,b", "0-1 1-2");
    strings.arcContent(1) = -3;
    TSWordNetwork network(strings);
    const std::string bare = ScratchPath("tswordnet_bare_" + std::to_string(::getpid()) + ".net");
    network.write(NString(bare.c_str()));  // no header entries of its own
    std::remove(bare.c_str());
    network.header()[NString("NAME")] = NString("kept");
    const std::string path = ScratchPath("tswordnet_text_" + std::to_string(::getpid()) + ".net");
    network.write(NString(path.c_str()));
    NStringNetwork read;
    read.setScale(1.0f);
    read.read(NString(path.c_str()));
    std::remove(path.c_str());
    ASSERT_EQ(read.numNodes(), 3u);
    EXPECT_EQ(Text(read.node(1).content), "//1");
    EXPECT_EQ(read.arc(1).content, -3);
    EXPECT_EQ(Text(read.header()[NString("NAME")]), "kept");
}
