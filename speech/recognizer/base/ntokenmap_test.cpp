/*
 * Exercises NTokenMap through each way of filling it, its lookups in both directions, its printed
 * forms and its error texts. Token-list files are written to scratch paths and read back, while
 * the other tests build maps from arrays in memory. ThrownText turns an expected error into a
 * string, so the exact wording is part of what is checked. The last test compares the string
 * pool's usage before and after the objects live.
 */
#include "base/ntokenmap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "base/nstring_pool.h"

namespace {

// Converts element by element through N, keeping the order, because a name's position becomes its
// number in the map.
NArray<NString> Names(std::vector<std::string> const& names) {
    NArray<NString> array(static_cast<unsigned int>(names.size()));
    for (unsigned int i = 0; i < array.size(); ++i)
        array[i] = N(names[i]);
    return array;
}

}  // namespace

TEST(NTokenMapTest, TokenListFilesFollowTheirRules) {
    struct Case {
        std::string sFile;
        std::vector<std::string> names;  // when no error
        std::string sError;              // "%s" stands for the file name
    };
    const Case cases[] = {
        {"# phones\n\n3\na # first\n\n\tb\r\nc", {"a", "b", "c"}, ""},
        {"2\na\nb\nc\n", {}, "NTokenMap::read(): Too many symbols (only 2 expected)"},
        {"2\na\n", {}, "NTokenMap::read(): Insufficient symbols (1 when 2 expected)"},
        {"\n# c\n3\na b\n", {}, "readTokenListFile() - incorrect file format %s line 4"},
        {"3\na\nb\na\n", {}, "NTokenMap::build() - duplicated symbol a at entry 2"},
        {"# nothing\n\n", {}, ""},
        {"x\n", {}, ""},
        // Absurd counts are refused before anything is made for them.
        {"4000000000\na\n", {}, "NTokenMap::build() - too many symbols in tokenmap (2147483647, max=65535)"},
        {"-5\na\n", {}, "NTokenMap::build() - too many symbols in tokenmap (-5, max=65535)"},
        {"65535\n", {}, "NTokenMap::build() - too many symbols in tokenmap (65535, max=65535)"},
    };
    int nCase = 0;
    for (Case const& c : cases) {
        const std::string sPath = ScratchPath("tokens_" + std::to_string(nCase++) + ".txt");
        WriteBytes(sPath, c.sFile);
        NTokenMap map;
        std::string sError = c.sError;
        // The path is known only at run time, so it is put into the expected text here.
        const size_t nAt = sError.find("%s");
        if (nAt != std::string::npos)
            sError.replace(nAt, 2, sPath);
        // A case with an error text never reaches the size and lookup checks below.
        if (!sError.empty()) {
            EXPECT_EQ(ThrownText([&] { map.read(N(sPath)); }), sError) << c.sFile;
            continue;
        }
        map.read(N(sPath));
        ASSERT_EQ(map.size(), c.names.size()) << c.sFile;
        for (unsigned int i = 0; i < map.size(); ++i) {
            EXPECT_EQ(Text(map[i]), c.names[i]);
            EXPECT_EQ(map[N(c.names[i])], i);
        }
        // An empty map has an index without buckets, so a lookup by name throws instead of
        // answering "not found".
        if (c.names.empty()) {
            EXPECT_EQ(ThrownText([&] { map.contains("a"); }), "NHash::contains() - zero length hash table");
            EXPECT_EQ(ThrownText([&] { map["a"]; }), "NHash::contains() - zero length hash table");
        }
    }
}

TEST(NTokenMapTest, BuildingAndLookingUp) {
    // 65534 is the largest size accepted, as build refuses 65535 and above. Numbering from 0 makes
    // the last name's number 65533.
    std::vector<std::string> many(65534);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = "t" + std::to_string(i);
    NTokenMap large(Names(many));
    EXPECT_EQ(large.size(), 65534u);
    EXPECT_EQ(large["t65533"], 65533u);
    many.push_back("t65534");
    NTokenMap tooLarge;
    EXPECT_EQ(ThrownText([&] { tooLarge.build(Names(many)); }),
              "NTokenMap::build() - too many symbols in tokenmap (65535, max=65535)");

    NTokenMap map(Names({"a", "bc"}));
    EXPECT_TRUE(map.contains("bc"));
    // "b" is only the end of the stored "bc", so this also shows that names match as a whole.
    EXPECT_FALSE(map.contains("b"));
    EXPECT_EQ(ThrownText([&] { map["b"]; }), "NTokenMap::operator[] - map does not contain b");
    EXPECT_EQ(ThrownText([&] { map.build(Names({"x"})); }),
              "NTokenMap::build() - object already initialized");
    // "abcd" is no valid packed form either; the error shows that the initialised check comes
    // before parsing.
    EXPECT_EQ(ThrownText([&] { map.setFromString("abcd"); }),
              "NTokenMap::setFromString() - object already initialized");
    NTokenMap fresh;
    EXPECT_EQ(ThrownText([&] { fresh.asString(1); }), "NTokenMap::asString() - object not initialized");
    // Three bytes cannot hold the 4-byte count.
    EXPECT_EQ(ThrownText([&] { fresh.setFromString(N(std::string("\2\0\0", 3))); }),
              "NTokenMap::setFromString() - cannot read size from string");
    NTokenMap wrongCount;
    // The explicit length keeps the NUL bytes. The count says 3, but only "a" and "b" follow.
    EXPECT_EQ(
        ThrownText([&] { wrongCount.setFromString(N(std::string("\3\0\0\0a\0b\0", 8))); }),
        "NTokenMap::setFromString() - binary string does not contain the specified number of symbols (3!=2)");

    NString text("map ");
    text << map;
    EXPECT_EQ(Text(text), "map [ a, bc ]");
    std::ostringstream listing;
    listing << map;
    EXPECT_EQ(listing.str(), "start NTokenMap:\nstart NArray:\na\nbc\nend NArray:\nend NTokenMap:\n");
    EXPECT_TRUE(map != NTokenMap(Names({"a"})));
    EXPECT_TRUE(map == NTokenMap(Names({"a", "bc"})));
}

TEST(NTokenMapTest, DestroyingAMapOrASectionFreesEveryString) {
    // The count is taken relative to a starting value, because strings made elsewhere may already
    // be in the pool.
    const int nBefore = _nstring_pool_used();
    {
        NTokenMap map(Names({"alpha", "beta", "gamma"}));
        NConfigSection section("main");
        section.setOpt("name", "value");
        section.setOpt("other", "text");
        EXPECT_GT(_nstring_pool_used(), nBefore);
    }
    // The inner scope has destroyed both objects by now, so a string still held would show up as a
    // higher count.
    EXPECT_EQ(_nstring_pool_used(), nBefore);
}
