// The grammar pattern holder: one list written in the normal, fast and disk forms and held in each,
// with the same answers; the refusals before loading, of a second load, of a cut file and of a
// disk file given to load; the cache size it gives the disk list; an empty list and a handed array.
#include "networks/tspattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/ndiskgrammararray.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/nfastgrammarwriter.h"
#include "networks/nsearchlattice_test_util.h"

namespace {

const char* const kNotLoaded = "TSPattern::load() - pattern already loaded";

// The three-symbol example lattice under `name`.
NSearchLattice Entry(std::string const& name) {
    return NSearchLattice(
        LatticeString(name, 1, FromHex("05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00")));
}

// One list of three words in the three forms, in files of the test's own.
struct ThreeForms {
    Symbols symbols{3};
    std::string normal = ScratchPath("tspattern_words.gml");
    std::string fast = ScratchPath("tspattern_words_fast.gml");
    std::string disk = ScratchPath("tspattern_words_disk.gml");

    ThreeForms() {
        NGrammarArray list(symbols.map);
        for (const char* name : {"alpha", "beta", "gamma"})
            list.pushback(Entry(name));
        list.write(N(normal));
        NGrammarArray read;
        read.read(N(normal));  // the writers want the common scale a read list carries
        WriteFastGrammarList(read, N(fast));
        NDiskGrammarWriter().write(read, N(disk));
    }
    ~ThreeForms() {
        for (std::string const& path : {normal, fast, disk})
            std::remove(path.c_str());
    }
};

TEST(TSPatternTest, HoldsOneListInEachFormWithTheSameAnswers) {
    ThreeForms files;
    struct Case {
        const char* form;
        std::function<void(TSPattern&)> take;
        std::string getText;  // what get() throws, empty when it answers
        std::string getSQPatternText;
    };
    const std::vector<Case> cases = {
        {"normal", [&](TSPattern& p) { p.load(N(files.normal)); }, "", ""},
        {"fast", [&](TSPattern& p) { p.load(N(files.fast)); }, "TSPattern::get() - pattern not loaded",
         "TSPattern::getSQPattern() - normal pattern not loaded"},
        {"disk", [&](TSPattern& p) { p.open(N(files.disk)); },
         "TSPattern::get() - pattern opened, not loaded",
         "TSPattern::getSQPattern() - pattern opened, not loaded"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.form);
        TSPattern pattern;
        c.take(pattern);
        EXPECT_EQ(pattern.size(), 3u);
        EXPECT_FALSE(pattern.reversed());
        EXPECT_DOUBLE_EQ(pattern.logProbScale(), static_cast<double>(-0.02f));
        EXPECT_EQ(pattern.getProxy()("beta"), 1u);
        EXPECT_EQ(pattern.getProxy()("delta"), 4294967295u);
        if (c.getText.empty()) {
            EXPECT_EQ(pattern.get()->size(), 3u);
            EXPECT_EQ(Text(pattern.getSQPattern().name(2)), "gamma");
        } else {
            EXPECT_EQ(ThrownText([&] { pattern.get(); }), c.getText);
            EXPECT_EQ(ThrownText([&] { pattern.getSQPattern(); }), c.getSQPatternText);
        }
        // Loaded once: every way of loading again is refused, and so is a cache size.
        EXPECT_EQ(ThrownText([&] { pattern.load(N(files.normal)); }), kNotLoaded);
        EXPECT_EQ(ThrownText([&] { pattern.open(N(files.disk)); }),
                  "TSPattern::open() - pattern already loaded");
        EXPECT_EQ(ThrownText([&] { pattern.init(files.symbols.map); }), kNotLoaded);
        EXPECT_EQ(ThrownText([&] { pattern.setCacheSize(10); }), kNotLoaded);
    }
}

TEST(TSPatternTest, RefusesEveryQueryBeforeLoading) {
    TSPattern pattern;
    EXPECT_EQ(ThrownText([&] { pattern.size(); }), "TSPattern::size() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.logProbScale(); }), "TSPattern::logProbScale() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.reversed(); }), "TSPattern::reversed() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.get(); }), "TSPattern::get() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.getSQPattern(); }), "TSPattern::getSQPattern() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.getProxy(); }), "TSPattern::get() - pattern not loaded");
}

