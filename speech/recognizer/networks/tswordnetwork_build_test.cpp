// The rescoring word network made from regular expressions and files, and expanded through a
// grammar list and a symbol map: the branches of a symbol with alternatives and a deletion, the
// words and symbols that are missing, the scale checks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/ndiskgrammararray.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/nfastgrammarwriter.h"
#include "networks/ngrammararray.h"
#include "networks/nsymbolmap.h"
#include "networks/nsymbolnetwork.h"
#include "networks/tspattern.h"
#include "networks/tswordnetwork.h"

namespace {

// Reference symbols of the lists below.
const std::vector<std::string> kSymbols = {"a", "b", "c"};

// A lattice spelling `spelling` (symbols separated by blanks) from a null start node, ending in
// a null node unless `nullEnd` is false.
NSearchLattice Chain(std::string const& name, std::string const& spelling, bool nullEnd = true) {
    NSymbolNetwork network(nullptr);
    network.setScale(1000.0f);
    unsigned int last = network.addNode(NSymbolNetwork::kNullSymbol);
    std::string symbol;
    for (size_t at = 0; at <= spelling.size(); ++at) {
        if (at < spelling.size() && spelling[at] != ' ') {
            symbol += spelling[at];
            continue;
        }
        if (symbol.empty())
            continue;
        unsigned short index = 0;
        while (kSymbols[index] != symbol)
            ++index;
        const unsigned int next = network.addNode(index);
        network.addArc(last, next, 0);
        last = next;
        symbol.clear();
    }
    if (nullEnd)
        network.addArc(last, network.addNode(NSymbolNetwork::kNullSymbol), 0);
    NSearchLattice lattice(network, static_cast<unsigned int>(kSymbols.size()));
    lattice.name() = NString(name.c_str());
    return lattice;
}

// A grammar list of words w (a b), v (c), e (a, its end node a symbol) in the normal form,
// and a map that lets a be recognised as x or y or not at all.
struct Fixture {
    std::string listPath = ScratchPath("tswordnet_" + std::to_string(::getpid()) + ".gml");
    std::string mapPath = ScratchPath("tswordnet_" + std::to_string(::getpid()) + ".map");
    NTokenMap symbols;
    std::unique_ptr<NGrammarArray> array;
    TSPattern list;
    TSSymbolMap map;

    Fixture() {
        NArray<NString> names(static_cast<unsigned int>(kSymbols.size()));
        for (unsigned int i = 0; i < names.size(); ++i)
            names[i] = NString(kSymbols[i].c_str());
        symbols.build(names);
        array.reset(new NGrammarArray(symbols));
        array->pushback(Chain("w", "a b"));
        array->pushback(Chain("v", "c"));
        array->pushback(Chain("e", "b a", false));
        array->write(NString(listPath.c_str()));
        list.load(NString(listPath.c_str()));
        WriteBytes(mapPath, "x y <del>\ta\nb\tb\nc\tc\n");
        map.load(NString(mapPath.c_str()));
    }
    ~Fixture() {
        std::remove(listPath.c_str());
        std::remove(mapPath.c_str());
    }

    // The regex network expanded through the list, with the map unless `mapped` is false.
    TSWordNetwork expanded(char const* regex, char const* prefix = "//", bool mapped = true) {
        TSWordNetwork network;
        network.fromRegex(NString(regex), true, false, nullptr);
        if (mapped)
            network.useSymbolMap(map);
        return network.expandWordNetwork(list, true, true, NString(prefix));
    }
};

bool Spells(TSWordNetwork const& network, char const* symbols) {
    return network.exactMatch(NString(symbols));
}

}  // namespace

