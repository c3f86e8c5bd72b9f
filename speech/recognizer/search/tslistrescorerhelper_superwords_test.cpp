// The rescorer's superwords on a real grammar list (one lattice per dictionary word, over the
// phones a, b and sil): compiling them with and without markers, refusing a second definition,
// reading them back from their string-network file, and putting the recognised words back into
// the result lines in every mode, through the markers a decode reports.
#include "search/tslistrescorerhelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/nsymbolmap.h"
#include "networks/tspattern.h"
#include "networks/tsrecognitionnetwork_test_util.h"
#include "search/dictionary.h"
#include "search/symbolmap.h"
#include "search/tslistrescorerhelper_test_util.h"

namespace {

// Distinct phone strings: call john = a b a, call mary smith = a b b a a a, home john = b b a.
// The list holds the superword NAMES as well, as the lexicon's dictionary enters it: the normal
// mode's rescoring network spells a key's superword through it.
const char kWords[] = "call=a b;home=b b;john=a;mary=b a;smith=a a;sil=sil;NAMES=a|b a a a";
// Each word gives its own result back, so the words recognised inside come back between markers.
const char kNames[] = "NAMES ( john //john | mary //mary smith //smith )";
// The same superword as a bare expression: the lattices carry no words, so nothing comes back.
const char kBareNames[] = "NAMES ( john | mary smith )";

// The grammar list of kWords as the data set makes it: a lattice per dictionary word.
struct Lists : RescoringGrammar {
    Lists() : RescoringGrammar("superwords", "a b sil", kWords) {}
};

// The same words as the lexicon search's dictionary saves them: read from a ".dic" file, NAMES
// entered as its superword.
struct LexiconLists {
    ScratchFile listFile{"superwords_lexicon.gml"};
    ScratchFile mapFile{"superwords_lexicon.map"};
    TSPattern gml;
    TSSymbolMap map;

    LexiconLists() {
        SymbolMap phones;
        IDX_TYPE index = 0;
        for (char const* phone : {"a", "b", "sil", "-"})
            phones.InsertSym(phone, index++);
        Dictionary dictionary;
        EXPECT_TRUE(dictionary.init(&phones, "KR", nullptr));
        ScratchFile words("superwords.dic");
        WriteBytes(words.path, "call a b\nhome b b\njohn a\nmary b a\nsmith a a\nsil sil\n");
        EXPECT_TRUE(dictionary.read(words.path.c_str()));
        EXPECT_NE(dictionary.addSW("NAMES", "( john | mary smith )"), nullptr);
        EXPECT_TRUE(dictionary.saveGML(listFile.path.c_str()));
        gml.load(listFile.name());
        WriteBytes(mapFile.path, "a\ta\nb\tb\nsil\tsil\n");
        map.load(mapFile.name());
    }
};

std::string Matches(TSWordNetwork const& network, char const* symbols) {
    return Text(network.exactMatchesAsString(NString(symbols), NString("//"), NString(" ")));
}

// Every live node content of the network that holds `text`.
bool AnyNodeHolds(TSWordNetwork const& network, char const* text) {
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        if (network.nodeExists(n) && network.node(n).contains(NString(text)) != 0xFFFFFFFFu)
            return true;
    return false;
}

std::set<std::string> Contents(TSWordNetwork const& network, NLinkedList<unsigned int> const& nodes) {
    std::set<std::string> contents;
    for (auto* p = nodes.firstElement(); p != nullptr; p = p->m_pNext)
        contents.insert(Text(network.node(p->m_tValue)));
    return contents;
}

// Every path of a network whose nodes hold a symbol and, after "//", the results a decode reports
// with it: the symbols spelt, mapped to the results in path order.
std::map<std::string, std::string> SpeltResults(TSWordNetwork const& network) {
    std::vector<std::vector<unsigned int> > next(network.numNodes());
    for (unsigned int a = 0; a < network.numArcs(); ++a)
        if (network.arcExists(a))
            next[network.arcfrom(a)].push_back(network.arcto(a));
    std::map<std::string, std::string> paths;
    struct Walk {
        unsigned int node;
        std::string symbols, results;
    };
    std::vector<Walk> open;
    const NLinkedList<unsigned int> starts = network.startNodes();
    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext)
        open.push_back({p->m_tValue, "", ""});
    while (!open.empty()) {
        Walk walk = open.back();
        open.pop_back();
        const std::string content = Text(network.node(walk.node));
        const size_t cut = content.find("//");
        auto add = [](std::string& to, std::string const& text) {
            if (!text.empty())
                to += (to.empty() ? "" : " ") + text;
        };
        add(walk.symbols, content.substr(0, cut));
        if (cut != std::string::npos)
            add(walk.results, content.substr(cut + 2));
        if (next[walk.node].empty())
            paths[walk.symbols] = walk.results;
        for (unsigned int to : next[walk.node])
            open.push_back({to, walk.symbols, walk.results});
    }
    return paths;
}

}  // namespace

