// Fast grammar lists: the writer's file read back in both lookup-table layouts and agreeing with
// the in-memory list, the refusals of damaged, cut or padded files with their texts, and the
// lists that lack their offset or lookup table.
#include "networks/nfastgrammararray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nfastgrammarwriter.h"
#include "networks/ngrammararray.h"
#include "networks/nsearchlattice_test_util.h"

namespace {

const NString kData = FromHex("05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00");

// All lattices share the same data and scale and differ in name alone, so they agree on a common
// scale.
NGrammarArray List(Symbols const& symbols, std::vector<std::string> const& names) {
    NGrammarArray list(symbols.map);
    for (std::string const& name : names)
        list.pushback(NSearchLattice(LatticeString(name, 1, kData, -0.05f)));
    return list;
}

// Starts at the highest byte and shifts the value up, which reads the word as little-endian on any
// machine.
unsigned int WordOf(std::string const& bytes, size_t at) {
    unsigned int value = 0;
    for (int b = 3; b >= 0; --b)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + b]);
    return value;
}

// Works on its own copy and swaps four bytes for four, so the caller's bytes stay good and later
// positions do not move.
std::string WithWord(std::string bytes, size_t at, unsigned int value) {
    std::string word;
    AppendWord(word, value);
    return bytes.replace(at, 4, word);
}

// Where the data block starts: after the header, the scale and the two token-map strings.
size_t DataStart(std::string const& bytes) {
    // The 36 header bytes and the 4 of the scale put the first map's length word at 40 and its
    // text at 44. The second map's length word follows that text.
    const size_t second = 44 + WordOf(bytes, 40);
    return second + 4 + WordOf(bytes, second);
}

// Removes its file when the test ends, also when an ASSERT leaves it early.
struct Scratch {
    std::string path;
    explicit Scratch(std::string const& name) : path(ScratchPath(name)) {}
    ~Scratch() { std::remove(path.c_str()); }
    NString name() const { return NString(path.c_str()); }
};

// The same list goes through both layouts and must give the same answers, so the place of the
// table's dimensions stays invisible to callers.
TEST(FastGrammarList, ReadsWhatTheWriterWroteInBothTableLayouts) {
    Symbols symbols(4);
    NGrammarArray list = List(symbols, {"abc", "de", "fghij", "k"});
    Scratch file("fast_both.fgml");
    for (bool inTable : {false, true}) {
        NFastGrammarLayout layout;
        layout.lookupDimensionsInTable = inTable;
        WriteFastGrammarList(list, file.name(), layout);
        const std::string bytes = ReadBytes(file.path);
        EXPECT_EQ(Bytes(N(bytes.substr(0, 8))), "f8 77 13 64 01 00 00 00");
        // Word 5 of the header is the table size, 11 for these four names, or 0 when the table
        // carries its own dimensions.
        EXPECT_EQ(WordOf(bytes, 20), inTable ? 0u : 11u);
        NFastGrammarArray fast;
        fast.read(file.name());
        ASSERT_EQ(fast.size(), 4u);
        EXPECT_FLOAT_EQ(fast.logProbScale(), -0.05f);
        EXPECT_TRUE(fast.firstTokenMap() == list.firstTokenMap());
        // Compares the raw header bytes with the in-memory list's checksum string, so the two list
        // kinds must agree on names and order.
        EXPECT_EQ(fast.checkSumBytes(), list.calcCheckSum());
        EXPECT_TRUE(fast.verify());
        EXPECT_FALSE(fast.reversed());
        for (unsigned int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(fast(list[i].name()), i);
            EXPECT_EQ(Text(fast.itemName(i)), Text(list[i].name()));
            // Rebuilding the lattice needs the list's scale passed in; equal strings show that the
            // round trip keeps the items as well as the name.
            EXPECT_EQ(fast.record(i).toSearchLattice(fast.logProbScale()).toString(), list[i].toString());
        }
        EXPECT_EQ(fast("absent"), 0xFFFFFFFFu);
        // Index 4 is the first past the end, though the offset table does hold an entry there.
        EXPECT_EQ(ThrownText([&] { fast[4]; }),
                  "NFastPatternArray::operator[] - out-of-bounds (size = 4, [] = 4)");
    }
}

// With no records the offset table still has its closing entry, which must equal the data length
// of 0. The checksum over no names is 0, and a lookup finds nothing instead of failing.
TEST(FastGrammarList, AnEmptyListReadsBack) {
    Symbols symbols(2);
    Scratch file("fast_empty.fgml");
    WriteFastGrammarList(List(symbols, {}), file.name());
    NFastGrammarArray fast;
    fast.read(file.name());
    EXPECT_EQ(fast.size(), 0u);
    EXPECT_EQ(fast.checkSum(), 0u);
    EXPECT_EQ(fast("a"), 0xFFFFFFFFu);
}