TEST(TSWordNetworkExpansionTest, ASymbolWithTwoRecognisedFormsAndADeletionGivesThreeBranches) {
    Fixture fixture;
    const TSWordNetwork alone = fixture.expanded("w");
    EXPECT_TRUE(alone.isSet());
    EXPECT_FALSE(alone.weighted());
    EXPECT_TRUE(Spells(alone, "x b"));
    EXPECT_TRUE(Spells(alone, "y b"));
    EXPECT_TRUE(Spells(alone, "b"));
    EXPECT_FALSE(Spells(alone, "a b"));  // the reference symbol itself is not recognised
    EXPECT_FALSE(Spells(alone, "x y b"));
    // Unminimised, the null nodes' removal leaves the branches x -> b and y -> b, and the
    // deletion's b alone.
    TSWordNetwork network;
    network.fromRegex(NString("w"), false, false, nullptr);
    network.useSymbolMap(fixture.map);
    const TSWordNetwork branches = network.expandWordNetwork(fixture.list, false, false, NString("//"));
    std::vector<std::string> contents;
    unsigned int arcs = 0;
    for (unsigned int n = 0; n < branches.numNodes(); ++n)
        if (branches.nodeExists(n))
            contents.push_back(Text(branches.node(n)));
    for (unsigned int a = 0; a < branches.numArcs(); ++a)
        arcs += branches.arcExists(a) ? 1 : 0;
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"b", "b", "x", "y"}));
    EXPECT_EQ(arcs, 2u);

    // The neighbours reach both forms and also across the deleted symbol.
    const TSWordNetwork between = fixture.expanded("v e v");
    for (char const* spelling : {"c b x c", "c b y c", "c b c"})
        EXPECT_TRUE(Spells(between, spelling)) << spelling;
    EXPECT_FALSE(Spells(between, "c b x"));

    // Without a map every reference symbol stands for itself.
    const TSWordNetwork plain = fixture.expanded("w v", "//", false);
    EXPECT_TRUE(Spells(plain, "a b c"));
    EXPECT_FALSE(Spells(plain, "x b c"));
}

TEST(TSWordNetworkExpansionTest, TheExitOfAWordLiesBehindTheAlternativesOfItsEndSymbol) {
    Fixture fixture;
    // e ends in the symbol a: both of its forms, and its deletion, lead on to the next word.
    TSWordNetwork network;
    network.fromRegex(NString("e v"), false, false, nullptr);
    network.useSymbolMap(fixture.map);
    const TSWordNetwork unminimised = network.expandWordNetwork(fixture.list, false, false, NString("//"));
    for (char const* spelling : {"b x c", "b y c", "b c"})
        EXPECT_TRUE(Spells(unminimised, spelling)) << spelling;
    EXPECT_FALSE(Spells(unminimised, "b x"));
}

TEST(TSWordNetworkExpansionTest, MarkersStayInPlaceAndOnlyWordsAreLookedUp) {
    Fixture fixture;
    const TSWordNetwork list = fixture.expanded("( w //1 | v //2 | w v //3 )");
    EXPECT_EQ(list.exactMatchesAsString(NString("x b"), NString("//"), NString(" ")), NString("1\n"));
    EXPECT_EQ(list.exactMatchesAsString(NString("b c"), NString("//"), NString(" ")), NString("3\n"));
    EXPECT_EQ(list.exactMatchesAsString(NString("c"), NString("//"), NString(" ")), NString("2\n"));

    // A word the list lacks is refused by name; with no prefix a marker is a word like any other.
    EXPECT_EQ(ThrownText([&] { fixture.expanded("w nope //1"); }),
              "TSWordNetwork::expandWordNetwork() - Word 'nope' not found in grammar list");
    EXPECT_EQ(ThrownText([&] { fixture.expanded("w //1", ""); }),
              "TSWordNetwork::expandWordNetwork() - Word '//1' not found in grammar list");
}

