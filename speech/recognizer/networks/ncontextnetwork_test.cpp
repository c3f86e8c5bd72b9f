// The context network: phones in their left and right context, made as a walk asks for them.
#include "networks/ncontextnetwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "base/nerror_test_util.h"
#include "networks/ncontextnetwork_test_util.h"
#include "networks/nnetwork_test_util.h"
#include "networks/nphonenetwork_test_util.h"

namespace {

// The phone node behind every context node.
std::string Sources(NContextNetwork const& network) {
    std::string text;
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        text += (n == 0 ? "" : " ") + std::to_string(network.phoneNode(n));
    return text;
}

// Every path from a start node to an end node of an acyclic network, as the nodes `label` gives,
// sorted.
template <class Network, class Label>
std::set<std::string> Paths(Network const& network, Label const& label) {
    std::set<std::string> paths;
    // A std::function, because the lambda has to call itself. The path is taken by value, so each
    // branch extends its own copy. The recursion stops at nodes without leaving arcs, which is why
    // the network must be acyclic.
    std::function<void(unsigned int, std::string)> walk = [&](unsigned int n, std::string path) {
        path += std::to_string(label(n)) + " ";
        NLinkedList<unsigned int> const& leaving = network.outArcs(n);
        if (leaving.size() == 0)
            paths.insert(path);
        for (auto* p = leaving.firstElement(); p != nullptr; p = p->m_pNext)
            walk(network.arc(p->m_tValue).to, path);
    };
    const NLinkedList<unsigned int> starts = network.startNodes();
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
        walk(s->m_tValue, std::string());
    return paths;
}

// b+a and b+c name one HMM.
unsigned int TiedRightOfB(unsigned int left, unsigned int centre, unsigned int right) {
    // With the phones numbered a=1, b=2, c=3, d=4, b+c would be 23 and is given 21, the name of
    // b+a. The test on left == 0 leaves contexts such as a-b+c alone.
    return left == 0 && centre == 2 && right == 3 ? 21 : ByContext(left, centre, right);
}

// a-b+a and c-b+d name one HMM.
unsigned int TiedAcrossLeftsOfB(unsigned int left, unsigned int centre, unsigned int right) {
    // c-b+d would be 324 and is given 121, the name of a-b+a. The two differ on both sides, so
    // nodes that share the HMM still lead to different phones.
    return left == 3 && centre == 2 && right == 4 ? 121 : ByContext(left, centre, right);
}

// One expansion: `phones` and `arcs` go to BuildPhoneNetwork, the other texts are what the
// finished network must read as. `sources` gives, for the context nodes in index order, the phone
// node behind each.
struct ExpansionCase {
    char const* name;
    NExpansionType expansion;
    HmmNaming naming;
    char const* phones;
    char const* arcs;
    char const* network;
    char const* sources;
    char const* starts;
    char const* ends;
};

}  // namespace

