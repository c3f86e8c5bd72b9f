// Symbol networks and the lazily expanded phone network over a word network.
#include "networks/nphonenetwork.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "networks/ndict_test_util.h"
#include "networks/nnetwork_test_util.h"
#include "networks/nphonenetwork_test_util.h"

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;

// Spells the nodes made so far in index order. It reads them without walking, so it triggers no
// expansion and shows exactly what earlier calls have made.
std::string Phones(NPhoneNetwork const& network) {
    std::string text;
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        text += (n == 0 ? "" : " ") + Text((*network.symbolMapP())[network.node(n).content]);
    return text;
}

}  // namespace

TEST(NSymbolNetworkTest, ChainsOfSymbolsListByName) {
    NTokenMap map;
    BuildPhones(map, "a b c");
    NSymbolNetwork network(&map);
    EXPECT_EQ(ThrownText([&] { network.setSymbolMap(&map); }),
              "NSymbolNetwork::setSymbolMap() - symbol map already set");
    NPronDict dict(&map);
    EXPECT_EQ(network.insertSequence(dict.indexLookup(Tokens("c a b")), -3), 0u);
    // An empty sequence yields kNone and adds no node, which is why the null node added next gets
    // index 3.
    EXPECT_EQ(network.insertSequence(dict.indexLookup(NLinkedList<NString>()), -3), kNone);
    network.addArc(network.addNode(NSymbolNetwork::kNullSymbol), 0, 4);
    // The chain of three symbols has two arcs scored -3, and the null node links back to node 0
    // with 4.
    EXPECT_EQ(Describe(network), "nodes 0:2 1:0 2:1 3:65535 arcs 0:0>1=-3 1:1>2=-3 2:3>0=4");
    for (unsigned int n = 0; n < 4; ++n) {
        EXPECT_EQ(network.wordResult(n), kNone);
        EXPECT_EQ(network.pronResult(n), kNone);
    }
    EXPECT_EQ(ThrownText([&] { network.wordResult(4); }),
              "NNetwork::nodeCheck: node 4 invalid (must be 0 - 4 and ok)");
    EXPECT_EQ(Text(network.wordResultString(0)), "");
    std::ostringstream listing;
    listing << network;
    EXPECT_NE(listing.str().find("nodes (4):\n0: c\n1: a\n2: b\n3: NULL\narcs (3):\n0: From 0 to 1 : -3\n"),
              std::string::npos)
        << listing.str();
    NSymbolNetwork bare(nullptr);
    std::ostringstream none;
    EXPECT_EQ(ThrownText([&] { none << bare; }),
              "operator<<(NSymbolNetwork) - cannot render NSymbolNetwork with no symbol map set");
}