TEST(TSWordNetworkExpansionTest, RefusalsOfTheListTheNetworkAndTheMap) {
    Fixture fixture;
    TSPattern empty;
    TSWordNetwork network;
    EXPECT_EQ(ThrownText([&] { network.expandWordNetwork(empty, true, true, NString("//")); }),
              "TSPattern::get() - pattern not loaded");
    EXPECT_EQ(ThrownText([&] { network.expandWordNetwork(fixture.list, true, true, NString("//")); }),
              "TSWordNetwork::expandWordNetwork() - word network not set");

    // A reference symbol the map does not name passes the map's own refusal.
    const std::string partial = ScratchPath("tswordnet_partial_" + std::to_string(::getpid()) + ".map");
    WriteBytes(partial, "x\ta\n");
    TSSymbolMap map;
    map.load(NString(partial.c_str()));
    std::remove(partial.c_str());
    network.fromRegex(NString("w"), true, false, nullptr);
    network.useSymbolMap(map);
    EXPECT_EQ(ThrownText([&] { network.expandWordNetwork(fixture.list, true, true, NString("//")); }),
              "NSymbolMap::getRefMap() - symbol not in map (b)");
}

TEST(TSWordNetworkExpansionTest, AWeightedNetworkMustShareTheListsScale) {
    Fixture fixture;
    // The list's lattices have the log-probability scale -0.02: the network's must be -50.
    const float listScale = static_cast<float>(1.0 / fixture.list.logProbScale());
    struct Case {
        float factor;
        bool passes;
    };
    for (Case const& c :
         {Case{1.0f, true}, Case{1.01f, true}, Case{0.99f, true}, Case{1.025f, false}, Case{0.975f, false}}) {
        NStringNetwork strings;
        strings.setScale(listScale * c.factor);
        strings.addNode(NString("w"));
        const TSWordNetwork network(strings);
        const std::string thrown =
            ThrownText([&] { network.expandWordNetwork(fixture.list, true, true, NString("//")); });
        EXPECT_EQ(thrown, c.passes
                              ? "<nothing thrown>"
                              : "TSWordNetwork::expandWordNetwork() - gml scale differs from existing scale")
            << c.factor;
    }
    // An unweighted network keeps scale 1 and is not checked; its expansion takes the list's.
    const TSWordNetwork expanded = fixture.expanded("w");
    EXPECT_FLOAT_EQ(expanded.scale(), listScale);
}

TEST(TSWordNetworkBuildTest, RegularExpressionsAndTheirRefusals) {
    Fixture fixture;
    TSWordNetwork network;
    EXPECT_EQ(ThrownText([&] { network.fromRegex(NString("a ( b"), true, false, nullptr); }),
              "TSWordNetwork::fromRegex() - Failure to parse regex 'a ( b'");
    EXPECT_FALSE(network.isSet());
    TSWordNetwork weighted;
    EXPECT_EQ(ThrownText([&] { weighted.fromRegex(NString("a"), true, true, nullptr); }),
              "TSWordNetwork::fromRegex() - must supply gml for weighted regex for scale");

    TSWordNetwork scaled;
    scaled.fromRegex(NString("w | v"), true, false, &fixture.list);
    EXPECT_TRUE(scaled.weighted());
    EXPECT_FLOAT_EQ(scaled.scale(), static_cast<float>(1.0 / fixture.list.logProbScale()));
    EXPECT_EQ(ThrownText([&] { scaled.fromRegex(NString("w"), true, false, nullptr); }),
              "TSWordNetwork::fromRegex() - word network already set");
    EXPECT_EQ(ThrownText([&] { scaled.fromFile(NString("any"), nullptr); }),
              "TSWordNetwork::fromFile() - word network already set");
    // The null nodes of the grammar are gone: only the two words remain.
    unsigned int live = 0;
    for (unsigned int n = 0; n < scaled.numNodes(); ++n)
        live += scaled.nodeExists(n) ? 1 : 0;
    EXPECT_EQ(live, 2u);
}

