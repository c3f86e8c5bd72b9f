// The disk-form writer: the header and tables at the offsets it states, chains that end with the
// last-entry bit, and the lists it refuses to write.
#include "networks/ndiskgrammarwriter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "base/nhashfunc.h"
#include "networks/ndiskgrammar_test_util.h"
#include "networks/ngrammararray.h"

namespace {

// Puts four little-endian bytes together. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended into the higher bits.
unsigned int WordAt(std::string const& bytes, unsigned int at) {
    unsigned int u = 0;
    for (unsigned int i = 0; i < 4; ++i)
        u |= static_cast<unsigned int>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return u;
}

// Finds every block through the offsets in the file itself, then compares its contents with the
// list.
TEST(DiskGrammarWriter, LaysOutHeaderHashChainsIndexObjectsAndHints) {
    Symbols symbols(3);
    NGrammarArray list(symbols.map);
    for (char const* name : {"go", "stop", "left"})
        list.pushback(ExampleLattice(name));
    NDiskGrammarWriter writer;
    // One bucket puts all names in the same chain, whatever their hash values are.
    writer.setHashTableLength(1);
    NArray<unsigned int> hints(2);
    // Not in ascending order, so a writer that sorted the hints would fail below.
    hints[0] = 2;
    hints[1] = 0;
    writer.setHints(hints);
    const std::string path = ScratchPath("layout.dgml");
    writer.write(list, NString(path.c_str()));
    const std::string bytes = ReadBytes(path);

    EXPECT_EQ(Bytes(N(bytes.substr(0, 4))), "57 1a 00 00");
    EXPECT_EQ(bytes.substr(4, 4), Text(list.calcCheckSum()));
    // The cookie, checksum and reversed words fill bytes 0 to 11, so the first token map has its
    // length at 12. Each map is stepped over by its length word plus its text, which leads to the
    // ten fields.
    const unsigned int first = 12 + 4 + WordAt(bytes, 12);
    const unsigned int counts = first + 4 + WordAt(bytes, first);
    EXPECT_EQ(WordAt(bytes, counts), 3u);
    EXPECT_EQ(WordAt(bytes, counts + 4), 1u);
    EXPECT_EQ(WordAt(bytes, counts + 8), 2u);
    EXPECT_EQ(WordAt(bytes, counts + 12), 1u);
    // Fields six, seven, eight and ten: the offsets of the hash, chains, index and hints.
    const unsigned int hash = WordAt(bytes, counts + 20);
    const unsigned int chain = WordAt(bytes, counts + 24);
    const unsigned int index = WordAt(bytes, counts + 28);
    const unsigned int hint = WordAt(bytes, counts + 36);
    EXPECT_EQ(hash, counts + 40);
    EXPECT_EQ(WordAt(bytes, hash), chain);
    // One bucket: all three names in index order, only the last with the top bit.
    EXPECT_EQ(WordAt(bytes, chain + 6), 0u);
    // A chain entry is a length word, the name and an index word. "go" takes 4 + 2 + 4 = 10 bytes
    // and "stop" 12, so the entries start at 0, 10 and 22, with the index 8 bytes into a
    // four-letter one.
    EXPECT_EQ(WordAt(bytes, chain + 10 + 8), 1u);
    EXPECT_EQ(WordAt(bytes, chain + 22 + 8), 0x80000002u);
    // Records follow one another without gaps: lattice 2 starts where the length word and text of
    // lattice 1 end.
    EXPECT_EQ(WordAt(bytes, index + 8), WordAt(bytes, index + 4) + 4 + Text(list[1].toString()).size());
    EXPECT_EQ(bytes.substr(WordAt(bytes, index + 4) + 4, Text(list[1].toString()).size()),
              Text(list[1].toString()));
    EXPECT_EQ(WordAt(bytes, hint), 2u);
    EXPECT_EQ(WordAt(bytes, hint + 4), 0u);
    // Two hints of four bytes end the file, with nothing after them.
    EXPECT_EQ(bytes.size(), hint + 8u);
}

// Each list breaks one rule and satisfies the checks that come before it, so the message shows
// which check refused it.
TEST(DiskGrammarWriter, RefusesListsItCannotStore) {
    Symbols symbols(3);
    const std::string path = ScratchPath("refused.dgml");
    NGrammarArray twice(symbols.map);
    twice.pushback(ExampleLattice("go"));
    twice.pushback(ExampleLattice("go"));
    EXPECT_EQ(ThrownText([&] { NDiskGrammarWriter().write(twice, path.c_str()); }),
              "NDiskGrammarWriter::write() - duplicate entry found for go");
    NGrammarArray mixed(symbols.map);
    mixed.pushback(ExampleLattice("go"));
    mixed.pushback(ExampleLattice("stop", -0.5f));
    EXPECT_EQ(ThrownText([&] { NDiskGrammarWriter().write(mixed, path.c_str()); }),
              "NDiskGrammarWriter::write() - inconsistent or invalid log prob scale factors for " + path);
    NGrammarArray one(symbols.map);
    one.pushback(ExampleLattice("go"));
    NDiskGrammarWriter writer;
    NArray<unsigned int> hints(1);
    // With one lattice, 0 is the sole valid hint; 1 is the first value past the end.
    hints[0] = 1;
    writer.setHints(hints);
    EXPECT_EQ(ThrownText([&] { writer.write(one, path.c_str()); }),
              "NDiskGrammarWriter::write() - hint 1 beyond the 1 lattices for " + path);
}

}  // namespace