TEST(NContextNetworkTest, ContextsBecomeNodesPerPhoneNodeAndHmm) {
    // In the third case phone node 0 is b, followed by a and by c. It becomes context nodes 21 and
    // 23, each with an arc just to the phone its right context names: 21 to 210 and 23 to 230. In
    // the tied case nodes 2 and 7 share HMM 121 and phone node 2, yet 2 goes on to phone node 3
    // and 7 to phone node 4, so one merged node would mix up what follows.
    const ExpansionCase cases[] = {
        {"a lone phone has no context", TRIPHONE, ByContext, "b", "", "nodes 0:20 arcs", "0", "0", "0"},
        {"right contexts naming one HMM share the node", TRIPHONE, TiedRightOfB, "b a c", "0>1=-1 0>2=-2",
         "nodes 0:21 1:210 2:230 arcs 0:0>1=-1 1:0>2=-2", "0 1 2", "0", "1 2"},
        {"right contexts naming two HMMs make two nodes", TRIPHONE, ByContext, "b a c", "0>1=-1 0>2=-2",
         "nodes 0:21 1:23 2:210 3:230 arcs 0:0>2=-1 1:1>3=-2", "0 0 1 2", "0 1", "2 3"},
        {"a phone reached from two left phones makes two nodes", TRIPHONE, ByContext, "a c b d",
         "0>2=-1 1>2=-2 2>3=-3", "nodes 0:12 1:32 2:124 3:240 4:324 arcs 0:0>2=-1 1:2>3=-3 2:1>4=-2 3:4>3=-3",
         "0 1 2 3 2", "0 1", "3"},
        {"without left contexts the two left phones share the node", RIGHTBIPHONE, ByContext, "a c b d",
         "0>2=-1 1>2=-2 2>3=-3", "nodes 0:12 1:32 2:24 3:40 arcs 0:0>2=-1 1:2>3=-3 2:1>2=-2", "0 1 2 3",
         "0 1", "3"},
        {"the first of two parallel phone arcs gives the score", TRIPHONE, ByContext, "a b", "0>1=-1 0>1=-5",
         "nodes 0:12 1:120 arcs 0:0>1=-1", "0 1", "0", "1"},
        {"contexts with different right phones naming one HMM stay apart", TRIPHONE, TiedAcrossLeftsOfB,
         "a c b a d", "0>2=-1 1>2=-2 2>3=-3 2>4=-4",
         "nodes 0:12 1:32 2:121 3:124 4:240 5:210 6:321 7:121 arcs 0:0>2=-1 1:0>3=-1 2:3>4=-4 3:2>5=-3 "
         "4:1>6=-2 "
         "5:1>7=-2 6:7>4=-4 7:6>5=-3",
         "0 1 2 2 4 3 2 2", "0 1", "4 5"},
        {"a phone followed by itself keeps its contexts", TRIPHONE, ByContext, "a a a", "0>1=-4 1>2=-6",
         "nodes 0:11 1:111 2:110 arcs 0:0>1=-4 1:1>2=-6", "0 1 2", "0", "2"},
    };
    for (ExpansionCase const& c : cases) {
        SCOPED_TRACE(c.name);
        ContextRules rules("a b c d", c.naming, c.expansion);
        // The phone network uses the symbol map of the rules, so a node's content is the phone
        // index the rules were filled with. Contents count from 0 and the HMM names from 1:
        // content 0, phone a, shows as 1.
        NSymbolNetwork phones(&rules.phones);
        BuildPhoneNetwork(phones, c.phones, c.arcs);
        NContextNetwork network(&rules.rules, &phones);
        EXPECT_EQ(List(network.startNodes()), c.starts);
        network.expandFully();
        EXPECT_EQ(Describe(network), c.network);
        EXPECT_EQ(Sources(network), c.sources);
        EXPECT_EQ(List(network.startNodes()), c.starts);
        EXPECT_EQ(List(network.endNodes()), c.ends);
        // The contexts lose and add no phone sequence.
        EXPECT_EQ(Paths(network, [&](unsigned int n) { return network.phoneNode(n); }),
                  Paths(phones, [](unsigned int n) { return n; }));
    }
}

TEST(NContextNetworkTest, ExpandingANodeAgainAddsNothing) {
    ContextRules rules("a b c d", ByContext);
    NSymbolNetwork phones(&rules.phones);
    BuildPhoneNetwork(phones, "a b c", "0>1=-1 1>2=-2");
    NContextNetwork network(&rules.rules, &phones);
    // Makes node 0; until the start nodes have been asked for, the network has no nodes to ask for
    // arcs.
    network.startNodes();
    EXPECT_EQ(List(network.outArcs(0)), "0");
    network.expandExits(0);
    EXPECT_EQ(List(network.outArcs(0)), "0");
    // Node 1 stands there as b between a and c, but its own successor 230 is absent, because
    // nothing has asked for the arcs of node 1.
    EXPECT_EQ(Describe(network), "nodes 0:12 1:123 arcs 0:0>1=-1");
}

// The context network pulls the phone network through as it is walked, each node once.
TEST(NContextNetworkTest, AWalkPutsIntoContextOnlyWhatItReaches) {
    Grammar grammar("sil k a t d o g", "cat=k a t;dog=d o g", "( -1 cat | -2 dog ) cat");
    ContextRules rules("sil k a t d o g", ByContext);
    NContextNetwork network(&rules.rules, &grammar.network);
    EXPECT_EQ(network.numNodes(), 0u);
    EXPECT_EQ(List(network.startNodes()), "0 1");
    EXPECT_EQ(network.numNodes(), 2u);
    const unsigned int phoneNodes = grammar.network.numNodes();
    // k+a of the first "cat": its successor only.
    EXPECT_EQ(network.numArcs(), 0u);
    network.outArcs(0);
    EXPECT_EQ(network.numNodes(), 3u);
    EXPECT_EQ(network.numArcs(), 1u);
    EXPECT_EQ(grammar.network.numNodes(), phoneNodes);
    // Ten nodes result: three for the first cat, three for dog, two for the k of the second cat
    // after t and after g, and one each for its a and t, whose left phones are the same on both
    // ways.
    network.expandFully();
    // Both first words lead into one "cat" through different left contexts of its k.
    EXPECT_EQ(network.numNodes(), 10u);
    EXPECT_GT(grammar.network.numNodes(), phoneNodes);
}

