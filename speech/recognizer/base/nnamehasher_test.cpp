/*
 * Checks the tables that turn an item's name into its index: built in memory, read from a file,
 * and kept current by NPatternArray::indexOf() while its list grows. A hasher works over a
 * collection filled beforehand and stores indices, not names, so the answers depend on the
 * collection as well as on the slots. A lookup starts at the name's hash modulo the slot count,
 * moves to the next slot on a collision, and gives 4294967295 when no name matches. For the file
 * tests the slots are written out as raw words and read back.
 */
#include "base/nnamehasher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "base/npatternarray.h"

namespace {

// A named item, as a grammar list's lattice is.
struct Lattice {
    NString m_sName;
    NString const& name() const { return m_sName; }
};

NPatternArray<Lattice> Lattices(std::vector<std::string> const& names) {
    NPatternArray<Lattice> lattices;
    // Writing one past the end grows the array, so a name's position in the vector becomes the
    // index that lookups must return.
    for (unsigned int i = 0; i < names.size(); ++i)
        lattices[i].m_sName = N(names[i]);
    return lattices;
}

using Hasher = NNameHasher<NPatternArray<Lattice>, NString>;

// Lays each word out low byte first, whatever the host's byte order: 0x01020304 becomes the bytes
// 04 03 02 01.
std::string Words(std::vector<unsigned int> const& words) {
    std::string s;
    for (unsigned int w : words)
        for (int b = 0; b < 4; ++b)
            s += static_cast<char>((w >> (8 * b)) & 0xFF);
    return s;
}

}  // namespace

