// The disk grammar list over files its writer made: lookups and lattices agree with the normal
// form, the caches read each lattice once and drop the least recently used, the batch loads and
// hints, and the refusals of damaged, cut and misused files.
#include "networks/ndiskgrammararray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/ndiskgrammar_test_util.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/ngrammararray.h"

namespace {

// The number in the name equals the lattice's index in the fixture, so a test can predict either
// from the other.
std::string Name(unsigned int i) {
    return "w" + std::to_string(i);
}

// A normal-form list of n lattices "w0", "w1", ... and its disk form in a file of the test.
struct DiskFixture {
    // The order of these members matters: normal is built from the map in symbols, so symbols has
    // to be declared first.
    Symbols symbols{3};
    NGrammarArray normal{symbols.map};
    std::string path;

    // A hash length of 0 leaves the choice to the writer. The file is complete when the
    // constructor returns, so tests can damage it before opening a list on it.
    DiskFixture(std::string const& file, unsigned int n, unsigned int hashLength = 0,
                std::vector<unsigned int> const& hints = {})
        : path(ScratchPath(file)) {
        for (unsigned int i = 0; i < n; ++i)
            normal.pushback(ExampleLattice(Name(i)));
        NDiskGrammarWriter writer;
        writer.setHashTableLength(hashLength);
        NArray<unsigned int> hintArray(static_cast<unsigned int>(hints.size()));
        for (unsigned int k = 0; k < hints.size(); ++k)
            hintArray[k] = hints[k];
        writer.setHints(hintArray);
        writer.write(normal, NString(path.c_str()));
    }
    NString file() const { return NString(path.c_str()); }
    // The offset of the "number of lattices" field, past the two token-map records.
    unsigned int countsOffset() const {
        const std::string bytes = ReadBytes(path);
        const NString b = N(bytes);
        // The 12 bytes skipped are cookie, checksum and reversed flag at four bytes each. Each
        // token map is a length word followed by that many bytes, so a first map of 20 bytes would
        // put the second one's length at 36.
        const unsigned int first = 12 + 4 + LittleEndianWord(b, 12);
        return first + 4 + LittleEndianWord(b, first);
    }
    static unsigned int LittleEndianWord(NString const& b, unsigned int at) {
        unsigned int u = 0;
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended, which
        // would set all the higher bits of the word.
        for (unsigned int i = 0; i < 4; ++i)
            u |= static_cast<unsigned int>(static_cast<unsigned char>(b[at + i])) << (8 * i);
        return u;
    }
    // Rewrites the whole file with four bytes replaced. The offset must leave four existing bytes,
    // because the string is not extended.
    void patchWord(unsigned int at, unsigned int value) const {
        std::string bytes = ReadBytes(path);
        for (unsigned int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        WriteBytes(path, bytes);
    }
};

TEST(DiskGrammarArray, AgreesWithTheNormalFormWithAndWithoutCache) {
    // One bucket puts every name in one chain; the default spreads them out.
    for (unsigned int hashLength : {0u, 1u, 7u}) {
        // With a cache size of 4, the 12 lattices don't all fit, so the loop below also covers
        // entries being dropped while the answers stay right.
        for (unsigned int cacheSize : {0u, 4u}) {
            DiskFixture list("agree.dgml", 12, hashLength);
            NDiskGrammarArray disk;
            disk.setCacheSize(cacheSize);
            disk.open(list.file());
            ASSERT_EQ(disk.size(), 12u);
            EXPECT_EQ(disk.firstTokenMap().size(), 3u);
            EXPECT_FALSE(disk.reversed());
            EXPECT_FLOAT_EQ(disk.logProbScaling(), -0.02f);
            EXPECT_EQ(disk.checkSum(), list.normal.calcCheckSum());
            for (unsigned int i = 0; i < 12; ++i) {
                // getIndex goes to the file each time, whereas the call operator uses the name
                // cache when there is one; both must give the same index.
                EXPECT_EQ(disk.getIndex(Name(i).c_str()), list.normal(Name(i).c_str()));
                EXPECT_EQ(disk(Name(i).c_str()), i) << hashLength << " " << cacheSize;
                EXPECT_EQ(Text(disk[i].toString()), Text(list.normal[i].toString()));
            }
            // The name just past the end, the empty name, a different case and a trailing blank:
            // only an exact match counts, even when a single chain holds every name.
            for (char const* absent : {"w12", "", "W1", "w1 "}) {
                EXPECT_EQ(disk.getIndex(absent), NDiskGrammarArray::kAbsent);
                EXPECT_EQ(disk(absent), NDiskGrammarArray::kAbsent);
            }
        }
    }
}

TEST(DiskGrammarArray, EmptyHashTableFindsNothing) {
    DiskFixture list("nohash.dgml", 3);
    // The word after the number of lattices is the hash table length. A length of 0 still passes
    // the table check, and getIndex has to return before it divides by it.
    list.patchWord(list.countsOffset() + 4, 0);
    NDiskGrammarArray disk;
    disk.open(list.file());
    EXPECT_EQ(disk.getIndex("w0"), NDiskGrammarArray::kAbsent);
    // Access by index uses only the index table, so it works without any hash table.
    EXPECT_EQ(Text(disk[2].name()), "w2");
}

TEST(DiskGrammarArray, UncachedAccessReadsEveryTimeIntoOneScratchLattice) {
    DiskFixture list("uncached.dgml", 3);
    NDiskGrammarArray disk;
    disk.open(list.file());
    NSearchLattice const& first = disk[0];
    EXPECT_EQ(Text(first.name()), "w0");
    NSearchLattice const& second = disk.getLattice(1);
    // Both references name the one scratch lattice, so reading lattice 1 changes what the first
    // reference shows from w0 to w1.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Text(first.name()), "w1");
    disk[1];
    // Lattice 1 was asked for twice and read twice, which with lattice 0 makes three reads.
    EXPECT_EQ(disk.recordReads(), 3u);
    NArray<NString> names(1);
    names[0] = "w2";
    // With caching off a batch load has nowhere to put its lattices, so it returns without
    // reading.
    disk.fillCache(names);
    EXPECT_EQ(disk.recordReads(), 3u);
    EXPECT_EQ(disk.latticeCache().size(), 0u);
}

TEST(DiskGrammarArray, CacheOfHundredReadsOnceHoldsHundredAndOneThenDropsOldest) {
    DiskFixture list("cache100.dgml", 150);
    NDiskGrammarArray disk;
    disk.setCacheSize(100);
    disk.open(list.file());
    std::vector<NSearchLattice const*> held;
    // Runs to 100 inclusive, which is 101 lattices: the cache keeps one more than its maximum
    // before it drops anything.
    for (unsigned int i = 0; i <= 100; ++i)
        held.push_back(&disk[i]);
    EXPECT_EQ(disk.recordReads(), 101u);
    EXPECT_EQ(disk.latticeCache().size(), 101u);
    // Again in the same order: nothing read, the references held stay where they were.
    for (unsigned int i = 0; i <= 100; ++i) {
        EXPECT_EQ(&disk[i], held[i]);
        EXPECT_EQ(Text(held[i]->name()), Name(i));
    }
    EXPECT_EQ(disk.recordReads(), 101u);
    // The 102nd lattice pushes out lattice 0. Asking for 0 again then costs read 103 and pushes
    // out lattice 1, now the oldest.
    disk[101];
    EXPECT_EQ(disk.recordReads(), 102u);
    EXPECT_EQ(disk.latticeCache().size(), 101u);
    EXPECT_FALSE(disk.latticeCache().contains(0));
    EXPECT_TRUE(disk.latticeCache().contains(1));
    disk[0];
    EXPECT_EQ(disk.recordReads(), 103u);
    EXPECT_FALSE(disk.latticeCache().contains(1));
}

TEST(DiskGrammarArray, BatchLoadsReadEachNeededLatticeOnce) {
    // 40 names in 5 buckets average 8 to a chain, so the searches have to step over other names.
    DiskFixture list("batch.dgml", 40, 5);
    NDiskGrammarArray disk;
    disk.setCacheSize(100);
    disk.open(list.file());
    const std::vector<std::string> words = {"w30", "w2", "zz", "w30", "w17", "w2", "w39"};
    NArray<NString> names(static_cast<unsigned int>(words.size()));
    for (unsigned int k = 0; k < words.size(); ++k)
        names[k] = words[k].c_str();
    disk.fillCache(names);
    // Seven words, but w30 and w2 come twice and zz is not in the list, which leaves four records
    // to read.
    EXPECT_EQ(disk.recordReads(), 4u);
    EXPECT_EQ(disk.nameCache().size(), 4u);
    EXPECT_FALSE(disk.nameCache().contains("zz"));
    for (char const* word : {"w30", "w2", "w17", "w39"})
        EXPECT_EQ(Text(disk[disk(NString(word))].name()), word);
    // This lookup searches the file for zz but reads no lattice record, so the count stays at 4.
    EXPECT_EQ(disk(NString("zz")), NDiskGrammarArray::kAbsent);
    EXPECT_EQ(disk.recordReads(), 4u);
    disk.fillCache(names);
    EXPECT_EQ(disk.recordReads(), 4u);

    NArray<unsigned int> indices(4);
    indices[0] = 9;
    indices[1] = 3;
    indices[2] = 9;
    indices[3] = 2;
    // Lattice 2 is cached from the first batch and 9 is listed twice, so only 3 and 9 are read and
    // the count goes from 4 to 6.
    disk.fillCache(indices, true);
    EXPECT_EQ(disk.recordReads(), 6u);
    EXPECT_TRUE(disk.nameCache().contains("w9"));
    EXPECT_TRUE(disk.latticeCache().contains(3));
    // The list has 40 lattices, so 40 is the first index past the end.
    indices[0] = 40;
    EXPECT_EQ(
        ThrownText([&] { disk.fillCache(indices, false); }),
        "NDiskPatternArray::getLattices() - index 40 to large for gml file " + list.path + " (size 40)");
}

TEST(DiskGrammarArray, OpeningLoadsAsManyHintsAsTheCacheHolds) {
    DiskFixture list("hints.dgml", 10, 0, {5, 3, 7});
    NDiskGrammarArray cached;
    cached.setCacheSize(2);
    cached.open(list.file());
    EXPECT_EQ(cached.numHints(), 3u);
    // Three hints but a cache size of 2: the first two in the table, 5 and 3, are loaded, and 7 is
    // left for later.
    EXPECT_EQ(cached.recordReads(), 2u);
    EXPECT_TRUE(cached.latticeCache().contains(5));
    EXPECT_TRUE(cached.latticeCache().contains(3));
    EXPECT_FALSE(cached.latticeCache().contains(7));
    EXPECT_TRUE(cached.nameCache().contains("w3"));
    NDiskGrammarArray uncached;
    uncached.open(list.file());
    // Without a cache the hints are ignored, so opening reads the header only.
    EXPECT_EQ(uncached.recordReads(), 0u);

    // Two words past the number of lattices is the number of hints. 100 hints need 400 bytes, more
    // than the file has left after the table's offset.
    list.patchWord(list.countsOffset() + 8, 100);
    NDiskGrammarArray beyond;
    beyond.setCacheSize(2);
    EXPECT_EQ(ThrownText([&] { beyond.open(list.file()); })
                  .find("NDiskPatternArray<TYPE>::open() - table at "
                        "\"hinttable offset\""),
              0u);
}

TEST(DiskGrammarArray, RefusesDamagedHeaders) {
    struct Case {
        unsigned int field;  // words past "number of lattices"
        unsigned int value;
        std::string message;
    };
    // Only supplies good bytes and the offset of the counts; each case writes a copy with one
    // field changed to a second file.
    DiskFixture probe("probe.dgml", 4);
    const std::string path = ScratchPath("damaged.dgml");
    const std::string good = ReadBytes(probe.path);
    const unsigned int counts = probe.countsOffset();
    const unsigned int fileSize = static_cast<unsigned int>(good.size());
    const std::vector<Case> cases = {
        {3, 2, "NDiskPatternArray<TYPE>::open() - cannot use hash algorithm 2 in " + path},
        {5, fileSize, "NDiskPatternArray<TYPE>::open() - table at \"hashtable offset\""},
        {0, 0x40000000u, "NDiskPatternArray<TYPE>::open() - table at \"indextable offset\""},
        {8, fileSize + 1, "NDiskPatternArray<TYPE>::open() - table at \"objecttable offset\""},
    };
    // 0x40000000 lattices make a table of exactly 2 to the power of 32 bytes, which passes if the
    // size is computed in 32 bits. The object table needs an offset one past the end, because its
    // length is unknown and a start at the very end is accepted.
    for (Case const& c : cases) {
        std::string bytes = good;
        for (unsigned int i = 0; i < 4; ++i)
            bytes[counts + 4 * c.field + i] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
        WriteBytes(path, bytes);
        NDiskGrammarArray disk;
        // Only the start of the message is compared, since the table messages go on with offsets
        // and sizes that depend on the file.
        EXPECT_EQ(ThrownText([&] { disk.open(path.c_str()); }).substr(0, c.message.size()), c.message);
        EXPECT_FALSE(disk.isOpen());
    }

    std::string bytes = good;
    // One changed byte in the cookie is enough for refusal, before any other field is read.
    bytes[0] = 0x45;
    WriteBytes(path, bytes);
    NDiskGrammarArray normalCookie;
    EXPECT_EQ(ThrownText([&] { normalCookie.open(path.c_str()); }),
              "NDiskPatternArray<TYPE>::open() - file " + path + " is not a disk-based grammar list");

    // Cut inside each header field: the message names the field that could not be read whole.
    const std::vector<std::pair<unsigned int, std::string>> cuts = {
        {6, "checksum"},
        {10, "reversed flag"},
        {counts + 2, "number of lattices"},
        {counts + 4, "hash table length"},
        {counts + 9, "number of hints"},
        {counts + 12, "hash algorithm spec"},
        {counts + 17, "log prob scaling"},
        {counts + 20, "hashtable offset"},
        {counts + 39, "hinttable offset"},
    };
    // Offsets 6 and 10 fall inside the checksum (bytes 4 to 7) and the reversed flag (8 to 11). A
    // cut at counts + 4 leaves the number of lattices whole and nothing of the next field, and
    // counts + 39 is one byte short of the header's end.
    for (auto const& cut : cuts) {
        WriteBytes(path, good.substr(0, cut.first));
        NDiskGrammarArray disk;
        EXPECT_EQ(ThrownText([&] { disk.open(path.c_str()); }),
                  "NDiskPatternArray<TYPE>::open() - cannot read \"" + cut.second +
                      "\" from grammar list file " + path);
    }
}

TEST(DiskGrammarArray, RefusesMisuseBeforeAndAfterOpening) {
    DiskFixture list("misuse.dgml", 3);
    NDiskGrammarArray disk;
    EXPECT_EQ(ThrownText([&] { disk.getIndex("w0"); }),
              "NDiskPatternArray<TYPE>::operator()() - disk grammar not open");
    EXPECT_EQ(ThrownText([&] { disk.getLattice(0); }),
              "NDiskPatternArray<TYPE>::operator[]() - disk grammar not open");
    EXPECT_EQ(ThrownText([&] { disk.reversed(); }),
              "NDiskPatternArray<TYPE>::reversed() - disk grammar not open");
    disk.setCacheSize(3);
    // With a cache the lookup makes an entry before it finds the list closed, so the empty name
    // cache checked next shows that the entry was taken back.
    EXPECT_EQ(ThrownText([&] { disk(NString("w0")); }),
              "NDiskPatternArray<TYPE>::operator()() - disk grammar not open");
    EXPECT_EQ(disk.nameCache().size(), 0u);
    disk.open(list.file());
    EXPECT_EQ(ThrownText([&] { disk.open(list.file()); }),
              "NDiskPatternArray<TYPE>::open() - gml already open");
    EXPECT_EQ(ThrownText([&] { disk[3]; }),
              "NDiskPatternArray::operator[] - out-of-bounds (size = 3, [] = 3)");
    EXPECT_EQ(ThrownText([&] { disk.getLattice(7); }),
              "NDiskPatternArray::operator[] - out-of-bounds (size = 3, [] = 7)");
    // One cached lattice is enough for the caches to refuse a new size.
    disk[0];
    EXPECT_EQ(ThrownText([&] { disk.setCacheSize(5); }),
              "NCacheMap::setMaxSize() - cannot resize when not empty");
}

TEST(DiskGrammarArray, FailedReadsLeaveNothingCachedAndShortPositionsAreRefused) {
    DiskFixture list("failed.dgml", 3);
    // Opened while the file is still whole, and without a cache, so that its lookup at the end has
    // to go to the file.
    NDiskGrammarArray probe;
    probe.open(list.file());
    // Damage lattice 1's record after its name: the encoding width becomes 7.
    const unsigned int indexOffset =
        DiskFixture::LittleEndianWord(N(ReadBytes(list.path)), list.countsOffset() + 28);
    // The index table holds one word per lattice, so lattice 1's position is 4 bytes in and
    // lattice 2's is 8.
    const unsigned int record = DiskFixture::LittleEndianWord(N(ReadBytes(list.path)), indexOffset + 4);
    list.patchWord(record + 4 + 4 + 2, 7);
    // 0xFFFFFF00 is the 4294967040 in the message below. Opening still succeeds, because the
    // header check covers where the tables lie and not the positions stored in them.
    list.patchWord(indexOffset + 8, 0xFFFFFF00u);
    NDiskGrammarArray disk;
    disk.setCacheSize(4);
    disk.open(list.file());
    const std::string damaged = ThrownText([&] { disk[1]; });
    EXPECT_EQ(damaged.find("NSearchLattice::"), 0u) << damaged;
    EXPECT_FALSE(disk.latticeCache().contains(1));
    // The same error a second time shows that the record was read again and no half-restored
    // lattice was served from the cache.
    EXPECT_EQ(ThrownText([&] { disk[1]; }), damaged);
    EXPECT_EQ(ThrownText([&] { disk[2]; }),
              "NDiskPatternArray<TYPE>::read() - lattice position 4294967040 lies "
              "outside grammar list file " +
                  list.path);
    EXPECT_FALSE(disk.latticeCache().contains(2));
    // Damage to lattices 1 and 2 does not affect lattice 0, as each record is checked only when it
    // is asked for.
    EXPECT_EQ(Text(disk[0].name()), "w0");

    // The file shrinks under an open list: the hash-table word is cut short.
    ASSERT_EQ(::truncate(list.path.c_str(), list.countsOffset() + 40), 0);
    // The list still has the file size it took when opening, so the range checks can't notice the
    // cut; the short read in wordAt does.
    const std::string cut = ThrownText([&] { probe.getIndex("w0"); });
    EXPECT_EQ(cut.find("NDiskPatternArray<TYPE>::read() - cannot read chain position at "), 0u) << cut;
}

}  // namespace
