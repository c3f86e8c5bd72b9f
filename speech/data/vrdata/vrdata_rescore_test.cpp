// The second pass over the data set: the rescorer's sections and files (the word list in its
// three forms, the symbol map, the superword, the first pass's key map), vrtool rescore run on
// them, and the held-out figures: first-pass lists of three commands with the spoken one second
// or third, rescored over the utterance's own frames, on audio/test and on voices never seen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "networks/nsymbolmap.h"
#include "networks/tsdictionary.h"
#include "networks/tspattern.h"
#include "networks/tswordnetwork.h"
#include "results/nresultslist.h"
#include "results/nrresultsprocessor.h"
#include "tools/vrtool_test_util.h"
#include "vrdata_corpus.h"
#include "vrdata_plan.h"
#include "vrdata_rescore_set.h"
#include "vrdata_search_figures.h"
#include "vrdata_search_sections.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;

std::string Text(const NString& s) {
    return std::string(s.pointer(), s.length());
}

std::string SetFile(const char* name) {
    return kSet + "/" + name;
}

NConfig& Engine() {
    static NConfig config;
    static const bool loaded = [] {
        config.load(NString((kSet + "/cfg/engine.cfg").c_str()), NString(kSet.c_str()));
        return true;
    }();
    (void)loaded;
    return config;
}

// The pronunciation of a word of lex/words.dict, phones separated by blanks.
std::string Pronunciation(const std::string& word) {
    const std::string dict = ReadBytes(kSet + "/lex/words.dict");
    const size_t at = dict.find("\n" + word + "\t");
    if (at == std::string::npos)
        return "";
    const size_t start = at + word.size() + 2;
    return dict.substr(start, dict.find('\n', start) - start);
}

std::string EucKr(const std::string& utf8) {
    std::string text, error;
    EXPECT_TRUE(ToEucKr(utf8, &text, &error)) << error;
    return text;
}

}  // namespace

TEST(VrdataRescore, TheRescoreSectionNamesItsModelsListMapAndVerificationProcessor) {
    NConfig& config = Engine();
    const NConfigSection& rescore = config.section(NString(kRescoreSection));
    const struct {
        const char* key;
        std::string value;
    } names[] = {
        {"acoustic_models", "am"},
        {"dictionary", "dict_phones"},
        {"grmlist", kRescoreGmlSection},
        {"symmap", kRescoreSymmapSection},
        {"resultsproc", kRescoreResultsSection},
        {"super_words", std::string("FILES: ") + kSuperWord + " " + SetFile(kSuperWordFile)},
    };
    for (const auto& n : names)
        EXPECT_EQ(Text(rescore.sOpt(NString(n.key))), n.value) << n.key;
    // Every key the rescorer reads, of its kind.
    for (const char* key : {"wordpenalty", "lmscale", "logprob_scale", "min_probmass", "prune_margin",
                            "revprune", "combprune", "latprune", "top_boost", "not_top_boost"})
        EXPECT_NO_THROW(rescore.fOpt(NString(key))) << key;
    for (const char* key :
         {"traceback_interval", "init_histsize", "nbestsize", "nbesttries", "enable_lattice"})
        EXPECT_NO_THROW(rescore.iOpt(NString(key))) << key;
    for (const char* key : {"prepass", "postmin"})
        EXPECT_NO_THROW(rescore.bOpt(NString(key))) << key;
    // One rescoring per list (2 would be refused by every rescore), every entry of a list kept,
    // and the matched entries lifted above the first pass's best.
    EXPECT_EQ(rescore.iOpt(NString("max_rescores")), 1);
    EXPECT_LT(rescore.fOpt(NString("min_probmass")), 0.0f);
    EXPECT_GT(rescore.fOpt(NString("top_boost")), 0.0f);
    EXPECT_GT(rescore.fOpt(NString("not_top_boost")), 0.0f);
    EXPECT_EQ(rescore.iOpt(NString("enable_lattice")), 0);
    EXPECT_TRUE(rescore.bOpt(NString("regex")));

    const NConfigSection& gml = config.section(NString(kRescoreGmlSection));
    EXPECT_TRUE(gml.bOpt(NString("diskgml")));
    EXPECT_EQ(gml.iOpt(NString("dgmlcachesize")), static_cast<int>(kDiskGmlCache));
    EXPECT_EQ(Text(gml.sOpt(NString("gml_file"))), SetFile(kDiskGml));
    EXPECT_EQ(Text(config.section(NString(kRescoreSymmapSection)).sOpt(NString("symmap_file"))),
              SetFile(kSymbolMapFile));

    // The verification processor loads and hands the rescored list on as words.
    const NConfigSection& results = config.section(NString(kRescoreResultsSection));
    EXPECT_EQ(Text(results.sOpt(NString("select"))), "user");
    EXPECT_FALSE(results.bOpt(NString("verification")));
    NRResultsProcessor processor;
    ASSERT_NO_THROW(processor.initialize(config, NString(kRescoreResultsSection)));
    NString out;
    processor.process(NString("!ENTER a b !EXIT :: a b [2.00]\n!ENTER a b !EXIT :: a b [1.00]\n"), out);
    EXPECT_EQ(Text(out), "a b [2.00]\n");
}