TEST(NPhoneNetworkTest, WordsBecomePhoneChainsWithResultsOnTheirLastNodes) {
    // The first word "cat" has two pronunciations, so its chains start at nodes 0 and 3, and
    // nothing of the later words exists after startNodes.
    Grammar g("sil k a t d o g", "cat=k a t|k a;dog=d o g", "cat ( -1 dog | -2 cat )");
    const NLinkedList<unsigned int> starts = g.network.startNodes();
    EXPECT_EQ(List(starts), "0 3");
    EXPECT_EQ(Phones(g.network), "k a t k a");
    EXPECT_EQ(g.network.numNodes(), 5u);
    // The results sit on nodes 2 and 4, the last phones of "k a t" and "k a"; they share word
    // result 0 and differ in the pronunciation result.
    const unsigned int wordResults[] = {kNone, kNone, 0, kNone, 0};
    const unsigned int pronResults[] = {kNone, kNone, 1, kNone, 2};
    for (unsigned int n = 0; n < 5; ++n) {
        EXPECT_EQ(g.network.wordResult(n), wordResults[n]) << n;
        EXPECT_EQ(g.network.pronResult(n), pronResults[n]) << n;
        EXPECT_EQ(g.network.pronNum(n), n < 3 ? 1u : 2u) << n;
        EXPECT_EQ(g.network.initialPhone(n), n == 0 || n == 3) << n;
    }
    EXPECT_EQ(Text(g.network.wordResultString(g.network.wordResult(2))), "cat");
    // The exits of the first pronunciation bring in both successors, each once.
    EXPECT_EQ(g.network.outArcs(2).size(), 3u);
    EXPECT_EQ(Phones(g.network), "k a t k a d o g k a t k a");
    // The other pronunciation of the first word links to the same three chains, so the node count
    // stays at 5 + 3 + 5 = 13.
    EXPECT_EQ(g.network.outArcs(4).size(), 3u);
    EXPECT_EQ(g.network.numNodes(), 13u);
    // The first exit leads to "dog", whose weight -1 becomes -100 under the scale of 100 that
    // Grammar sets.
    EXPECT_EQ(g.network.arc(g.network.outArcs(2).head()).content, -100);
    g.network.expandFully();
    EXPECT_EQ(g.network.numNodes(), 13u);
    // The last phones of "d o g", "k a t" and "k a" in the second position.
    EXPECT_EQ(List(g.network.endNodes()), "7 10 12");
    EXPECT_EQ(ThrownText([&] { g.network.outArcs(13); }),
              "NNetwork::nodeCheck: node 13 invalid (must be 0 - 13 and ok)");

    Grammar single("sil k a t d o g", "cat=k a t|k a;dog=d o g", "cat");
    // Must be set before the first walk, because words already inserted keep the chains they have.
    single.network.singlePronOnly() = true;
    single.network.expandFully();
    EXPECT_EQ(Phones(single.network), "k a t");
}

// Counts nodes after partial walks, to show that cost follows the path taken and not the size of
// the grammar. Each word wN is two phones, pN and sil, so the node counts tell how many words were
// inserted.
TEST(NPhoneNetworkTest, WalkingOnePathExpandsOnlyTheWordsOnIt) {
    std::string phoneNames = "sil";
    std::string vocabulary;
    std::string loop = "sil (";
    for (int i = 0; i < 300; ++i) {
        phoneNames += " p" + std::to_string(i);
        vocabulary += "w" + std::to_string(i) + "=p" + std::to_string(i) + " sil;";
        loop += std::string(i == 0 ? " 0" : " | 0") + " w" + std::to_string(i);
    }
    vocabulary += "sil=sil";
    Grammar chain(phoneNames, vocabulary, "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 ( 0 w12 w13 ) * -1");
    unsigned int node = chain.network.startNodes().head();
    EXPECT_EQ(chain.network.numNodes(), 2u);
    // Each step takes two arcs: from a word's first phone to its sil, then from that sil to the
    // next word's first phone. The second one inserts the next word, so five steps give 2 + 5 * 2
    // = 12 nodes.
    for (int step = 0; step < 5; ++step) {
        node = chain.network.arc(chain.network.outArcs(node).head()).to;
        node = chain.network.arc(chain.network.outArcs(node).head()).to;
    }
    EXPECT_EQ(chain.network.numNodes(), 12u);
    // The walk stops on the first phone of w5; its result is on the sil after it, hence node + 1.
    EXPECT_EQ(Text(chain.network.wordResultString(chain.network.wordResult(node + 1))), "w5");

    Grammar wide(phoneNames, vocabulary, loop + " ) * 0 sil");
    EXPECT_EQ(List(wide.network.startNodes()), "0");
    EXPECT_EQ(wide.network.numNodes(), 1u);
    EXPECT_EQ(wide.network.outArcs(0).size(), 300u);
    // The opening sil plus 300 words of two phones: 1 + 600 = 601. The closing sil is no direct
    // exit of the opening one, so it joins only in the full walk and makes 602.
    EXPECT_EQ(wide.network.numNodes(), 601u);
    wide.network.expandFully();
    EXPECT_EQ(wide.network.numNodes(), 602u);
}