TEST(SuperwordDefinitionTest, MarkersEncloseEveryPathOfACompiledSuperword) {
    Lists lists;
    TSListRescorerHelper helper;
    lists.attach(helper);
    helper.precompileSuperWords(NString(kNames) + NString("\nBARE ( john | mary smith )\n"), false, false);

    TSWordNetwork const& names = helper.superWordNetwork(NString("NAMES"));
    EXPECT_EQ(Contents(names, names.startNodes()), std::set<std::string>{"//startWD_NAMES"});
    EXPECT_EQ(Contents(names, names.endNodes()), std::set<std::string>{"//endWD_NAMES"});
    EXPECT_EQ(Matches(names, "a"), "startWD_NAMES john endWD_NAMES\n");
    EXPECT_EQ(Matches(names, "b a a a"), "startWD_NAMES mary smith endWD_NAMES\n");
    EXPECT_EQ(Matches(names, "b a"), "");  // mary alone is no path
    // Without results of its own a superword's paths carry the two markers only.
    EXPECT_EQ(Matches(helper.superWordNetwork(NString("BARE")), "b a a a"), "startWD_BARE endWD_BARE\n");
}

TEST(SuperwordDefinitionTest, OnlyAnEmbeddedHelperWithoutUserResultsCompilesWithoutMarkersWhenAsked) {
    Lists lists;
    struct Case {
        bool embedded, user, raw, markersFlag, marked;
    };
    for (Case const& c : {Case{false, false, false, false, true}, Case{false, false, false, true, true},
                          Case{true, false, true, false, false}, Case{true, false, true, true, true},
                          Case{true, true, false, false, true}, Case{true, true, true, false, true}}) {
        TSListRescorerHelper helper;
        lists.attach(helper);
        if (c.embedded) {
            helper.setEmbedResults(true);
            helper.setResultsMode(c.user, c.raw);
        }
        helper.precompileSuperWords(NString(kBareNames), c.markersFlag, false);
        TSWordNetwork const& names = helper.superWordNetwork(NString("NAMES"));
        const std::string label =
            std::to_string(c.embedded) + std::to_string(c.user) + std::to_string(c.markersFlag);
        // An embedded helper folds the results into the nodes, where bare markers share one.
        EXPECT_EQ(AnyNodeHolds(names, "startWD_NAMES"), c.marked) << label;
        EXPECT_EQ(AnyNodeHolds(names, "endWD_NAMES"), c.marked) << label;
    }
}

TEST(SuperwordDefinitionTest, WeightsAreReadOnlyWhenAskedAndTakeTheListsScale) {
    Lists lists;
    TSListRescorerHelper helper;
    lists.attach(helper);
    helper.precompileSuperWords(NString("W ( 0 john | -2 home )"), true, true);
    TSWordNetwork const& weighted = helper.superWordNetwork(NString("W"));
    float lowest = 0.0f;
    for (unsigned int a = 0; a < weighted.numArcs(); ++a)
        if (weighted.arcExists(a))
            lowest = std::min(lowest, weighted.arc(a));
    EXPECT_NEAR(lowest, -2.0f, 0.05f);
    EXPECT_EQ(Matches(weighted, "b b"), "startWD_W endWD_W\n");
    // Unweighted, the numbers are words the list does not hold.
    EXPECT_EQ(
        ThrownText([&] { helper.precompileSuperWords(NString("V ( 0 john | -2 home )"), true, false); }),
        "TSWordNetwork::expandWordNetwork() - Word '0' not found in grammar list");
}