TEST(FastGrammarList, ListsWithoutTheirTablesLoadButRefuseWhatNeedsThem) {
    Symbols symbols(4);
    Scratch file("fast_tables.fgml");
    NFastGrammarLayout noLookup;
    noLookup.lookupTable = false;
    WriteFastGrammarList(List(symbols, {"a", "b"}), file.name(), noLookup);
    NFastGrammarArray fast;
    fast.read(file.name());
    // Access by index needs the offsets alone and works without the lookup table.
    EXPECT_EQ(Text(fast.itemName(1)), "b");
    EXPECT_EQ(ThrownText([&] { fast("a"); }), "NFastPatternArray::operator() - no lookup table");

    // Here read() itself throws: the checksum is taken over the names, and these are reached
    // through the offsets. The message is therefore that of operator[].
    NFastGrammarLayout noOffsets;
    noOffsets.offsetTable = false;
    WriteFastGrammarList(List(symbols, {"a"}), file.name(), noOffsets);
    NFastGrammarArray withoutOffsets;
    EXPECT_EQ(ThrownText([&] { withoutOffsets.read(file.name()); }),
              "NFastPatternArray::operator[] - no offset table");
}

TEST(FastGrammarList, RefusesDamagedFilesWithTheirReasons) {
    Symbols symbols(4);
    Scratch file("fast_damaged.fgml");
    WriteFastGrammarList(List(symbols, {"first", "second"}), file.name());
    const std::string good = ReadBytes(file.path);
    // Positions inside the undamaged file: word 4 of the header, at byte 16, is the data length,
    // and two lattices have three offsets, 12 bytes, before the lookup table.
    const size_t data = DataStart(good);
    const size_t offsets = data + WordOf(good, 16);
    const size_t table = offsets + 12;
    const std::string path = file.path;
    auto reason = [&path](std::string const& why) {
        return "NFastPatternArray<TYPE>::read() - " + why + " " + path;
    };
    // A damaged file and the exact message that it must give.
    struct Case {
        std::string bytes;
        std::string message;
    };
    // Rows cut the file inside a block or change one place in it. 35 bytes is one short of the
    // header, 38 ends within the scale, and offsets + 10 lacks two bytes of the offset table. Byte
    // data + 8 is the first letter of "first", so changing it upsets the checksum, while data + 13
    // is the zero behind that name. The two huge lattice counts would need tables of 2^34 and 2^32
    // bytes, beyond what a 32-bit length can ask for.
    const Case cases[] = {
        {good.substr(0, 35), reason("cannot read fast grammarlist header from")},
        {WithWord(good, 0, 0x1A45), reason("file is not a fast grammarlist:")},
        {WithWord(good, 4, 2), reason("only version 1 of fast grammarlist format supported:")},
        {WithWord(good, 24, 2), reason("only hash algorithm 1 supported:")},
        {good.substr(0, 38), reason("cannot read logprobscale from")},
        {good.substr(0, offsets - 1), reason("cannot read data from grammar list file")},
        // A data length far beyond the file is refused without being allocated.
        {WithWord(good, 16, 0xFFFFFFF0u), reason("cannot read data from grammar list file")},
        {good.substr(0, offsets + 10), reason("cannot read offset table from")},
        {WithWord(good, 12, 0xFFFFFFFFu), reason("cannot read offset table from")},
        {WithWord(good, 12, 0x3FFFFFFFu), reason("cannot read offset table from")},
        {good + "x", reason("extra junk at the end of")},
        {good.substr(0, data + 8) + "F" + good.substr(data + 9), reason("invalid checksum in")},
        // The zero after "first" made non-zero: the names and so the checksum stay as they were.
        {good.substr(0, data + 13) + "x" + good.substr(data + 14), reason("invalid entry in")},
        // An offset beyond the data block, and a name length reaching past it.
        {WithWord(good, offsets + 4, 0x7FFFFFF0u), reason("invalid entry in")},
        {WithWord(good, data, 0x7FFFFFF0u), reason("invalid entry in")},
        {WithWord(good, offsets + 4, 8), reason("invalid entry in")},
        {WithWord(good, table, 7), "NNameHasher::read() - Invalid index 7 (max 2) in hash in file " + path},
        {good.substr(0, good.size() - 2), "NNameHasher::read() - Cannot read hash from file " + path},
    };
    // Every row overwrites the same path and reads with a fresh object, so no state passes from
    // one case to the next. The message is printed to tell which row failed.
    for (Case const& c : cases) {
        WriteBytes(path, c.bytes);
        NFastGrammarArray fast;
        EXPECT_EQ(ThrownText([&] { fast.read(file.name()); }), c.message) << c.message;
    }
}

}  // namespace
