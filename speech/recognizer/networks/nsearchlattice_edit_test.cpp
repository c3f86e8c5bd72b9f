// Search lattices once filled: single strings and nulls, symbol replacement, decoded nodes,
// the best sequence, the text dumps and the two reversed lattices.
#include "networks/nsearchlattice.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/nerror_test_util.h"
#include "networks/nsearchlattice_test_util.h"
#include "networks/nsymbolnetwork.h"

namespace {

// Five nodes with null symbol 3. Node 0 is the null start with arcs to node 1 at cost 0 and to
// node 2 at cost 5; node 1 holds symbol 0 and leads to node 3; nodes 2 to 4 are one chain of 1, 2
// and null. The two paths read 0 2 and 1 2.
const char* const kExample = "05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00";

// Goes through the string constructor, so the size and path lengths are derived from the given
// items just as for a loaded lattice.
NSearchLattice Loaded(std::string const& items, unsigned int width = 1) {
    return NSearchLattice(LatticeString("x", width, FromHex(items)));
}

TEST(SearchLatticeQueries, SingleStringsAndNulls) {
    EXPECT_FALSE(Loaded(kExample).isAString());
    EXPECT_TRUE(Loaded("03 03 03 01 03 00").isAString());
    // A single zero item loads as a lattice of size 0, but there is no second item for isAString
    // to compare.
    EXPECT_EQ(ThrownText([] { Loaded("00").isAString(); }),
              "NSearchLattice::isAString() - lattice is uninitialised or empty");

    // Starts from null, symbol 1, null in two-byte items, whose path length is 1, so the zero
    // lengths below show that they were reset.
    NSearchLattice lattice = Loaded("03 00 03 00 03 00 01 00 03 00 00 00", 2);
    lattice.setToSingleNull(3);
    EXPECT_EQ(Bytes(lattice.lattice()), "01 00 01 00 03 00 00 00");
    EXPECT_EQ(lattice.size(), 1u);
    EXPECT_EQ(lattice.minLen(), 0u);
    EXPECT_EQ(lattice.maxLen(), 0u);
    EXPECT_TRUE(lattice.checkValid(3));
}

TEST(SearchLatticeQueries, ReplacesSymbolsButNeverArcs) {
    struct Case {
        std::string items;
        unsigned short from;
        unsigned short to;
        bool replaced;
        std::string after;
    };
    const Case cases[] = {
        // Node 0's arc leads to 7 and costs 7: only the symbol 7 of the last chain changes.
        {"08 01 0a 01 07 07 06 01 01 01 01 01 01 00 01 07 00", 7, 9, true,
         "08 01 0a 01 07 07 06 01 01 01 01 01 01 00 01 09 00"},
        {kExample, 7, 9, false, kExample},
        {kExample, 1, 2, true, "05 01 03 02 01 00 02 05 01 00 01 03 00 03 02 02 03 00"},
    };
    for (Case const& c : cases) {
        NSearchLattice lattice = Loaded(c.items);
        EXPECT_EQ(lattice.replaceSymbol(c.from, c.to), c.replaced) << c.items;
        EXPECT_EQ(Bytes(lattice.lattice()), c.after) << c.items;
    }
    // A default lattice has no items at all, which is an error here and not a plain false.
    NSearchLattice empty;
    EXPECT_EQ(ThrownText([&] { empty.replaceSymbol(1, 2); }),
              "NSearchLattice::changeSymbols - lattice not initialised");
}

TEST(SearchLatticeQueries, DecodesNodesWithTheOffsetOnNodeZero) {
    Symbols symbols(3);
    NSymbolNetwork network(&symbols.map);
    FiveNodeExample(network);
    // Every path now costs 0.5 more, which the encoder takes out as the offset.
    network.arcContent(network.outArcs(0).firstElement()->m_tValue) -= 500;
    network.arcContent(network.outArcs(0).firstElement()->m_pNext->m_tValue) -= 500;
    const NSearchLattice lattice(network);
    EXPECT_FLOAT_EQ(lattice.logProbOffset(), -0.5f);
    const NLatticeNode<unsigned short, float> start = lattice[0];
    ASSERT_EQ(start.arcs.size(), 2u);
    EXPECT_EQ(start.symbol, 3);
    EXPECT_EQ(start.arcs[0].to, 1u);
    // Arcs of node 0 carry the offset on top of their own score: -0.5 + 0 for the first and -0.5 +
    // 5 * -0.02 = -0.6 for the second.
    EXPECT_FLOAT_EQ(start.arcs[0].score, -0.5f);
    EXPECT_NEAR(start.arcs[1].score, -0.6f, 1e-6);
    const NLatticeNode<unsigned short, float> middle = lattice[2];
    EXPECT_EQ(middle.symbol, 1);
    // Node 2 sits inside a chain, so no arc is stored for it; decoding supplies the step to node 3
    // with score 0.
    ASSERT_EQ(middle.arcs.size(), 1u);
    EXPECT_EQ(middle.arcs[0].to, 3u);
    EXPECT_FLOAT_EQ(middle.arcs[0].score, 0.0f);
    // The last valid index is 4, so the size itself is already out of bounds.
    EXPECT_EQ(ThrownText([&] { lattice[5]; }),
              "NSearchLattice::getNode() - [] out-of-bounds (size = 5, [] = 5)");

    // The path through node 1 wins by 0.1 over the one through node 2. The nulls at both ends are
    // left out of the result.
    NArray<unsigned short> best;
    lattice.bestSequence(best);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0], 0);
    EXPECT_EQ(best[1], 2);
}

