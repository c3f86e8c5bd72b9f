// Grammar arrays: the normal-form file written and read back, its cookie, checksum, reversed
// flag and token maps, the check of every lattice on loading, the name lookup with its
// duplicate refusal, the common scale, and the owner that loads them.
#include "networks/ngrammararray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nsearchlattice_test_util.h"
#include "networks/sqpattern.h"

namespace {

// The example lattice of three symbols, or a one-node list entry, under `name`.
NSearchLattice Entry(std::string const& name, float scale = -0.02f) {
    // Entries made without a scale share -0.02, which is what lets a list of them pass the
    // common-scale check when it is read back.
    NSearchLattice lattice(
        LatticeString(name, 1, FromHex("05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00"), scale));
    return lattice;
}

// The result has its entries and first token map, but its stored scale is still 0 until it is
// written and read back.
NGrammarArray Array(Symbols const& symbols, std::vector<std::string> const& names) {
    NGrammarArray array(symbols.map);
    for (std::string const& name : names)
        array.pushback(Entry(name));
    return array;
}

TEST(GrammarArrayFile, WritesCookieChecksumMapsAndLattices) {
    Symbols symbols(3);
    ScratchFile file("grammar_written.gml");
    Array(symbols, {"ab", "cdef", "g"}).write(file.name());
    // Three four-byte fields open the file: the cookie, the checksum over the names and the
    // reversed flag.
    const std::string bytes = ReadBytes(file.path);
    // The names run on: "abcdefg" folds a^e, b^f, c^g, d.
    EXPECT_EQ(Bytes(N(bytes.substr(0, 12))), "45 1a 00 00 04 04 04 64 00 00 00 00");
    NGrammarArray read;
    read.read(file.name());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(Text(read[1].name()), "cdef");
    EXPECT_EQ(read[2].size(), 5u);
    EXPECT_EQ(read.firstTokenMap().size(), 3u);
    EXPECT_FALSE(read.reversed());
    EXPECT_FLOAT_EQ(read.logProbScale(), -0.02f);
    EXPECT_EQ(read("g"), 2u);
    // An unknown name gives the largest unsigned value, not an error, so callers must test for it
    // before indexing.
    EXPECT_EQ(read("h"), 4294967295u);
}

TEST(GrammarArrayFile, AcceptsBothCookiesAndKeepsReversed) {
    Symbols symbols(3);
    ScratchFile file("grammar_cookies.gml");
    ScratchFile again("grammar_cookies_again.gml");
    Array(symbols, {"one"}).write(file.name());
    std::string bytes = ReadBytes(file.path);
    // Turns the cookie into the other accepted one and sets the reversed flag to 2. The checksum
    // covers neither, so it needs no change.
    bytes[0] = 0x44;
    bytes[8] = 2;
    WriteBytes(file.path, bytes);
    NGrammarArray read;
    read.read(file.name());
    EXPECT_TRUE(read.reversed());
    read.write(again.name());
    const std::string written = ReadBytes(again.path);
    // Writing normalises both fields: the cookie becomes 1A45 whichever was read, and a flag of 2
    // becomes 1.
    EXPECT_EQ(Bytes(N(written.substr(0, 4))), "45 1a 00 00");
    EXPECT_EQ(Bytes(N(written.substr(8, 4))), "01 00 00 00");
}

TEST(GrammarArrayFile, RefusesDamagedFiles) {
    Symbols symbols(3);
    ScratchFile file("grammar_damaged.gml");
    Array(symbols, {"first", "second"}).write(file.name());
    const std::string good = ReadBytes(file.path);
    const size_t nameAt = good.find("second");
    // The search starts at the second name because both entries hold the same items; from the
    // start of the file it would find those of the first.
    const size_t dataAt = good.find(std::string("\x05\x01\x03\x02", 4), nameAt);
    struct Case {
        std::string bytes;
        std::string message;
    };
    const std::string path = file.path;
    // The cuts at 3, 6 and 10 bytes fall inside the cookie, the checksum and the reversed flag. A
    // cut at nameAt + 3 ends within the entry's string. At nameAt - 8 the string's own length is
    // gone as well, since that length and the name length, four bytes each, stand before the name.
    // Replacement bytes that may hold a NUL are given with an explicit length, or the string would
    // stop there.
    const Case cases[] = {
        {"", "NPatternArray<TYPE>::read() - file " + path + " is not a grammar list"},
        {good.substr(0, 3), "NPatternArray<TYPE>::read() - file " + path + " is not a grammar list"},
        {std::string("\x46\x1a\0\0", 4) + good.substr(4),
         "NPatternArray<TYPE>::read() - file " + path + " is not a grammar list"},
        {good.substr(0, 6), "NPatternArray<TYPE>::read() - could not read checksum from " + path},
        {good.substr(0, 10),
         "NPatternArray<TYPE>::read() - cannot read reversed flag from                  grammar list file " +
             path},
        {good.substr(0, nameAt + 3), "NFile::readString() - failed to read embedded binary string"},
        {good.substr(0, nameAt - 8),
         "NFile::readString() - failed to read length for embedded binary string"},
        {good.substr(0, nameAt) + "z" + good.substr(nameAt + 1),
         "NPatternArray<TYPE>::read() - invalid checksum in " + path},
        // The first chain's arcs pointed back at node 0: the checksum cannot see it, the check does.
        {good.substr(0, dataAt + 6) + std::string("\x00", 1) + good.substr(dataAt + 7),
         "NPatternArray<TYPE>::read() - invalid entry in " + path},
        {good.substr(0, dataAt + 2) + std::string("\x09", 1) + good.substr(dataAt + 3),
         "NPatternArray<TYPE>::read() - invalid entry in " + path},
    };
    for (Case const& c : cases) {
        WriteBytes(path, c.bytes);
        // A new array for each case, so that nothing left by a failed read can affect the next.
        NGrammarArray read;
        EXPECT_EQ(ThrownText([&] { read.read(file.name()); }), c.message) << c.bytes.size();
    }
    std::remove(path.c_str());
    NGrammarArray read;
    // With the file removed the message comes from NFile, not from the list's own checks.
    EXPECT_EQ(ThrownText([&] { read.read(file.name()); }),
              "NFile::open() - file " + path + " failed to open (mode r)");
}

TEST(GrammarArrayFile, NullSymbolsStoredAs255AreRewrittenOnLoading) {
    Symbols symbols(3);
    ScratchFile file("grammar_nulls.gml");
    NGrammarArray array(symbols.map);
    array.pushback(NSearchLattice(LatticeString("w", 1, FromHex("03 03 ff 01 ff 00"))));
    array.write(file.name());
    NGrammarArray read;
    read.read(file.name());
    // Both 255 items come back as 3, the number of symbols in the map and so the first value past
    // the real symbols 0 to 2.
    EXPECT_EQ(Bytes(read[0].lattice()), "03 03 03 01 03 00");
}

TEST(GrammarArrayFile, EmptyListIsWrittenButRefusedForWantOfAScale) {
    Symbols symbols(3);
    ScratchFile file("grammar_empty.gml");
    NGrammarArray(symbols.map).write(file.name());
    const std::string bytes = ReadBytes(file.path);
    // With no names to fold, the checksum stays 0.
    EXPECT_EQ(Bytes(N(bytes.substr(0, 8))), "45 1a 00 00 00 00 00 00");
    EXPECT_EQ(Bytes(N(bytes.substr(bytes.size() - 4))), "00 00 00 00");
    NGrammarArray read;
    // The file itself reads without complaint; the refusal comes from the scale check, which
    // returns 0 for a list without lattices.
    EXPECT_EQ(ThrownText([&] { read.read(file.name()); }),
              "NGrammarArray::read - inconsistent or invalid log prob scale factors in " + file.path);
    EXPECT_EQ(read("x"), 4294967295u);
    // A default-constructed list has no token maps set, and writing needs their text. The list
    // above could be written because its constructor was given the first map and supplies an empty
    // second one.
    EXPECT_EQ(ThrownText([&] { NGrammarArray().write(file.name()); }),
              "NTokenMap::asString() - object not initialized");
}

TEST(GrammarArrayScale, CommonScaleWithinOnePercent) {
    struct Case {
        std::vector<float> scales;
        float expected;
    };
    // The first scale sets the range, -0.0202 to -0.0198: -0.0201 and -0.0199 lie inside it,
    // -0.0203 does not. A positive scale and an empty list both give 0.
    const Case cases[] = {
        {{-0.02f, -0.0201f, -0.0199f}, -0.02f}, {{-0.02f, -0.0203f}, 0.0f}, {{0.5f}, 0.0f}, {{}, 0.0f}};
    for (Case const& c : cases) {
        NGrammarArray array;
        for (float scale : c.scales)
            array.pushback(Entry("w" + std::to_string(array.size()), scale));
        EXPECT_FLOAT_EQ(array.checkLogProbScale(), c.expected) << c.scales.size();
    }
}

TEST(GrammarArrayLookup, DuplicatesAreRefusedOnLoadingOnly) {
    Symbols symbols(3);
    ScratchFile file("grammar_duplicates.gml");
    // Neither appending nor writing looks for duplicates, so the file is made without complaint
    // and the load has to find the second "a".
    Array(symbols, {"a", "b", "a"}).write(file.name());
    SQPattern pattern;
    EXPECT_EQ(ThrownText([&] { pattern.load(file.name()); }),
              "NPatternArray::initReverseLookup() - duplicate entry found for a");

    NGrammarArray array = Array(symbols, {"a", "b", "c"});
    EXPECT_EQ(array("b"), 1u);
    array.pushback(Entry("b"));
    // Called directly on an array, the same method accepts the duplicate, and the lookup gives the
    // first of the entries 1 and 3.
    array.initReverseLookup();
    EXPECT_EQ(array("b"), 1u);
    EXPECT_EQ(array.size(), 4u);
}

TEST(GrammarArrayAppend, GrowsByTheFactorAndCopies) {
    NGrammarArray array;
    NSearchLattice lattice = Entry("x");
    array.pushback(lattice);
    array.pushback(lattice);
    // Leaves room for exactly the two entries present, so the next append has to grow the storage.
    array.resize(2, 2);
    array.pushback(lattice);
    EXPECT_EQ(array.size(), 3u);
    // The growth factor applies to the size needed, 3 x 2 = 6, and not to the old capacity, which
    // would give 4.
    EXPECT_EQ(array.capacity(), 6u);
    // Renaming the caller's lattice after the append shows that the array holds its own copy.
    lattice.name() = "changed";
    EXPECT_EQ(Text(array[2].name()), "x");
}

TEST(SequentialPattern, OwnsOneArrayAndEnforcesItsTokenMap) {
    Symbols three(3);
    Symbols four(4);
    ScratchFile file("grammar_pattern.gml");
    Array(three, {"a", "b", "c"}).write(file.name());

    SQPattern bound;
    // Once a token map has been set, a file with a different one is refused: four symbols here
    // against three in the file.
    bound.init(four.map);
    EXPECT_EQ(ThrownText([&] { bound.load(file.name()); }),
              "NPatternArray<TYPE>::read() -  phoneset in " + file.path +
                  " does not match                      internal phoneset");

    SQPattern free;
    free.load(file.name());
    // Without init() the pattern takes over the map found in the file.
    EXPECT_EQ(free.refTokenMap().size(), 3u);
    EXPECT_FLOAT_EQ(free.logProbScale(), -0.02f);
    EXPECT_EQ(Text(free[1]), "b");
    EXPECT_EQ(Text(free.name(3)), "");
    // Asking for name 3, one past the last entry, gave an empty name and also lengthened the array
    // from 3 to 4, so the size should be read before such a call.
    EXPECT_EQ(free.get()->size(), 4u);

    NGrammarArray* pHeld = free.get();
    // Setting the array already held has to keep it, although the pattern owns its array and set()
    // normally replaces it.
    free.set(pHeld);
    EXPECT_EQ(free.get(), pHeld);
    free.set(nullptr);
    EXPECT_EQ(free.get(), nullptr);
}

}  // namespace