TEST(TSPatternTest, AFailedLoadLeavesTheHolderEmpty) {
    ThreeForms files;
    const std::string cut = ScratchPath("tspattern_cut.gml");
    WriteBytes(cut, "\xF8\x77\x13");
    TSPattern pattern;
    EXPECT_EQ(ThrownText([&] { pattern.load(N(cut)); }),
              "TSPattern::load() - Cannot read magic cookie from " + cut);
    EXPECT_EQ(ThrownText([&] { pattern.load(N(files.disk)); }),
              "NPatternArray<TYPE>::read() - file " + files.disk + " is not a grammar list");
    EXPECT_NE(ThrownText([&] { pattern.load(N(ScratchPath("tspattern_missing.gml"))); }), "<nothing thrown>");
    EXPECT_EQ(ThrownText([&] { pattern.size(); }), "TSPattern::size() - pattern not loaded");
    // A fast file cut after its magic fails in its reader, and the holder stays empty.
    WriteBytes(cut, ReadBytes(files.fast).substr(0, 12));
    EXPECT_NE(ThrownText([&] { pattern.load(N(cut)); }), "<nothing thrown>");
    EXPECT_EQ(ThrownText([&] { pattern.getProxy(); }), "TSPattern::get() - pattern not loaded");
    // Still empty: a good file loads.
    pattern.open(N(files.disk));
    EXPECT_EQ(pattern.size(), 3u);
    std::remove(cut.c_str());
}

TEST(TSPatternTest, GivesTheDiskListItsCacheSize) {
    ThreeForms files;
    TSPattern pattern;
    pattern.setCacheSize(40);
    NDiskGrammarArray const& disk = pattern.diskList();
    EXPECT_EQ(disk.latticeCache().numBuckets(), 101u);  // trunc(2.5 x 40) rounded up to a prime
    EXPECT_EQ(disk.latticeCache().maxSize(), 40u);
    EXPECT_EQ(disk.nameCache().numBuckets(), 101u);
    EXPECT_EQ(disk.nameCache().maxSize(), 40u);
    pattern.open(N(files.disk));
    EXPECT_EQ(pattern.getProxy()("gamma"), 2u);
    EXPECT_EQ(pattern.getProxy()("gamma"), 2u);
    EXPECT_EQ(disk.nameCache().size(), 1u);
}

TEST(TSPatternTest, StartsAnEmptyListOverASymbolSet) {
    Symbols symbols(4);
    TSPattern pattern;
    pattern.init(symbols.map);
    EXPECT_EQ(pattern.size(), 0u);
    EXPECT_EQ(pattern.getSQPattern().refTokenMap().size(), 4u);
    EXPECT_EQ(pattern.get(), pattern.getSQPattern().get());
    EXPECT_FALSE(pattern.reversed());
    EXPECT_EQ(ThrownText([&] { pattern.load(N(ScratchPath("tspattern_any.gml"))); }), kNotLoaded);
}

TEST(TSPatternTest, AHandedArrayAnswersButIsNotLoaded) {
    ThreeForms files;
    NGrammarArray* array = new NGrammarArray();
    array->read(N(files.normal));
    TSPattern pattern;
    pattern.set(array);
    EXPECT_EQ(pattern.get(), array);
    EXPECT_EQ(pattern.size(), 3u);
    EXPECT_DOUBLE_EQ(pattern.logProbScale(), static_cast<double>(-0.02f));
    EXPECT_EQ(ThrownText([&] { pattern.reversed(); }), "TSPattern::reversed() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.getProxy(); }), "TSPattern::get() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { pattern.set(nullptr); }), "TSPattern::set() - no grammar array given");
}

}  // namespace