TEST(SuperwordDefinitionTest, ASecondDefinitionIsRefusedAndEarlierLinesStay) {
    Lists lists;
    TSListRescorerHelper helper;
    lists.attach(helper);
    EXPECT_EQ(
        ThrownText([&] { helper.precompileSuperWords(NString("A john\n\nA home\nB home"), true, false); }),
        "TSListRescorerHelper::precompileSuperWords() - redefined superword \"A\"");
    EXPECT_EQ(Matches(helper.superWordNetwork(NString("A")), "a"), "startWD_A endWD_A\n");
    EXPECT_EQ(ThrownText([&] { helper.superWordNetwork(NString("B")); }),
              "TSListRescorerHelper::superWordNetwork() - no such superword B");

    // A later call adds to the table and refuses the names it holds, from either source.
    EXPECT_EQ(ThrownText([&] { helper.precompileSuperWords(NString("B home\nA call"), true, false); }),
              "TSListRescorerHelper::precompileSuperWords() - redefined superword \"A\"");
    EXPECT_EQ(Matches(helper.superWordNetwork(NString("B")), "b b"), "startWD_B endWD_B\n");
    EXPECT_EQ(ThrownText([&] { helper.loadPrecompiledSuperWords(NString("B anything.snet")); }),
              "TSListRescorerHelper::loadPrecompiledSuperWords() - redefined superword \"B\"");
    EXPECT_EQ(Matches(helper.superWordNetwork(NString("A")), "a"), "startWD_A endWD_A\n");
}

TEST(SuperwordDefinitionTest, RefusalsOfTheDefinitions) {
    Lists lists;
    TSListRescorerHelper bare;
    EXPECT_EQ(ThrownText([&] { bare.precompileSuperWords(NString(kNames), true, false); }),
              "TSListRescorerHelper::precompileSuperWords() - gml not set");
    EXPECT_EQ(ThrownText([&] { bare.loadPrecompiledSuperWords(NString("NAMES x.snet")); }),
              "TSListRescorerHelper::loadPrecompiledSuperWords() - gml not set");

    TSListRescorerHelper helper;
    lists.attach(helper);
    EXPECT_EQ(ThrownText([&] { helper.precompileSuperWords(NString("A john\n \t\nB home"), true, false); }),
              "NLinkedList::head() - cannot access head of empty list");
    EXPECT_EQ(ThrownText([&] { helper.precompileSuperWords(NString("C ( john"), true, false); }),
              "TSWordNetwork::fromRegex() - Failure to parse regex '//startWD_C ( john //endWD_C'");
    EXPECT_EQ(ThrownText([&] { helper.precompileSuperWords(NString("D john paul"), true, false); }),
              "TSWordNetwork::expandWordNetwork() - Word 'paul' not found in grammar list");
    // Only the line before the blank one made it; the failed lines left nothing behind.
    EXPECT_EQ(ThrownText([&] { helper.superWordNetwork(NString("A")); }), "<nothing thrown>");
    for (char const* name : {"B", "C", "D"})
        EXPECT_EQ(ThrownText([&] { helper.superWordNetwork(NString(name)); }),
                  std::string("TSListRescorerHelper::superWordNetwork() - no such superword ") + name);
}