// The phone network joins a word's last phone to the next word's first phones, so contexts
// across a word boundary come out as inside a word; the word ends where its last phone ends.
TEST(NContextNetworkTest, WordBoundariesFormContextsAsInsideAWord) {
    ContextRules rules("sil a b", ByContext);
    Grammar twoWords("sil a b", "ab=a b;ba=b a", "ab ba");
    Grammar oneWord("sil a b", "abba=a b b a", "abba");
    NContextNetwork across(&rules.rules, &twoWords.network);
    NContextNetwork inside(&rules.rules, &oneWord.network);
    across.expandFully();
    inside.expandFully();
    std::string hmms[2];
    NContextNetwork const* networks[] = {&across, &inside};
    for (int i = 0; i < 2; ++i)
        for (unsigned int n = 0; n < networks[i]->numNodes(); ++n)
            hmms[i] += std::to_string(networks[i]->node(n).content) + " ";
    // With sil=1, a=2 and b=3, the phones a b b a give a+b 23, a-b+b 233, b-b+a 332 and b-a 320.
    EXPECT_EQ(hmms[0], "23 233 332 320 ");
    EXPECT_EQ(hmms[0], hmms[1]);
    const unsigned int none = 0xFFFFFFFFu;
    // Nodes 1 and 3 are compared with their own values in the loop, which therefore tests that
    // nodes 0 and 2 give no word; the words at 1 and 3 are checked after it.
    const unsigned int words[] = {none, across.wordResult(1), none, across.wordResult(3)};
    for (unsigned int n = 0; n < 4; ++n) {
        EXPECT_EQ(across.wordResult(n), words[n]) << n;
        EXPECT_EQ(across.phoneResult(n), n == 0 || n == 3 ? 1u : 2u) << n;
    }
    EXPECT_NE(words[1], none);
    EXPECT_NE(words[3], none);
    EXPECT_EQ(Text(across.wordResultString(words[1])), "ab");
    EXPECT_EQ(Text(across.wordResultString(words[3])), "ba");
    EXPECT_EQ(across.pronResult(3), 1u);
    EXPECT_EQ(across.pronResult(2), none);
}

TEST(NContextNetworkTest, MissingPartsAndBadNodesAreRefusedByName) {
    ContextRules rules("a b", ByContext);
    NSymbolNetwork phones(&rules.phones);
    BuildPhoneNetwork(phones, "a b", "0>1=-1");
    // A network may be made without its parts. They are asked for when the first expansion needs
    // them, the phone network before the rules, and each can be set once.
    NContextNetwork bare(nullptr, nullptr);
    EXPECT_EQ(ThrownText([&] { bare.startNodes(); }),
              "NContextNetwork::expandStart() - no phone network set");
    bare.setPhoneNetwork(&phones);
    EXPECT_EQ(ThrownText([&] { bare.startNodes(); }),
              "NContextNetwork::expandStart() - no context rules set");
    bare.setRules(&rules.rules);
    EXPECT_EQ(ThrownText([&] { bare.setRules(&rules.rules); }),
              "NContextNetwork::setRules() - context rules already set");
    EXPECT_EQ(ThrownText([&] { bare.setPhoneNetwork(&phones); }),
              "NContextNetwork::setPhoneNetwork() - phone network already set");
    EXPECT_EQ(List(bare.startNodes()), "0");
    // The upper figure in the message is the node count, itself not a valid index: with one node,
    // node 1 is outside 0 - 1.
    EXPECT_EQ(ThrownText([&] { bare.outArcs(1); }),
              "NNetwork::nodeCheck: node 1 invalid (must be 0 - 1 and ok)");
    EXPECT_EQ(ThrownText([&] { bare.phoneResult(5); }),
              "NNetwork::nodeCheck: node 5 invalid (must be 0 - 1 and ok)");
    bare.expandFully();
    // Deleting leaves the count at 2 and the index unused, so node 1 now fails the other half of
    // the check, being ok.
    bare.deleteNode(1);
    EXPECT_EQ(ThrownText([&] { bare.outArcs(1); }),
              "NNetwork::nodeCheck: node 1 invalid (must be 0 - 2 and ok)");
    // A reset keeps the rules and the phone network, and expands again from the start.
    bare.reset();
    EXPECT_EQ(bare.numNodes(), 0u);
    EXPECT_EQ(ThrownText([&] { bare.setRules(&rules.rules); }),
              "NContextNetwork::setRules() - context rules already set");
    bare.expandFully();
    EXPECT_EQ(Describe(bare), "nodes 0:12 1:120 arcs 0:0>1=-1");
    // A node added from outside stands for no phone node and gives no results.
    const unsigned int loose = bare.addNode(7);
    EXPECT_EQ(bare.phoneNode(loose), 0xFFFFFFFFu);
    EXPECT_EQ(bare.wordResult(loose), 0xFFFFFFFFu);
    // The pair is an HMM and a phone node. 120 was made for phone node 1, whereas 12 belongs to
    // phone node 0, and phone node 9 does not exist, so the last two give -1.
    EXPECT_EQ(bare.contextExists(120, 1), 1);
    EXPECT_EQ(bare.contextExists(12, 1), -1);
    EXPECT_EQ(bare.contextExists(12, 9), -1);
}