TEST(TSWordNetworkBuildTest, AKeptNetworkIsReadBackFromItsFileAndCheckedAgainstTheList) {
    Fixture fixture;
    const std::string path = ScratchPath("tswordnet_" + std::to_string(::getpid()) + ".snet");
    TSWordNetwork kept = fixture.expanded("( w //1 | v //2 )");
    kept.writeBinary(NString(path.c_str()), 1.0f);

    TSWordNetwork read;
    read.fromFile(NString(path.c_str()), &fixture.list);
    EXPECT_TRUE(read.weighted());
    EXPECT_EQ(read.exactMatchesAsString(NString("y b"), NString("//"), NString(" ")), NString("1\n"));

    // A file in another scale is refused against the list, but read without one.
    NStringNetwork other(read.netP());
    other.setScale(1.0f);
    other.writeBinary(NString(path.c_str()), 1.0f);
    TSWordNetwork mismatched;
    EXPECT_EQ(ThrownText([&] { mismatched.fromFile(NString(path.c_str()), &fixture.list); }),
              "TSWordNetwork::fromFile() - scale in " + path + " mismatches gml");
    TSWordNetwork unchecked;
    unchecked.fromFile(NString(path.c_str()), nullptr);
    EXPECT_TRUE(unchecked.isSet());
    std::remove(path.c_str());
}

TEST(TSWordNetworkExpansionTest, TheThreeFormsOfAListExpandAlikeAndTheDiskFormReadsEachLatticeOnce) {
    Fixture fixture;
    const std::string fastPath = fixture.listPath + ".fast";
    const std::string diskPath = fixture.listPath + ".disk";
    WriteFastGrammarList(*fixture.array, NString(fastPath.c_str()));
    NDiskGrammarWriter().write(*fixture.array, NString(diskPath.c_str()));
    TSPattern fast;
    fast.load(NString(fastPath.c_str()));
    TSPattern cached;
    cached.setCacheSize(10);
    cached.open(NString(diskPath.c_str()));
    TSPattern uncached;
    uncached.open(NString(diskPath.c_str()));

    const char regex[] = "( w v //1 | v w //2 | w w //3 | e //4 )";
    TSWordNetwork network;
    network.fromRegex(NString(regex), true, false, nullptr);
    network.useSymbolMap(fixture.map);
    const TSWordNetwork normal = network.expandWordNetwork(fixture.list, true, true, NString("//"));
    for (TSPattern const* list : {&fast, &cached, &uncached}) {
        const TSWordNetwork other = network.expandWordNetwork(*list, true, true, NString("//"));
        ASSERT_EQ(other.numNodes(), normal.numNodes());
        ASSERT_EQ(other.numArcs(), normal.numArcs());
        for (unsigned int n = 0; n < normal.numNodes(); ++n)
            EXPECT_EQ(Text(other.node(n)), Text(normal.node(n))) << n;
        for (unsigned int a = 0; a < normal.numArcs(); ++a) {
            EXPECT_EQ(other.arcfrom(a), normal.arcfrom(a)) << a;
            EXPECT_EQ(other.arcto(a), normal.arcto(a)) << a;
            EXPECT_EQ(other.NStringNetwork::arc(a).content, normal.NStringNetwork::arc(a).content) << a;
        }
        for (char const* spelling : {"x b c", "c y b", "b x b", "b y", "b"})
            EXPECT_EQ(other.exactMatchesAsString(NString(spelling), NString("//"), NString(" ")),
                      normal.exactMatchesAsString(NString(spelling), NString("//"), NString(" ")))
                << spelling;
    }
    // The three distinct words were read in one pass, once each, whatever their repeats.
    EXPECT_EQ(cached.diskList().recordReads(), 3u);
    network.expandWordNetwork(cached, true, true, NString("//"));
    EXPECT_EQ(cached.diskList().recordReads(), 3u);
    EXPECT_GT(uncached.diskList().recordReads(), 3u);
    std::remove(fastPath.c_str());
    std::remove(diskPath.c_str());
}

