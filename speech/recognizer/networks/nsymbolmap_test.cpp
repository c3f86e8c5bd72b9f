// Symbol maps: the pairs a map file gives in both directions, the lines that add nothing, the
// refusals of malformed lines and absent symbols, and the holder that loads once.
#include "networks/nsymbolmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

std::vector<std::string> Texts(NLinkedList<NString> const& list) {
    std::vector<std::string> texts;
    for (NLinkedList<NString>::NIterator it(list); it.valid(); it++)
        texts.push_back(Text(*it));
    return texts;
}

std::string MapFile(std::string const& name, std::string const& content) {
    const std::string path = ScratchPath(name);
    WriteBytes(path, content);
    return path;
}

typedef std::vector<std::string> Strings;

TEST(NSymbolMapTest, PairsEveryRecognisedWithEveryReferenceSymbolInFileOrder) {
    const std::string path = MapFile("symmap_pairs.txt",
                                     "# recognised\treference\n"
                                     "ah aa\ta b\n"
                                     "<del>\th\n"
                                     "ah\ta\n");
    NSymbolMap map(N(path));
    EXPECT_EQ(Texts(map.getRefMatchList("a")), (Strings{"ah", "aa", "ah"}));  // a repeated pair twice
    EXPECT_EQ(Texts(map.getRefMatchList("b")), (Strings{"ah", "aa"}));
    EXPECT_EQ(Texts(map.getRecMatchList("ah")), (Strings{"a", "b", "a"}));
    EXPECT_EQ(Texts(map.getRecMatchList("aa")), (Strings{"a", "b"}));
    EXPECT_EQ(Texts(map.getRefMatchList("h")), (Strings{"<del>"}));
    EXPECT_TRUE(map.recMatch("<del>"));
    EXPECT_TRUE(map.refMatch("h"));
    EXPECT_FALSE(map.recMatch("h"));
    EXPECT_FALSE(map.refMatch("ah"));
    EXPECT_TRUE(map.isDeletionSymbol("<del>"));
    EXPECT_FALSE(map.isDeletionSymbol("del"));
    EXPECT_EQ(map.getRecTkl().size(), 3u);
    EXPECT_EQ(map.getRefTkl().size(), 3u);

    // A second file adds to what the first gave.
    map.load(N(MapFile("symmap_more.txt", "oh\ta\n")));
    EXPECT_EQ(Texts(map.getRefMatchList("a")), (Strings{"ah", "aa", "ah", "oh"}));
}

TEST(NSymbolMapTest, SeparatorsCommentsAndEmptyFields) {
    struct Case {
        const char* content;
        Strings refOfA;  // what the reference symbol a maps from; empty: a is not in the map
    };
    const std::vector<Case> cases = {
        {"x\t\ta\n", {"x"}},                // two tabs count as one separator
        {"\tx\ta\t\n", {"x"}},              // tabs around the fields give no fields
        {"x\ta\r\n", {"x"}},                // a carriage return before the newline goes
        {"x#y\ta\n", {"x#y"}},              // a # inside a symbol is kept
        {"x\ta # the a\n", {"x"}},          // a comment after a blank is cut
        {"# x\ta\n\n\t\t\n", {}},           // comment, empty and tab-only lines add nothing
        {"   \ta\n", {}},                   // no recognised symbols
        {"x\t   \n", {}},                   // no reference symbols
        {"x y\ta\nz\ta", {"x", "y", "z"}},  // the last line needs no newline
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        NSymbolMap map(N(MapFile("symmap_case" + std::to_string(i) + ".txt", cases[i].content)));
        if (cases[i].refOfA.empty())
            EXPECT_FALSE(map.refMatch("a")) << i;
        else
            EXPECT_EQ(Texts(map.getRefMatchList("a")), cases[i].refOfA) << i;
    }
}

TEST(NSymbolMapTest, RefusesLinesWithoutTwoFieldsAndKeepsTheLinesBefore) {
    const std::string wrong =
        "NSymbolMap::load - wrong number of fields in %s: %d,                     not 2";
    struct Case {
        const char* line;
        int fields;
    };
    const std::vector<Case> cases = {
        {"x\ty\tz\n", 3},
        {"   \n", 1},       // blanks only
        {"x # y\tz\n", 1},  // the comment takes the tab with it
        {"x\n", 1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path =
            MapFile("symmap_bad" + std::to_string(i) + ".txt", std::string("p\tq\n") + cases[i].line);
        std::string expected = wrong;
        expected.replace(expected.find("%s"), 2, path);
        expected.replace(expected.find("%d"), 2, std::to_string(cases[i].fields));
        NSymbolMap map;
        EXPECT_EQ(ThrownText([&] { map.load(N(path)); }), expected) << i;
        EXPECT_TRUE(map.refMatch("q")) << i;
    }
}

TEST(NSymbolMapTest, RefusesAbsentSymbolsAndMissingFiles) {
    NSymbolMap map(N(MapFile("symmap_absent.txt", "x\ta\n")));
    EXPECT_EQ(ThrownText([&] { map.getRefMatchList("b"); }),
              "NSymbolMap::getRefMap() - symbol not in map (b)");
    EXPECT_EQ(ThrownText([&] { map.getRecMatchList("a"); }),
              "NSymbolMap::getRecMap() - symbol not in map (a)");
    NSymbolMap none;
    EXPECT_NE(ThrownText([&] { none.load(N(ScratchPath("symmap_missing.txt"))); }), "<nothing thrown>");
}

TEST(TSSymbolMapTest, LoadsOnceAndRefusesTheMapBefore) {
    TSSymbolMap holder;
    EXPECT_EQ(ThrownText([&] { holder.mapP(); }), "TSSymbolMap::mapP() - Symbol map not set");

    // A failed load leaves the holder unloaded with the lines before the fault; a later load adds.
    EXPECT_NE(ThrownText([&] { holder.load(N(MapFile("symmap_half.txt", "x\ta\nbad\n"))); }),
              "<nothing thrown>");
    EXPECT_EQ(ThrownText([&] { holder.mapP(); }), "TSSymbolMap::mapP() - Symbol map not set");
    const std::string good = MapFile("symmap_good.txt", "y\ta\n");
    holder.load(N(good));
    EXPECT_EQ(Texts(holder.mapP().getRefMatchList("a")), (Strings{"x", "y"}));
    EXPECT_EQ(ThrownText([&] { holder.load(N(good)); }), "TSSymbolMap::load() - Symbol map already loaded");
}

}  // namespace