TEST(SuperwordFileTest, ACompiledSuperwordIsReadBackFromItsStringNetworkFile) {
    Lists lists;
    TSListRescorerHelper compiler;
    lists.attach(compiler);
    compiler.precompileSuperWords(NString(kNames), false, false);
    ScratchFile file("compiled names.snet");
    compiler.superWordNetwork(NString("NAMES")).writeBinary(file.name(), 1.0f);
    EXPECT_EQ(ReadBytes(file.path).substr(0, 10), "#SNET v1.0");

    // The path is the rest of the line joined by single blanks, so a blank in it survives.
    const std::string path = file.path;
    const std::string spread = path.substr(0, path.rfind(' ')) + "   " + path.substr(path.rfind(' ') + 1);
    TSListRescorerHelper helper;
    lists.attach(helper);
    helper.loadPrecompiledSuperWords(NString(("\nNAMES\t" + spread + "\n").c_str()));
    TSWordNetwork const& read = helper.superWordNetwork(NString("NAMES"));
    for (char const* symbols : {"a", "b a a a", "b a", "a a"})
        EXPECT_EQ(Matches(read, symbols), Matches(compiler.superWordNetwork(NString("NAMES")), symbols))
            << symbols;
    EXPECT_EQ(Matches(read, "b a a a"), "startWD_NAMES mary smith endWD_NAMES\n");
    // The decode uses the read network like a compiled one.
    EXPECT_EQ(Text(helper.decodeSuperWords(NString("a b a"), NString("call NAMES [1.0]\n"), true)),
              "call john [1.0]\n");

    // A file in another scale than the list's is refused.
    NStringNetwork other(read.netP());
    other.setScale(1.0f);
    ScratchFile unscaled("unscaled.snet");
    other.writeBinary(unscaled.name(), 1.0f);
    EXPECT_EQ(ThrownText([&] { helper.loadPrecompiledSuperWords(NString("OTHER ") + unscaled.name()); }),
              "TSWordNetwork::fromFile() - scale in " + unscaled.path + " mismatches gml");
    EXPECT_EQ(ThrownText([&] { helper.superWordNetwork(NString("OTHER")); }),
              "TSListRescorerHelper::superWordNetwork() - no such superword OTHER");
}

TEST(SuperwordMarkerTest, TheMarkedWordsReplaceTheirStandIn) {
    TSListRescorerHelper helper;
    struct Case {
        char const* results;
        char const* expected;
    };
    for (Case const& c : {
             Case{"call _SUB_NAMES startWD_NAMES mary smith endWD_NAMES [3.0]", "call mary smith [3.0]\n"},
             // Two superwords and a line without any; the lines keep their order.
             Case{"startWD_A x endWD_A startWD_B  y z  endWD_B _SUB_B to _SUB_A [1]\n\nplain line [2]\n",
                  "y z to x [1]\nplain line [2]\n"},
             // Nothing between the markers: the stand-in goes, its blanks stay.
             Case{"call _SUB_N startWD_N endWD_N [1.0]\n", "call  [1.0]\n"},
             // An end marker that closes the line takes the rest of it.
             Case{"_SUB_N startWD_N a endWD_N", "a \n"},
             Case{"", ""},
         })
        EXPECT_EQ(Text(helper.substituteMarkers(NString(c.results))), c.expected) << c.results;

    // A start marker without its end marker cannot be cut out.
    for (char const* broken : {"call startWD_N mary [1.0]", "call startWD_N", "endWD_N startWD_N [1]"})
        EXPECT_NE(ThrownText([&] { helper.substituteMarkers(NString(broken)); }), "<nothing thrown>")
            << broken;
}

TEST(SuperwordDecodeTest, TheFirstParseNamesTheWordsInEveryLine) {
    Lists lists;
    TSListRescorerHelper helper;
    lists.attach(helper);
    helper.precompileSuperWords(NString(kNames) + NString("\nBARE ( john | mary smith )"), true, false);
    const NString list("call NAMES :: call NAMES [3.0]\nhome NAMES :: home NAMES [2.0]\n");
    struct Case {
        char const* words;
        bool regex;
        char const* expected;
    };
    for (Case const& c : {
             Case{"a b b a a a", true,
                  "call mary smith :: call mary smith [3.0]\nhome mary smith :: home mary smith [2.0]\n"},
             Case{"a b a", true, "call john :: call john [3.0]\nhome john :: home john [2.0]\n"},
             Case{"a b a", false, "call john :: call john [3.0]\nhome john :: home john [2.0]\n"},
             // Only the first line's key is matched: home john is no path of it.
             Case{"b b a", true, "call NAMES :: call NAMES [3.0]\nhome NAMES :: home NAMES [2.0]\n"},
             Case{"a b", true, "call NAMES :: call NAMES [3.0]\nhome NAMES :: home NAMES [2.0]\n"},
         })
        EXPECT_EQ(Text(helper.decodeSuperWords(NString(c.words), list, c.regex)), c.expected) << c.words;

    // With the operators of a phrase key and the regex flag cleared, the key's words are matched.
    EXPECT_EQ(Text(helper.decodeSuperWords(NString("a b b a a a"),
                                           NString("!ENTER call NAMES !EXIT :: call NAMES [3.0]\n"), false)),
              "!ENTER call mary smith !EXIT :: call mary smith [3.0]\n");
    // A superword without results of its own has an empty content: its name is removed.
    EXPECT_EQ(Text(helper.decodeSuperWords(NString("a b b a a a"),
                                           NString("call BARE :: call BARE [3.0]\nhome BARE [1.0]\n"), true)),
              "call :: call [3.0]\nhome [1.0]\n");
    // No lines: nothing to decode, not even the grammar list is needed.
    TSListRescorerHelper unset;
    EXPECT_EQ(Text(unset.decodeSuperWords(NString("a"), NString("\n\n"), true)), "\n\n");
}