TEST(SearchLatticeQueries, DumpsWithNamesOrNumbers) {
    Symbols symbols(3);
    const NSearchLattice lattice = Loaded(kExample);
    NString named;
    lattice.asString(named, &symbols.map);
    // The string sink prints floats with six decimals, whereas the stream below prints -0.02, so
    // the two dumps are compared with separate texts.
    EXPECT_EQ(Text(named),
              "start NSearchLattice:\nname=x\nencoding=1\nlpscale=-0.020000\nlpoffset=0.000000\n5\n"
              "0 1 \"NULL\" 2 [1,-0.000000] [2,-0.100000]\n1 1 \"s0\" 1 [3,-0.000000]\n"
              "2 3 \"s1 s2 NULL\" 0\nend NSearchLattice:\n");
    NString numbered;
    // This operator passes no token map, so the null shows as 3.
    numbered << lattice;
    EXPECT_NE(Text(numbered).find("2 3 \"1 2 3\" 0\n"), std::string::npos);
    std::ostringstream stream;
    stream << lattice;
    EXPECT_EQ(stream.str(),
              "start NSearchLattice:\nname=x\nencoding=1\nlpscale=-0.02\nlpoffset=0\n5\n"
              "0 1 \"3\" 2 [1,-0] [2,-0.1]\n1 1 \"0\" 1 [3,-0]\n2 3 \"1 2 3\" 0\nend NSearchLattice:\n");
}

TEST(SearchLatticeReversal, ExactReverseTurnsEveryArcRound) {
    const NSearchLattice reversed = Loaded(kExample).exactReverseLattice();
    // Node i becomes 4 - i: the end null leads through s2 to s1 (cost 5) or s0, then the start.
    EXPECT_EQ(Bytes(reversed.lattice()), "05 02 03 02 02 02 00 03 00 01 01 01 04 05 01 00 01 04 00 01 03 00");
    EXPECT_TRUE(reversed.checkValid(3));
    EXPECT_EQ(reversed.size(), 5u);
    // Each path still holds two symbols, as it did before the reversal.
    EXPECT_EQ(reversed.minLen(), 2u);
}

TEST(SearchLatticeReversal, CompletionReverseMayEndAfterEveryInnerNode) {
    // Each of the three inner nodes is followed by a null of its own without arcs, where a path
    // may stop: nodes 2, 4 and 6. With the start and the last node that makes 2 * 5 - 2 = 8.
    const NSearchLattice reversed = Loaded(kExample).completionReverseLattice();
    EXPECT_EQ(reversed.size(), 8u);
    EXPECT_TRUE(reversed.checkValid(3));
    // The arcs that left the start node lead to the last node, 2N - 3.
    EXPECT_EQ(Bytes(reversed.lattice()),
              "08 02 03 02 03 02 00 03 00 05 00 01 03 00 01 01 02 04 00 07 05 01 03 00 01 00 02 06 00 07 00 "
              "01 03 00 01 03 00");

    // Lattices of one or two nulls have no inner node, so they come back unchanged.
    const NSearchLattice one = Loaded("01 01 03 00");
    EXPECT_EQ(Bytes(one.completionReverseLattice().lattice()), "01 01 03 00");
    EXPECT_EQ(one.completionReverseLattice().size(), 1u);
    const NSearchLattice two = Loaded("02 02 03 03 00");
    EXPECT_EQ(Bytes(two.completionReverseLattice().lattice()), "02 02 03 03 00");
    // The last node holds symbol 1 where the start holds 3, so it is not a null and the reversal
    // refuses.
    EXPECT_EQ(ThrownText([] { Loaded("02 02 03 01 00").completionReverseLattice(); }),
              "NSearchLattice::doCompletionReverseLattice - no start and end NULL nodes in NSearchLattice");

    NFLogProbNetwork<unsigned short> network;
    network.setScale(1000.0f);
    // The chain fits one-byte items, and its reversal has 2 * 65 - 2 = 128 nodes, for which
    // two-byte items are expected.
    Chain(network, 65, 3);
    const NSearchLattice long_(network, 3);
    EXPECT_EQ(long_.encoding(), 1u);
    const NSearchLattice wide = long_.completionReverseLattice();
    EXPECT_EQ(wide.encoding(), 2u);
    EXPECT_EQ(wide.size(), 128u);
    EXPECT_TRUE(wide.checkValid(3));
}

}  // namespace
