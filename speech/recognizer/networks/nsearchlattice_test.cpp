// Search lattices: the encoding of symbol networks, item widths, score quantisation, the string
// form, the structural check and the expansion back into a network.
#include "networks/nsearchlattice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nstring_std.h"
#include "networks/ndict_test_util.h"
#include "networks/nfastlattice.h"
#include "networks/nsearchlattice_test_util.h"
#include "networks/nsymbolnetwork.h"

namespace {

// The 18 bytes are the node count 5 and three chains: node 0 with the null symbol 3 and arcs to 1
// (score 0) and 2 (score 5); node 1 with symbol 0 and an arc to 3; nodes 2 to 4 with symbols 1, 2,
// 3 and no arc. Both paths carry two symbols, hence the equal minimum and maximum length.
TEST(SearchLatticeEncoding, FiveNodeExampleGivesItsEighteenBytes) {
    Symbols symbols(3);
    NSymbolNetwork network(&symbols.map);
    FiveNodeExample(network);
    const NSearchLattice lattice(network);
    EXPECT_EQ(Bytes(lattice.lattice()), "05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00");
    EXPECT_EQ(lattice.encoding(), 1u);
    EXPECT_EQ(lattice.size(), 5u);
    EXPECT_EQ(lattice.minLen(), 2u);
    EXPECT_EQ(lattice.maxLen(), 2u);
    EXPECT_TRUE(lattice.checkValid(3));
}

// The preset width is a lower bound: the encoder widens it when the nodes or symbols need more,
// but never narrows it, so the five-node case stays at 4.
TEST(SearchLatticeEncoding, WidthFollowsNodesAndSymbols) {
    struct Case {
        unsigned int nodes;
        unsigned int symbolCount;
        unsigned int preset;
        unsigned int width;
    };
    // The rows sit on both sides of each limit. One byte takes 255 nodes and 254 symbols, two
    // bytes take 65535 nodes and 65534 symbols. The symbol limit is one lower than the node limit,
    // so a symbol count of 255 already needs two bytes.
    const Case cases[] = {{255, 254, 1, 1},   {256, 254, 1, 2},   {255, 255, 1, 2},
                          {65535, 254, 1, 2}, {65536, 254, 1, 4}, {10, 65534, 1, 2},
                          {10, 65535, 1, 4},  {5, 3, 4, 4},       {5, 3, 2, 2}};
    for (Case const& c : cases) {
        NFLogProbNetwork<unsigned short> network;
        network.setScale(1000.0f);
        Chain(network, c.nodes, c.symbolCount);
        NSearchLattice lattice;
        lattice.setEncoding(c.preset);
        lattice.setFromNetwork(network, c.symbolCount);
        EXPECT_EQ(lattice.encoding(), c.width) << c.nodes << " nodes, " << c.symbolCount << " symbols";
        EXPECT_TRUE(lattice.checkValid(c.symbolCount)) << c.nodes;
        // The first and last nodes are null and do not count towards the length.
        EXPECT_EQ(lattice.maxLen(), c.nodes - 2) << c.nodes;
        // The null symbol value is the symbol count, at the chosen width.
        EXPECT_EQ(lattice[0].symbol, static_cast<unsigned short>(c.symbolCount)) << c.nodes;
    }
}

// A score is divided by the network's scale and then by the lattice's: -100 / 1000 / -0.02 = 5.
// The result is read back through operator[], which multiplies by the lattice scale again.
TEST(SearchLatticeEncoding, ScoresAreQuantisedRoundingHalfUpAndCapped) {
    struct Case {
        float latticeScale;
        float networkScale;
        int score;
        unsigned int expected;
    };
    // -6.0 at scale -0.02 is 300, more than a byte holds; -0.625 at -0.25 is 2.5.
    const Case cases[] = {{-0.02f, 1000.0f, -6000, 255},
                          {-0.25f, 2048.0f, -1280, 3},
                          {-0.02f, 1000.0f, -100, 5},
                          {-0.02f, 1000.0f, 0, 0}};
    for (Case const& c : cases) {
        NFLogProbNetwork<unsigned short> network;
        network.setScale(c.networkScale);
        Diamond(network, c.score);
        NSearchLattice lattice;
        lattice.setLogProbScale(c.latticeScale);
        lattice.setFromNetwork(network, 2);
        const NLatticeNode<unsigned short, float> start = lattice[0];
        ASSERT_EQ(start.arcs.size(), 2u);
        // The order of the two arcs is not part of the test, so the scored one is found as the
        // smaller and the other must be 0.
        const float worst = std::min(start.arcs[0].score, start.arcs[1].score);
        EXPECT_NEAR(worst, static_cast<float>(c.expected) * c.latticeScale, 1e-5) << c.score;
        EXPECT_FLOAT_EQ(std::max(start.arcs[0].score, start.arcs[1].score), 0.0f);
    }
}

// Each network has one defect, so that the message tells which check refused it. The first has its
// scale set, leaving the missing token map as the only fault.
TEST(SearchLatticeEncoding, RefusesNetworksItCannotEncode) {
    Symbols symbols(3);
    NSymbolNetwork noMap(nullptr);
    noMap.setScale(1000.0f);
    EXPECT_EQ(ThrownText([&] { NSearchLattice lattice(noMap); }),
              "NSearchLattice::operator=() - tokenlist not set in network");

    NFLogProbNetwork<unsigned short> unscaled;
    Chain(unscaled, 3, 3);
    EXPECT_EQ(ThrownText([&] { NSearchLattice lattice(unscaled, 3); }),
              "NSearchLattice::operator=() - no fixed-point conversion set");

    // A branch that gains probability cannot be normalised.
    NFLogProbNetwork<unsigned short> gaining;
    gaining.setScale(1000.0f);
    Diamond(gaining, 100);
    EXPECT_EQ(ThrownText([&] { NSearchLattice lattice(gaining, 3); }),
              "NNetwork::bestPaths() - Network has positive-valued arcs");

    struct Case {
        std::vector<unsigned short> nodes;
        std::vector<std::pair<unsigned int, unsigned int>> arcs;
        std::string message;
    };
    // In order: a cycle through all three nodes, so each is entered; nodes 0 and 1 both without an
    // entering arc; a start node holding symbol 1; and a start node that is fine, but a loop
    // between 1 and 2 that allows no order in which arcs lead forward.
    const Case cases[] = {
        {{0xFFFF, 1, 0xFFFF},
         {{0, 1}, {1, 2}, {2, 0}},
         "NSearchLattice::NSearchLattice() - network has no start node"},
        {{0xFFFF, 0xFFFF, 0xFFFF},
         {{0, 2}, {1, 2}},
         "NSearchLattice::NSearchLattice() - network has more than one start node"},
        {{1, 2, 0xFFFF},
         {{0, 1}, {1, 2}},
         "NSearchLattice::NSearchLattice() - network start node is not a NULL node"},
        {{0xFFFF, 1, 2, 0xFFFF},
         {{0, 1}, {1, 2}, {2, 1}, {2, 3}},
         "NSearchLattice::operator=() - network cannot be sorted"},
    };
    for (Case const& c : cases) {
        NFLogProbNetwork<unsigned short> network;
        network.setScale(1000.0f);
        for (unsigned short content : c.nodes)
            network.addNode(content);
        for (auto const& arc : c.arcs)
            network.addArc(arc.first, arc.second, 0);
        EXPECT_EQ(ThrownText([&] { NSearchLattice lattice(network, 3); }), c.message);
    }
}

// Stored scores and items depend on the scale and the width, so changing either later would alter
// what they mean. After setToSingleNull the values passed, -0.5 and 2, are valid in themselves, so
// only the content can be the reason for refusal.
TEST(SearchLatticeEncoding, ScaleAndWidthAreSetOnlyOnAnEmptyLattice) {
    NSearchLattice lattice;
    EXPECT_EQ(ThrownText([&] { lattice.setLogProbScale(0.0f); }),
              "NSearchLattice::logProbScale() - scale must be a negative number");
    EXPECT_EQ(ThrownText([&] { lattice.setEncoding(3); }),
              "NSearchLattice::setEncoding() - lattice encoding can be 1, 2 or 4 only");
    lattice.setToSingleNull(3);
    EXPECT_EQ(ThrownText([&] { lattice.setLogProbScale(-0.5f); }),
              "NSearchLattice::logProbScale() - lattice not empty");
    EXPECT_EQ(ThrownText([&] { lattice.setEncoding(2); }),
              "NSearchLattice::setEncoding() - lattice not empty");
}

// An empty lattice takes 20 bytes; the name and the items add their own lengths without padding,
// so "word" and the five-node example make 20 + 4 + 18 = 42.
TEST(SearchLatticeString, RoundTripsAndRefusesOneByteMoreOrLess) {
    const NSearchLattice empty;
    EXPECT_EQ(empty.toString().length(), 20u);
    const NSearchLattice loadedEmpty(empty.toString());
    EXPECT_EQ(loadedEmpty.size(), 0u);

    Symbols symbols(3);
    NSymbolNetwork network(&symbols.map);
    FiveNodeExample(network);
    NSearchLattice lattice(network);
    lattice.name() = "word";
    const NString string = lattice.toString();
    EXPECT_EQ(string.length(), 20u + 4u + 18u);
    const NSearchLattice copy(string);
    EXPECT_EQ(Text(copy.name()), "word");
    EXPECT_EQ(copy.encoding(), lattice.encoding());
    EXPECT_EQ(copy.logProbScale(), lattice.logProbScale());
    EXPECT_EQ(copy.logProbOffset(), lattice.logProbOffset());
    EXPECT_EQ(Bytes(copy.lattice()), Bytes(lattice.lattice()));
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy.minLen(), 2u);
    EXPECT_EQ(copy.maxLen(), 2u);