TEST(SuperwordDecodeTest, TheNormalRescoringFlowGivesTheSpokenWordsBackInEveryLine) {
    const NString list(
        "!ENTER call NAMES !EXIT :: call NAMES [-1.0]\n!ENTER home NAMES !EXIT :: home NAMES [-2.0]\n");
    const Lists words;
    const LexiconLists lexiconLists;
    for (bool lexicon : {false, true}) {
        TSListRescorerHelper helper;
        helper.setGml(lexicon ? lexiconLists.gml : words.gml);
        helper.setSymbolMap(lexicon ? lexiconLists.map : words.map);
        helper.precompileSuperWords(NString(kNames), true, false);
        for (bool regex : {false, true}) {
            helper.reset();
            helper.buildNetworks(list, 1.0f, -1.0f, regex, 2147483647u);
            const std::string label = std::to_string(lexicon) + std::to_string(regex);
            const NString spoken("b b b a a a");
            EXPECT_TRUE(helper.rescoreNet().exactMatch(spoken)) << label;
            const NString refined = helper.refineList(spoken, 10.0f, 5.0f);
            EXPECT_EQ(Text(refined),
                      "!ENTER home NAMES !EXIT :: home NAMES [4.000]\n"
                      "!ENTER call NAMES !EXIT :: call NAMES [-1.0]\n")
                << label;
            EXPECT_EQ(Text(helper.insertSuperWords(spoken, refined, regex)),
                      "!ENTER home mary smith !EXIT :: home mary smith [4.000]\n"
                      "!ENTER call mary smith !EXIT :: call mary smith [-1.0]\n")
                << label;
        }
    }
}

TEST(SuperwordDecodeTest, RefusalsOfTheDecode) {
    Lists lists;
    const NString list("call NAMES :: call NAMES [3.0]\n");
    TSListRescorerHelper helper;
    EXPECT_EQ(ThrownText([&] { helper.decodeSuperWords(NString("a b a"), list, true); }),
              "TSListRescorerHelper::decodeSuperWords() - gml not set");
    helper.setGml(lists.gml);
    EXPECT_EQ(ThrownText([&] { helper.decodeSuperWords(NString("a b a"), list, true); }),
              "TSListRescorerHelper::decodeSuperWords() - symbol map not set");
    helper.setSymbolMap(lists.map);

    // A kept network whose end marker names another superword cannot be parsed.
    ScratchFile file("crossed.snet");
    TSWordNetwork crossed;
    crossed.fromRegex(NString("//startWD_NAMES john //endWD_OTHER"), true, false, nullptr);
    crossed.useSymbolMap(lists.map);
    crossed.expandWordNetwork(lists.gml, true, false, NString("//")).writeBinary(file.name(), 1.0f);
    helper.loadPrecompiledSuperWords(NString("NAMES ") + file.name());
    EXPECT_EQ(ThrownText([&] { helper.decodeSuperWords(NString("a b a"), list, true); }),
              "TSListRescorerHelper::decodeSuperWords() - problem reading parse");
    // A key word that the list lacks is refused by the expansion.
    EXPECT_EQ(ThrownText([&] { helper.decodeSuperWords(NString("a"), NString("go NAMES [1.0]\n"), true); }),
              "TSWordNetwork::expandWordNetwork() - Word 'go' not found in grammar list");
}