TEST(NNameHasherTest, BuiltTablesFindEveryName) {
    struct Case {
        std::vector<std::string> names;
        unsigned int nSlots;
    };
    // Even an empty collection gets one slot, so reducing a hash modulo the slot count never
    // divides by zero.
    const Case cases[] = {{{}, 1}, {{"a", "b", "c"}, 7}, {{"one", "two", "three", "four", "five"}, 11}};
    for (Case const& c : cases) {
        const NPatternArray<Lattice> lattices = Lattices(c.names);
        Hasher hasher(lattices);
        hasher.build();
        EXPECT_EQ(hasher.slots(), c.nSlots);
        EXPECT_EQ(hasher.count(), c.names.size());
        for (unsigned int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(hasher[N(c.names[i])], i);
        EXPECT_EQ(hasher["unknown"], 4294967295u);
    }

    // Two names whose home is the last of 7 slots: the second wraps round to slot 0.
    std::vector<std::string> names;
    for (int i = 0; names.size() < 2; ++i)
        if (gHashValue(NString(("w" + std::to_string(i)).c_str())) % 7 == 6)
            names.push_back("w" + std::to_string(i));
    // A third name is needed for the 7 slots the search above counts on: two names alone would get
    // a table of 5, where their home slots would differ.
    names.push_back("x");
    const NPatternArray<Lattice> lattices = Lattices(names);
    Hasher hasher(lattices);
    hasher.build();
    EXPECT_EQ(hasher.slot(6), 0u);
    EXPECT_EQ(hasher[N(names[1])], 1u);
    EXPECT_EQ(hasher.slot(gHashValue(NString("x")) % 7 == 0 ? 1 : 0), 1u);

    // build() itself accepts a repeated name and the lowest index answers for it; the refusal of
    // duplicates belongs to NPatternArray::initReverseLookup().
    const NPatternArray<Lattice> twice = Lattices({"same", "other", "same"});
    Hasher first(twice);
    first.build();
    EXPECT_EQ(first["same"], 0u);
}

TEST(NNameHasherTest, ATableFromAFileAnswersAsTheBuiltOne) {
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back("lattice_" + std::to_string(i * 37));
    const NPatternArray<Lattice> lattices = Lattices(names);
    Hasher built(lattices);
    built.build();
    // The entry count and slot count come first, in the order read() expects when it is given
    // zeros for both.
    std::vector<unsigned int> words = {built.count(), built.slots()};
    for (unsigned int s = 0; s < built.slots(); ++s)
        words.push_back(built.slot(s));
    const std::string sPath = ScratchPath("names.hash");
    WriteBytes(sPath, "head" + Words(words));

    Hasher withDimensions(lattices);
    Hasher withoutDimensions(lattices);
    {
        NFile file(N(sPath), "r");
        file.read(4);
        withDimensions.read(file, 0, 0);
    }
    {
        NFile file(N(sPath), "r");
        // Skips the 4 bytes of "head" and the two dimension words, 4 + 4 + 4 = 12, so the file
        // stands at the first slot and the dimensions must come from the caller.
        file.read(12);
        withoutDimensions.read(file, built.count(), built.slots());
    }
    for (Hasher const* pRead : {&withDimensions, &withoutDimensions}) {
        EXPECT_EQ(pRead->count(), 500u);
        for (unsigned int i = 0; i < names.size(); ++i)
            EXPECT_EQ((*pRead)[N(names[i])], built[N(names[i])]);
        // The stored numbers are multiples of 37, so "lattice_1" resembles the real names without
        // being one of them.
        for (char const* pcUnknown : {"", "lattice_1", "x"})
            EXPECT_EQ((*pRead)[pcUnknown], 4294967295u);
    }
}

TEST(NNameHasherTest, ReadTablesAreChecked) {
    const unsigned int kEmpty = 4294967295u;
    const NPatternArray<Lattice> lattices = Lattices({"a", "b", "c"});
    struct Case {
        std::string sFile;
        unsigned int nEntries;
        unsigned int nTableSize;
        std::string sError;  // empty: accepted; the file's name follows the message
        unsigned int nSlots;
    };
    // An index is checked against the table's entry count, not the collection: 2 is refused for
    // two entries although three lattices exist. The filled slots must then add up to that count.
    // With zeros passed, the first two words give the dimensions, so {2, 3, 1, kEmpty, 0} is two
    // entries in three slots. A file ending between words gives a shorter table, one word and
    // kEmpty making 2 slots instead of 5, while one ending inside a word is an error.
    const Case cases[] = {
        {Words({kEmpty, 1, kEmpty, 0, kEmpty}), 2, 5, "", 5},
        {Words({kEmpty, 2, kEmpty, 0, kEmpty}), 2, 5,
         "NNameHasher::read() - Invalid index 2 (max 2) in hash in file ", 0},
        {Words({kEmpty, 1, kEmpty, kEmpty, kEmpty}), 2, 5,
         "NNameHasher::read() - Wrong number of entries in hash (1, expecting 2) in file ", 0},
        {Words({2, 3, 1, kEmpty, 0}), 0, 0, "", 3},
        {std::string("\2\0", 2), 0, 0, "NNameHasher::read() - Cannot read hash dimensions from file ", 0},
        {Words({2}) + std::string("\3\0", 2), 0, 0,
         "NNameHasher::read() - Cannot read hash dimensions from file ", 0},
        {Words({0}) + std::string("\0\0", 2), 1, 5, "NNameHasher::read() - Cannot read hash from file ", 0},
        {Words({0, kEmpty}), 1, 5, "", 2},
        // A slot count far beyond the file reads what is there.
        {Words({1, 0xFFFFFFF0u, 0, kEmpty}), 0, 0, "", 2},
    };
    const std::string sPath = ScratchPath("check.hash");
    for (Case const& c : cases) {
        WriteBytes(sPath, c.sFile);
        NFile file(N(sPath), "r");
        Hasher hasher(lattices);
        if (!c.sError.empty()) {
            EXPECT_EQ(ThrownText([&] { hasher.read(file, c.nEntries, c.nTableSize); }), c.sError + sPath);
            continue;
        }
        hasher.read(file, c.nEntries, c.nTableSize);
        EXPECT_EQ(hasher.slots(), c.nSlots);
    }

    // A table without an empty slot still answers an unknown name, after one pass.
    WriteBytes(sPath, Words({0, 1, 2}));
    NFile full(N(sPath), "r");
    Hasher hasher(lattices);
    hasher.read(full, 3, 3);
    EXPECT_EQ(hasher["zz"], 4294967295u);
    // Index 2 sits in the last slot, and one full pass reaches it from whichever slot the hash of
    // "c" starts at.
    EXPECT_EQ(hasher["c"], 2u);
    // Indices the collection does not have match no name.
    const NPatternArray<Lattice> fewer = Lattices({"a"});
    WriteBytes(sPath, Words({2, 1, 0}));
    NFile wider(N(sPath), "r");
    Hasher narrow(fewer);
    // Three entries allow indices 0 to 2, so the read succeeds although the collection has one
    // item. The lookups must pass over 2 and 1 without touching those items and still reach index
    // 0 in the last slot.
    narrow.read(wider, 3, 3);
    EXPECT_EQ(narrow["b"], 4294967295u);
    EXPECT_EQ(narrow["a"], 0u);
}

TEST(NNameHasherTest, AGrowingListKeepsItsTableCurrent) {
    struct Step {
        const char* pcName;
        unsigned int nSlots;  // after the lookup that follows the append
        unsigned int nCount;
    };
    // Built at the first lookup, rebuilt when the items reach three quarters of the slots,
    // otherwise extended by the new items only.
    const Step steps[] = {{"a", 2, 1},  {"b", 5, 2},  {"c", 7, 3},  {"d", 7, 4}, {"e", 11, 5},
                          {"f", 11, 6}, {"g", 11, 7}, {"h", 17, 8}, {"i", 17, 9}};
    NPatternArray<Lattice> lattices;
    EXPECT_EQ(lattices.indexOf("a"), 4294967295u);
    for (unsigned int i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        lattices[i].m_sName = steps[i].pcName;
        // Asking again for the earlier names shows that neither a rebuild nor an extension loses
        // or moves an index.
        for (unsigned int k = 0; k <= i; ++k)
            EXPECT_EQ(lattices.indexOf(steps[k].pcName), k);
        // The limit is 3 * slots / 4 in whole numbers. For 7 slots it is 5, so "d" as the fourth
        // item is only added and "e" forces the rebuild to 11; for 11 slots it is 8, so "h" forces
        // the next one, to 17.
        EXPECT_EQ(lattices.names().slots(), steps[i].nSlots) << steps[i].pcName;
        EXPECT_EQ(lattices.names().count(), steps[i].nCount) << steps[i].pcName;
    }
    NPatternArray<Lattice> copy(lattices);
    EXPECT_EQ(copy.indexOf("h"), 7u);
    // Assignment has to clear the name table. Otherwise one item against a table of nine names
    // would lie below the limit, and updateNames() would extend the old table instead of building
    // a new one.
    copy = Lattices({"z"});
    EXPECT_EQ(copy.indexOf("z"), 0u);
    EXPECT_EQ(copy.indexOf("h"), 4294967295u);
}