TEST(NPhoneNetworkTest, MissingPartsAndEmptyPronunciationsAreRefused) {
    Grammar g("sil a", "hole=a|;none=;w=a", "hole");
    EXPECT_EQ(ThrownText([&] { g.network.startNodes(); }),
              "NPhoneNetwork::insertWord() - pronunciation 2 of word hole has no phones");
    // The first pronunciation of "hole" is good, yet it was not inserted either, as the checks
    // come before the first node.
    EXPECT_EQ(g.network.numNodes(), 0u);
    // The failed attempt left the start marked as expanded, so without the reset startNodes would
    // not try again. With single pronunciations on, the empty second one is no longer looked at.
    g.network.reset();
    g.network.singlePronOnly() = true;
    EXPECT_EQ(List(g.network.startNodes()), "0");

    Grammar none("sil a", "none=;w=a", "none");
    EXPECT_EQ(ThrownText([&] { none.network.startNodes(); }),
              "NPhoneNetwork::insertWord() - word none has no pronunciation");

    NPhoneNetwork bare(nullptr, nullptr, nullptr);
    EXPECT_EQ(ThrownText([&] { bare.startNodes(); }),
              "NPhoneNetwork::startNodes() - no word network set for phone network");
    EXPECT_EQ(ThrownText([&] { bare.wordResultString(0); }),
              "NPhoneNetwork::wordResultString() - no word network set for phone network");
    // Has a word network but no dictionary, so the start is entered and the refusal comes from
    // insertWord.
    NPhoneNetwork noDict(&g.phones, nullptr, &g.words);
    EXPECT_EQ(ThrownText([&] { noDict.startNodes(); }),
              "NPhoneNetwork::insertWord() - no dictionary set for network");
    // The Grammar constructor has already set both, so setting even the same object again is
    // refused.
    EXPECT_EQ(ThrownText([&] { g.network.setDict(&g.dict); }),
              "NPhoneNetwork::setDict() - dictionary already set");
    EXPECT_EQ(ThrownText([&] { g.network.setWordNetwork(&g.words); }),
              "NPhoneNetwork::setWordNetwork() - word network already set");
}

namespace {

// FNV-1a over the text, so that a table can pin a whole network in one number.
std::uint64_t Fingerprint(std::string const& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // Taken as unsigned char so that bytes above 127 are not sign-extended into the upper bits of
    // the hash.
    for (unsigned char c : text) {
        // Xor before multiply is what makes it the 1a variant; the other order would change the
        // pinned numbers.
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Every slot, dead ones too, with each node's arc lists in their order: later stages walk those
// lists, so their order is part of the result.
template <class N, class A>
std::string DescribeSlots(NNetwork<N, A> const& network) {
    // Reads the stored lists directly instead of calling outArcs, so it does not expand a lazy
    // network; the caller must do that first.
    std::ostringstream text;
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        auto const& node = network.node(n);
        text << 'n' << n << (node.ok ? "+" : "-") << node.content << " out";
        for (auto* p = node.outArcs.firstElement(); p != nullptr; p = p->m_pNext)
            text << ' ' << p->m_tValue;
        text << " in";
        for (auto* p = node.inArcs.firstElement(); p != nullptr; p = p->m_pNext)
            text << ' ' << p->m_tValue;
        text << '\n';
    }
    for (unsigned int a = 0; a < network.numArcs(); ++a) {
        auto const& arc = network.arc(a);
        text << 'a' << a << (arc.ok ? "+" : "-") << arc.from << '>' << arc.to << '=' << arc.content << '\n';
    }
    return text.str();
}

// Fifty words of two to five phones, every seventh with a second pronunciation.
std::string FiftyWords() {
    std::string words;
    // A fixed seed and a generator of its own give the same words with every standard library. The
    // pinned fingerprints depend on the sequence of draws, so adding, dropping or reordering a
    // call to next changes them.
    unsigned int seed = 7;
    auto next = [&seed](unsigned int range) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits, because the low bits of a generator of this kind repeat after short
        // periods.
        return (seed >> 16) % range;
    };
    auto pron = [&]() {
        std::string phones;
        // The length is drawn once, in the initializer, before the phones: 2 + 0..3 gives two to
        // five. The names run from p1 to p9, matching the phone set in the test below.
        for (unsigned int k = 0, n = 2 + next(4); k < n; ++k)
            phones += (k == 0 ? "p" : " p") + std::to_string(1 + next(9));
        return phones;
    };
    for (unsigned int w = 0; w < 50; ++w) {
        words += (w == 0 ? "w" : ";w") + std::to_string(10 + w) + "=" + pron();
        // Holds for w = 3, 10, 17, 24, 31, 38 and 45, that is for the words w13, w20 and so on up
        // to w55.
        if (w % 7 == 3)
            words += "|" + pron();
    }
    return words;
}

// Builds a repeated choice among the first count words of FiftyWords: a count of 2 gives "( w10 |
// w11 ) *". The names start at 10, as they do there.
std::string WordLoop(unsigned int count) {
    std::string grammar = "(";
    for (unsigned int w = 0; w < count; ++w)
        grammar += std::string(w == 0 ? " w" : " | w") + std::to_string(10 + w);
    return grammar + " ) *";
}

}  // namespace