TEST(SuperwordInsertTest, EachModePutsTheSuperwordsBackItsOwnWay) {
    Lists lists;
    const NString marked("call _SUB_NAMES startWD_NAMES john endWD_NAMES [1.0]\n");
    const std::string substituted = "call john [1.0]\n";
    struct Case {
        bool user, raw, regex;
        std::string expected;
    };
    for (Case const& c : {Case{true, false, false, substituted}, Case{false, true, true, substituted},
                          Case{false, true, false, Text(marked)}, Case{true, true, false, substituted}}) {
        TSListRescorerHelper helper;
        lists.attach(helper);
        helper.setEmbedResults(true);
        helper.setResultsMode(c.user, c.raw);
        helper.precompileSuperWords(NString(kNames), c.regex, false);
        EXPECT_EQ(Text(helper.insertSuperWords(NString("a b a"), marked, c.regex)), c.expected)
            << c.user << c.raw << c.regex;
    }

    // The normal mode decodes the first line's parse, then cuts out any markers left.
    TSListRescorerHelper normal;
    lists.attach(normal);
    normal.precompileSuperWords(NString(kNames), false, false);
    EXPECT_EQ(Text(normal.insertSuperWords(
                  NString("a b b a a a"),
                  NString("call NAMES :: call NAMES [3.0]\nx _SUB_A startWD_A y endWD_A [1]\n"), true)),
              "call mary smith :: call mary smith [3.0]\nx y [1]\n");
}

TEST(SuperwordEmbeddedTest, TheRescoringDecodeReportsTheWordsSpokenInsideASuperword) {
    Lists lists;
    // The phone dictionary: the rescoring network's nodes are recognised symbols.
    BuilderInputs inputs("superwords_embedded", false, "a\ta\nb\tb\nsil\tsil\n");
    const NString list("!ENTER call NAMES !EXIT :: call NAMES [-1.0]\nhome NAMES :: home NAMES [-2.0]\n");
    struct Case {
        bool user, raw, regex;
        char const* spoken;
        char const* expected;
    };
    for (Case const& c : {
             Case{true, false, true, "a b b a a a", "call mary smith [-1.0]\n"},
             Case{true, false, true, "b b a", "home john [-1.0]\n"},
             Case{false, true, true, "a b a", "!ENTER call john !EXIT [-1.0]\n"},
             Case{true, true, true, "a b b a a a",
                  "!ENTER call mary smith !EXIT :: call mary smith [-1.0]\n"},
             // Raw results without markers: the superword's own results stand in the key as spoken.
             Case{false, true, false, "b b b a a a", "home mary smith [-1.0]\n"},
             // With the regex flag cleared the superword still fills its slot in the entry.
             Case{true, false, false, "a b b a a a", "call mary smith [-1.0]\n"},
             Case{true, true, false, "b b a", "home john :: home john [-1.0]\n"},
             Case{true, true, false, "a b a", "!ENTER call john !EXIT :: call john [-1.0]\n"},
         }) {
        TSListRescorerHelper helper;
        lists.attach(helper);
        helper.setEmbedResults(true);
        helper.setResultsMode(c.user, c.raw);
        helper.precompileSuperWords(NString(kNames), c.regex, false);
        helper.buildNetworks(list, 1.0f, -1.0f, c.regex, 2147483647u);
        const std::string label = std::string(c.spoken) + " " + std::to_string(c.user) +
                                  std::to_string(c.raw) + std::to_string(c.regex);

        // What the decode of each path reports is what the recognition network is built to report.
        const std::map<std::string, std::string> paths = SpeltResults(helper.rescoreNet());
        std::set<std::string> reported;
        for (auto const& path : paths)
            reported.insert(path.second);
        auto network = inputs.builder();
        network->setWordGrammar(helper.rescoreNet(), NString("//"), false);
        const std::vector<std::string> sentences =
            AcceptedWordSequences(*network->stateNetworkP(), network->dictionaryP()->dictP(), 50);
        EXPECT_EQ(std::set<std::string>(sentences.begin(), sentences.end()), reported) << label;
        EXPECT_EQ(paths.size(), 4u) << label;

        ASSERT_EQ(paths.count(c.spoken), 1u) << label;
        const std::string decoded = paths.at(c.spoken) + " [-1.0]\n";
        EXPECT_EQ(Text(helper.insertSuperWords(NString(c.spoken), NString(decoded.c_str()), c.regex)),
                  c.expected)
            << label << ": " << decoded;
    }
}