TEST(TSWordNetworkExpansionTest, LatticeScoresEnterInTheListsScaleAndReversedListsAreTurnedRound) {
    Fixture fixture;
    // One lattice with a scored choice: a (cost 10) or b (cost 30), then c.
    NSymbolNetwork choice(nullptr);
    choice.setScale(1000.0f);
    const unsigned int start = choice.addNode(NSymbolNetwork::kNullSymbol);
    const unsigned int a = choice.addNode(0);
    const unsigned int b = choice.addNode(1);
    const unsigned int c = choice.addNode(2);
    choice.addArc(start, a, -200);
    choice.addArc(start, b, -600);
    choice.addArc(a, c, 0);
    choice.addArc(b, c, 0);
    NSearchLattice lattice(choice, 3);
    lattice.name() = NString("k");
    NGrammarArray array(fixture.symbols);
    array.pushback(lattice);
    array.write(NString(fixture.listPath.c_str()));
    TSPattern list;
    list.load(NString(fixture.listPath.c_str()));

    TSWordNetwork network;
    network.fromRegex(NString("k"), true, false, nullptr);
    const TSWordNetwork expanded = network.expandWordNetwork(list, false, false, NString("//"));
    // Each path's score, read back as a log probability, is the lattice's own.
    std::vector<std::string> paths;
    for (unsigned int n = 0; n < expanded.numNodes(); ++n) {
        if (!expanded.nodeExists(n) || expanded.NStringNetwork::node(n).inArcs.size() != 0)
            continue;
        float score = 0.0f;
        for (unsigned int x = 0; x < expanded.numArcs(); ++x)
            if (expanded.arcExists(x) && expanded.arcfrom(x) == n)
                score = expanded.arc(x);
        paths.push_back(Text(expanded.node(n)) + " " +
                        std::to_string(static_cast<int>(std::lround(score * 10))));
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"a -2", "b -6"}));
    EXPECT_TRUE(expanded.exactMatch(NString("a c")));
    EXPECT_FALSE(expanded.exactMatch(NString("c a")));

    // The same lattice in a list marked reversed (the flag is the third word of the file) is
    // turned round before it is expanded.
    std::string bytes = ReadBytes(fixture.listPath);
    bytes[8] = 1;
    WriteBytes(fixture.listPath, bytes);
    TSPattern reversedList;
    reversedList.load(NString(fixture.listPath.c_str()));
    ASSERT_TRUE(reversedList.reversed());
    const TSWordNetwork turned = network.expandWordNetwork(reversedList, true, true, NString("//"));
    EXPECT_TRUE(turned.exactMatch(NString("c a")));
    EXPECT_TRUE(turned.exactMatch(NString("c b")));
    EXPECT_FALSE(turned.exactMatch(NString("a c")));
}

TEST(TSWordNetworkExpansionTest, ResultsOnNodesAreCarriedIntoTheExpansion) {
    Fixture fixture;
    TSWordNetwork network;
    network.fromRegex(NString("( w //1 | v //2 )"), true, false, nullptr);
    network.useSymbolMap(fixture.map);
    network.setResultsOnNodes(true);
    const TSWordNetwork expanded = network.expandWordNetwork(fixture.list, true, true, NString("//"));
    std::vector<std::string> markers;
    for (unsigned int n = 0; n < expanded.numNodes(); ++n) {
        if (!expanded.nodeExists(n))
            continue;
        const std::string content = Text(expanded.node(n));
        EXPECT_NE(content.rfind("//", 0), 0u) << content;  // no result node is left standing
        if (content.find("//") != std::string::npos)
            markers.push_back(content);
    }
    std::string joined;
    for (std::string const& marker : markers)
        joined += marker + "|";
    EXPECT_NE(joined.find("//1"), std::string::npos) << joined;
    EXPECT_NE(joined.find("//2"), std::string::npos) << joined;
}