// The networks that grammars over fifty words become, slot for slot and list for list: the
// string network after null expansion, its word network and the fully walked phone network.
TEST(NPhoneNetworkTest, GrammarsGiveTheSameNetworksSlotForSlot) {
    struct Case {
        std::string grammar;
        bool weighted;
        unsigned int stringArcs;
        unsigned int phoneNodes;
        std::uint64_t labels;
        std::uint64_t words;
        std::uint64_t phones;
    };
    // A loop over the whole vocabulary, a weighted grammar with options and loops, and an
    // unweighted one with nested loops. The flag must agree with the grammar, since it tells
    // loadRegex whether weights are present.
    const Case cases[] = {
        {WordLoop(50), false, 10303, 828, 13710757543828883332ull, 6906923813847143050ull,
         11450123464913888684ull},
        {"w10 ( 2 w11 | 3 w12 w13 ) * 4 [ 1 2 w14 | 5 w15 ] w16 ( 0 w17 | 1 w18 ) * 0.5 w13", true, 53, 44,
         16136597437645509688ull, 8272284593084972588ull, 11904076154712875040ull},
        {"( w20 [ w21 ] | w24 w24 * | ( w30 | w31 ) * ) * [ w17 ] w45", false, 109, 51,
         3354829454861573319ull, 5443521692520513826ull, 3650531707088639559ull},
    };
    for (Case const& c : cases) {
        Grammar grammar("sil p1 p2 p3 p4 p5 p6 p7 p8 p9", FiftyWords(), "");
        NStringNetwork labels;
        labels.setScale(100.0f);
        ASSERT_TRUE(labels.loadRegex(Tokens(c.grammar), c.weighted)) << c.grammar;
        labels.expandNulls(NString(), EXACT, false, false);
        // The phone network points to this word network and has not been walked yet, so assigning
        // here is enough. After a walk it would need a reset first.
        grammar.words = labels;
        grammar.network.expandFully();
        std::ostringstream phones;
        phones << DescribeSlots(grammar.network);
        // DescribeSlots knows nothing of word nodes, pronunciation numbers and results, so they
        // are added to the text before it is hashed.
        for (unsigned int n = 0; n < grammar.network.numNodes(); ++n)
            phones << n << ':' << grammar.network.wordNode(n) << ',' << grammar.network.pronNum(n) << ','
                   << grammar.network.wordResult(n) << ',' << grammar.network.pronResult(n) << '\n';
        // The plain counts say what differs when a case fails; a fingerprint tells only that
        // something does.
        EXPECT_EQ(labels.numArcs(), c.stringArcs) << c.grammar;
        EXPECT_EQ(grammar.network.numNodes(), c.phoneNodes) << c.grammar;
        EXPECT_EQ(Fingerprint(DescribeSlots(labels)), c.labels) << c.grammar;
        EXPECT_EQ(Fingerprint(DescribeSlots(grammar.words)), c.words) << c.grammar;
        EXPECT_EQ(Fingerprint(phones.str()), c.phones) << c.grammar;
    }
}