    NString longer = string;
    longer += NString("x");
    EXPECT_EQ(ThrownText([&] { NSearchLattice bad(longer); }),
              "NSearchLattice::fromString - string contains extra non-lattice data at end");
    // One byte short, the string has 41 bytes while its lengths still call for 42, and the
    // string's own range check reports it.
    const NString shorter = string.head(string.length() - 1);
    EXPECT_EQ(ThrownText([&] { NSearchLattice bad(shorter); }), "Index 42 outside of range [0,41]");
}

// Damaged items are refused while loading, by the pass that computes the path lengths, so the
// constructor throws before there is a lattice to use.
TEST(SearchLatticeString, RefusesItemsThatLeaveTheString) {
    struct Case {
        std::string items;
        unsigned int width;
        std::string message;
    };
    // In the second row the arc count 2 is the sixth of eight items, which leaves two items, room
    // for one arc and not two. In the third, node 9 is named where only 0 to 2 exist.
    const Case cases[] = {
        // A chain longer than the items left, an arc list running past the end, an arc to a
        // node that does not exist, a node count no string of this length can hold, an empty
        // chain, and an encoding that is not a width.
        {"05 07 03 00 00", 1, "NSearchLattice::calcMinMaxPathLength() - corrupt lattice"},
        {"03 03 03 00 03 02 02 00", 1, "NSearchLattice::calcMinMaxPathLength() - corrupt lattice"},
        {"03 01 03 01 09 00 02 00 03 00", 1, "NSearchLattice::calcMinMaxPathLength() - corrupt lattice"},
        {"ff ff 01 00 03 00", 2, "NSearchLattice::calcMinMaxPathLength() - corrupt lattice"},
        {"02 00 00 02 03 03 00", 1, "NSearchLattice::calcMinMaxPathLength() - corrupt lattice"},
        {"02 02 03 03 00", 3, "NSearchLattice::fromString - invalid encoding for lattice"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(ThrownText([&] { NSearchLattice bad(LatticeString("x", c.width, FromHex(c.items))); }),
                  c.message)
            << c.items;
    // No data at all loads as an empty lattice whatever the width says.
    EXPECT_EQ(NSearchLattice(LatticeString("x", 7, NString())).size(), 0u);
}

// checkValid is more than a query: where it accepts the lattice it may rewrite the null symbol to
// the symbol count, which the last column shows.
TEST(SearchLatticeCheck, AnswersTheEdgeCases) {
    struct Case {
        std::string items;
        unsigned int width;
        unsigned int symbolCount;
        bool valid;
        std::string after;
    };
    // The null symbol ff becomes 0a for 10 symbols and 00 for none, and with 255 symbols it
    // already has the right value. A null symbol of 0b with 10 symbols is refused instead of
    // renumbered.
    const Case cases[] = {
        {"03 03 ff 01 ff 00", 1, 10, true, "03 03 0a 01 0a 00"},
        {"03 03 ff 01 ff 00", 1, 0, true, "03 03 00 01 00 00"},
        {"03 03 ff 01 ff 00", 1, 255, true, "03 03 ff 01 ff 00"},
        {"03 03 0b 01 0b 00", 1, 10, false, ""},
        // An arc back into its own chain and one before it (one past the end never loads).
        {"04 02 03 01 01 01 00 02 02 03 00", 1, 3, false, ""},
        {"04 02 03 01 01 00 00 02 02 03 00", 1, 3, false, ""},
        {"04 02 03 01 01 02 00 02 02 03 00", 1, 3, true, ""},
        // Fewer nodes in the chains than the count says.
        {"04 02 03 01 00", 1, 3, false, ""},
        {"00", 1, 3, true, "00"},
        {"00 00", 2, 3, false, ""},
        {"01 00 01 00 ff 00 00 00", 2, 3, true, "01 00 01 00 03 00 00 00"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.items);
        NSearchLattice lattice;
        // Loading has to succeed even for the rows that are invalid: arcs leading backwards and
        // missing nodes pass fromString and are left for checkValid to find.
        ASSERT_EQ(ThrownText([&] { lattice.fromString(LatticeString("x", c.width, FromHex(c.items))); }),
                  "<nothing thrown>");
        EXPECT_EQ(lattice.checkValid(c.symbolCount), c.valid) << c.items << " / " << c.symbolCount;
        // An empty last column means that the bytes are not compared.
        if (!c.after.empty()) {
            EXPECT_EQ(Bytes(lattice.lattice()), c.after) << c.items;
        }
    }
}

// Every symbol sequence of a network from its start to an end node, with the best score of each.
std::map<std::vector<unsigned short>, int> Paths(NFLogProbNetwork<unsigned short> const& network) {
    // Null nodes add nothing to the key, so paths that differ only in them fall together and the
    // better score is kept. The walk keeps its own stack and marks no node as visited, so the
    // network must be free of cycles.
    std::map<std::vector<unsigned short>, int> paths;
    const NLinkedList<unsigned int> starts = network.startNodes();
    struct Walk {
        unsigned int node;
        std::vector<unsigned short> symbols;
        int score;
    };
    std::vector<Walk> pending;
    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext)
        pending.push_back({p->m_tValue, {}, 0});
    while (!pending.empty()) {
        Walk walk = pending.back();
        pending.pop_back();
        if (network.node(walk.node).content != 0xFFFF)
            walk.symbols.push_back(network.node(walk.node).content);
        NLinkedList<unsigned int> const& leaving = network.outArcs(walk.node);
        // A node without leaving arcs ends a path; scores are logarithms, so the larger one is the
        // better.
        if (leaving.size() == 0) {
            auto found = paths.find(walk.symbols);
            if (found == paths.end() || found->second < walk.score)
                paths[walk.symbols] = walk.score;
        }
        for (auto* p = leaving.firstElement(); p != nullptr; p = p->m_pNext)
            pending.push_back(
                {network.arc(p->m_tValue).to, walk.symbols, walk.score + network.arc(p->m_tValue).content});
    }
    return paths;
}

// Compares networks by their symbol sequences and scores, not by nodes and arcs, because encoding
// may number the nodes differently.
TEST(SearchLatticeNetwork, RebuildsExactlyThePathsOfItsNetwork) {
    NTokenMap phones;
    BuildPhones(phones, "a b c d e");
    NPronDict dict(&phones);
    // The words cover pronunciations that share phones at either end, a single phone, and a phone
    // repeated within one pronunciation.
    BuildWords(dict, "one=a b c|a c|b c d e|a b c d;two=e;three=a a a|b b");
    for (unsigned int w = 0; w < dict.size(); ++w) {
        NSymbolNetwork network(&phones);
        network.setScale(1000.0f);
        PronNetwork(network, dict[w], {-300, -20, 0, -700});
        const NSearchLattice lattice(network);
        NSymbolNetwork rebuilt(&phones);
        rebuilt.setScale(1000.0f);
        lattice.setNetwork(rebuilt);
        const auto expected = Paths(network);
        const auto found = Paths(rebuilt);
        // Equal counts together with finding each expected path below show that no path was lost
        // and none was added.
        ASSERT_EQ(found.size(), expected.size()) << w;
        for (auto const& path : expected) {
            ASSERT_EQ(found.count(path.first), 1u) << w;
            // Quantised to 0.02 of a log unit, 20 integer units here.
            EXPECT_NEAR(found.at(path.first), path.second, 10) << w;
        }
    }
}

// The lattice carries its own scale, but the target network must have one as well, since its arcs
// hold integers.
TEST(SearchLatticeNetwork, NeedsAConversionAndAWidth) {
    Symbols symbols(3);
    NSymbolNetwork network(&symbols.map);
    FiveNodeExample(network);
    const NSearchLattice lattice(network);
    NFLogProbNetwork<unsigned short> unscaled;
    EXPECT_EQ(ThrownText([&] { lattice.setNetwork(unscaled); }),
              "NSearchLattice::dumpToNetwork() - no fixed-point conversion set");
    NSearchLattice wide(
        LatticeString("x", 1, FromHex("05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00")));
    NFLogProbNetwork<unsigned short> target;
    target.setScale(50.0f);
    wide.setNetwork(target);
    EXPECT_EQ(target.numNodes(), 5u);
    // Three arcs are written in the items (0 to 1, 0 to 2, 1 to 3) and two are implied by the
    // chain of nodes 2, 3 and 4.
    EXPECT_EQ(target.numArcs(), 5u);
    // Nodes 0 and 4 are stored with symbol 3; node 0 makes that the null symbol, so both come out
    // as 0xFFFF.
    EXPECT_EQ(target.node(0).content, 0xFFFF);
    EXPECT_EQ(target.node(4).content, 0xFFFF);
    EXPECT_EQ(target.node(2).content, 1);
}

// The record holds the name length 4 and the data length 8, then the name, the width 2, a zero
// word and the items. Name and data are each followed by four zero bytes although their lengths
// are multiples of four, which gives 8 + 8 + 8 + 12 = 36.
TEST(FastLatticeRecord, FourByteNameAndEightDataBytesMakeThirtySixBytes) {
    NSearchLattice lattice;
    lattice.setEncoding(2);
    lattice.setToSingleNull(3);
    lattice.name() = "word";
    const NString record = NFastLattice::fromSearchLattice(lattice);
    EXPECT_EQ(Bytes(record),
              "04 00 00 00 08 00 00 00 77 6f 72 64 00 00 00 00 02 00 00 00 00 00 00 00 "
              "01 00 01 00 03 00 00 00 00 00 00 00");
    // The log-probability scale comes from the argument, so the lattice read back has -0.5.
    const NSearchLattice back = NFastLattice(record.pointer()).toSearchLattice(-0.5f);
    EXPECT_EQ(Text(back.name()), "word");
    EXPECT_EQ(back.encoding(), 2u);
    EXPECT_EQ(back.logProbScale(), -0.5f);
    EXPECT_EQ(Bytes(back.lattice()), Bytes(lattice.lattice()));
    EXPECT_EQ(back.size(), 1u);
}

// A fast record written by hand, so that it may hold what no lattice would.
NString Record(unsigned int encoding, std::string const& items) {
    const NString data = FromHex(items);
    std::string out;
    AppendWord(out, 1);
    AppendWord(out, data.length());
    // The explicit length 4 keeps the zero bytes, which a plain C string would drop.
    out += std::string("w\0\0\0", 4);
    AppendWord(out, encoding);
    AppendWord(out, 0);
    out += ToStdString(data);
    // Adds one to four zero bytes, never none: 18 data bytes get two, and 4 get four more.
    out += std::string(4 - data.length() % 4, '\0');
    return NString(out.data(), static_cast<unsigned int>(out.size()));
}

TEST(FastLatticeRecord, ExpandsInPlaceAndRefusesWhatLeavesItsItems) {
    NFLogProbNetwork<unsigned short> network;
    network.setScale(50.0f);
    const NString example = Record(1, "05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00");
    // Only a pointer is passed, so the lengths inside the record are all that tells where it ends.
    NFastLattice(example.pointer()).setNetwork(network, 3, -0.02f);
    EXPECT_EQ(network.numNodes(), 5u);
    EXPECT_EQ(network.numArcs(), 5u);
    // Arc 1 is the second one added, from node 0 to node 2: 5 * -0.02 * 50 = -5.
    EXPECT_EQ(network.arc(1).content, -5);

    struct Case {
        NString record;
        unsigned int symbolCount;
        std::string message;
    };
    // With a symbol count of 1 the example fails on symbol 2, while its null symbol 3 is exempt
    // from the limit. In the third row two arcs are announced with items for one. The row starting
    // with ff claims 255 nodes in four items and is refused before the network grows.
    const Case cases[] = {
        {example, 1, "NFastLattice::dumpToNetwork() - symbol out-of-range"},
        {Record(1, "05 07 03 00 00"), 3, "NFastLattice::dumpToNetwork() - corrupt lattice"},
        {Record(1, "03 01 03 02 01 00"), 3, "NFastLattice::dumpToNetwork() - corrupt lattice"},
        {Record(1, "03 01 03 01 07 00 02 01 03 00"), 3, "NFastLattice::dumpToNetwork() - corrupt lattice"},
        {Record(1, "ff 01 03 00"), 3, "NFastLattice::dumpToNetwork() - corrupt lattice"},
        {Record(1, ""), 3, "NSearchLattice::dumpToNetwork - lattice not initialised"},
        {Record(3, "01 01 03 00"), 3, "NFastLattice::setNetwork() - incorrect encoding for lattice"},
    };
    // The same network serves all rows, although a refused record may leave it partly filled; an
    // expansion resets it before adding nodes.
    for (Case const& c : cases)
        EXPECT_EQ(
            ThrownText([&] { NFastLattice(c.record.pointer()).setNetwork(network, c.symbolCount, -0.02f); }),
            c.message)
            << Bytes(c.record);
    // A new network is needed here, as the one above already has a scale. The record is the valid
    // example, so only the missing conversion can be refused.
    NFLogProbNetwork<unsigned short> unscaled;
    EXPECT_EQ(ThrownText([&] { NFastLattice(example.pointer()).setNetwork(unscaled, 3, -0.02f); }),
              "NFastLattice::dumpToNetwork() - no fixed-point conversion set");
}

}  // namespace