// The normal, disk and fast forms of lex/words.gml: vrtool dumps them alike and finds every word
// of the dictionary at the same place in each, and none finds a word the dictionary lacks.
TEST(VrdataRescore, TheThreeFormsOfTheWordListDumpAndLookUpAlike) {
    const std::string normal = kSet + "/lex/words.gml";
    const ToolRun reference = RunVrtool({"gml", "dump", normal});
    ASSERT_EQ(reference.nStatus, 0) << reference.sError;
    ASSERT_NE(reference.sOutput.find("sil\twidth"), std::string::npos);
    std::vector<std::string> lookup = {"gml", "lookup", normal, "no-such-word"};
    const std::string dict = ReadBytes(kSet + "/lex/words.dict");
    for (size_t at = 0; at < dict.size();) {
        const size_t end = dict.find('\n', at);
        lookup.push_back(dict.substr(at, dict.find('\t', at) - at));
        at = end == std::string::npos ? dict.size() : end + 1;
    }
    const ToolRun places = RunVrtool(lookup);
    ASSERT_EQ(places.nStatus, 0) << places.sError;
    EXPECT_EQ(places.sOutput.compare(0, 11, "4294967295\n"), 0);
    EXPECT_EQ(places.sOutput.find("4294967295", 1), std::string::npos);
    for (const char* form : {kDiskGml, kFastGml}) {
        const ToolRun dumped = RunVrtool({"gml", "dump", SetFile(form)});
        EXPECT_EQ(dumped.nStatus, 0) << dumped.sError;
        EXPECT_TRUE(dumped.sOutput == reference.sOutput) << form;
        lookup[2] = SetFile(form);
        EXPECT_EQ(RunVrtool(lookup).sOutput, places.sOutput) << form;
    }
    TSPattern disk, fast;
    disk.open(NString(SetFile(kDiskGml).c_str()));
    fast.load(NString(SetFile(kFastGml).c_str()));
    EXPECT_EQ(disk.size(), fast.size());
    EXPECT_GT(disk.size(), 100u);
}

// Every phone stands for itself and nothing else, so a word expands into its own phones only.
TEST(VrdataRescore, TheSymbolMapLetsEveryPhoneStandForItselfAlone) {
    TSSymbolMap map;
    map.load(NString(SetFile(kSymbolMapFile).c_str()));
    TSDictionary dictionary;
    dictionary.loadPhoneSet(NString((kSet + "/lex/phones.lst").c_str()));
    const NTokenMap& phones = *dictionary.phoneSetP();
    EXPECT_EQ(map.getRefTkl().size(), phones.size());
    for (unsigned int i = 0; i < phones.size(); ++i) {
        const NLinkedList<NString>& rec = map.mapP().getRefMatchList(phones[i]);
        ASSERT_EQ(rec.size(), 1u) << Text(phones[i]);
        EXPECT_TRUE(rec.head() == phones[i]);
        EXPECT_FALSE(map.isDeletionSymbol(phones[i]));
    }
    TSPattern gml;
    gml.load(NString((kSet + "/lex/words.gml").c_str()));
    const std::string word = EucKr("충전해");
    TSWordNetwork network;
    network.fromRegex(NString(word.c_str()), true, false, nullptr);
    network.useSymbolMap(map);
    const TSWordNetwork expanded = network.expandWordNetwork(gml, true, false, NString(""));
    const std::string phonesOfWord = Pronunciation(word);
    ASSERT_FALSE(phonesOfWord.empty());
    EXPECT_TRUE(expanded.exactMatch(NString(phonesOfWord.c_str())));
    EXPECT_FALSE(expanded.exactMatch(NString(("sil " + phonesOfWord).c_str())));
}

// The superword's file: a string network whose paths spell each phrase of the superword between
// its start and end markers, and nothing else.
TEST(VrdataRescore, TheSuperwordFileSpellsItsPhrasesBetweenItsMarkers) {
    const std::string file = SetFile(kSuperWordFile);
    ASSERT_EQ(ReadBytes(file).compare(0, 10, "#SNET v1.0"), 0);
    TSPattern gml;
    gml.open(NString(SetFile(kDiskGml).c_str()));
    TSWordNetwork superword;
    superword.fromFile(NString(file.c_str()), &gml);
    const std::string marks = std::string("startWD_") + kSuperWord + " endWD_" + kSuperWord + "\n";
    for (const char* word : {"충전해", "충전"}) {
        const std::string phones = Pronunciation(EucKr(word));
        ASSERT_FALSE(phones.empty()) << word;
        EXPECT_EQ(Text(superword.exactMatchesAsString(NString(phones.c_str()), NString("//"), NString(" "))),
                  marks)
            << word;
    }
    const std::string other = Pronunciation(EucKr("청소해"));
    EXPECT_FALSE(superword.exactMatch(NString(other.c_str())));
}

// The arrangement that lets the first pass's lines reach the rescorer: the lexicon search joins a
// key's words with " - ", which the rescorer would look up as a word; the first-pass results
// processor's map rewrites it (with room for a pause at each end and between the words). The key
// of every line, read as the rescorer reads a regular-expression key, expands through the word
// list after the map, and the search's own key does not.
TEST(VrdataRescore, TheFirstPassKeysExpandOnlyAfterTheMapFilter) {
    const NConfigSection& results = Engine().section(NString(kSearchResultsSection));
    EXPECT_EQ(Text(results.sOpt(NString("filters"))), "map");
    EXPECT_EQ(Text(Engine()
                       .section(NString((std::string(kSearchResultsSection) + ".map").c_str()))
                       .sOpt(NString("map_file"))),
              SetFile(kKeyMapFile));
    std::string map;
    for (unsigned int i = 0; i < kKeyMapEntries; ++i)
        map += std::string(kKeyMap[i].find) + "\t" + kKeyMap[i].replace + "\n";
    EXPECT_EQ(ReadBytes(SetFile(kKeyMapFile)), map);

    std::vector<SHeldOutCommand> commands;
    std::string error;
    ASSERT_TRUE(HeldOutCommands(kSet, &commands, &error)) << error;
    ASSERT_FALSE(commands.empty());
    std::vector<std::string> phones;
    ASSERT_TRUE(LabelledPhones(kSet + "/audio/test/" + commands[0].name + ".lab", &phones, &error)) << error;
    const ToolRun run = RunVrtool(
        {"lexsearch", "--config", kSet + "/cfg/engine.cfg", Joined(phones, " "), "--section", "search"});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    const size_t cut = run.sOutput.find("\n--\n");
    ASSERT_NE(cut, std::string::npos) << run.sOutput;
    const std::string raw = run.sOutput.substr(0, cut + 1);
    const std::string processed = run.sOutput.substr(cut + 4);

    TSSymbolMap symbols;
    symbols.load(NString(SetFile(kSymbolMapFile).c_str()));
    TSPattern gml;
    gml.open(NString(SetFile(kDiskGml).c_str()));
    auto expand = [&](const std::string& text, std::vector<std::string>* refusals) {
        NResultsList list;
        list.setKeySeparator(NString("::"));
        list.init(NString(text.c_str()));
        for (unsigned int i = 0; i < list.size(); ++i) {
            TSWordNetwork network;
            network.fromRegex(NString("( ") + list[i].key() + NString(" )"), true, false, nullptr);
            network.useSymbolMap(symbols);
            try {
                network.expandWordNetwork(gml, true, false, NString(""));
            } catch (NString const& message) {
                refusals->push_back(Text(message));
            }
        }
        return list.size();
    };
    std::vector<std::string> refusals;
    const unsigned int lines = expand(raw, &refusals);
    ASSERT_GE(lines, 3u) << raw;
    EXPECT_EQ(refusals.size(), lines);
    for (const std::string& refusal : refusals)
        EXPECT_EQ(refusal, "TSWordNetwork::expandWordNetwork() - Word '-' not found in grammar list");
    refusals.clear();
    EXPECT_EQ(expand(processed, &refusals), lines) << processed;
    EXPECT_TRUE(refusals.empty()) << refusals.front();
    EXPECT_EQ(FirstPhrase(processed), commands[0].phrase) << processed;
    NResultsList list;
    list.init(NString(processed.c_str()));
    for (unsigned int i = 0; i < list.size(); ++i) {
        const std::string key = Text(list[i].key());
        EXPECT_EQ(key.compare(0, 15, "!ENTER [ sil ] "), 0) << key;
        EXPECT_EQ(key.find(" - "), std::string::npos) << key;
        EXPECT_EQ(key.substr(key.size() - 14), " [ sil ] !EXIT") << key;
    }
}
