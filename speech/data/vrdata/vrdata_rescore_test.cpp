// The second pass over the data set: the rescorer's sections and files (the word list in its
// three forms, the symbol map, the superword, the first pass's key map), vrtool rescore run on
// them, and the held-out figures: first-pass lists of three commands with the spoken one second
// or third, rescored over the utterance's own frames, on audio/test and on voices never seen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "base/nstring_std.h"
#include "base/ntokenmap.h"
#include "networks/ndiskgrammararray.h"
#include "networks/nsymbolmap.h"
#include "networks/tspattern.h"
#include "networks/tswordnetwork.h"
#include "results/nresultslist.h"
#include "results/nrresultsprocessor.h"
#include "search/tslistrescorerhelper.h"
#include "tools/vrtool_test_util.h"
#include "vrdata_corpus.h"
#include "vrdata_phone_loop.h"
#include "vrdata_plan.h"
#include "vrdata_rescore_lists.h"
#include "vrdata_rescore_set.h"
#include "vrdata_search_figures.h"
#include "vrdata_search_sections.h"
#include "vrdata_unseen_test_util.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;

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
        EXPECT_EQ(ToStdString(rescore.sOpt(NString(n.key))), n.value) << n.key;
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
    EXPECT_EQ(ToStdString(gml.sOpt(NString("gml_file"))), SetFile(kDiskGml));
    EXPECT_EQ(ToStdString(config.section(NString(kRescoreSymmapSection)).sOpt(NString("symmap_file"))),
              SetFile(kSymbolMapFile));

    // The verification processor hands the verified lines on whole, once each, the margin in
    // hundredths as their score, and ends the list before the first below its minimum.
    const NConfigSection& results = config.section(NString(kRescoreResultsSection));
    EXPECT_EQ(ToStdString(results.sOpt(NString("select"))), "full");
    EXPECT_TRUE(results.bOpt(NString("verification")));
    EXPECT_TRUE(results.bOpt(NString("confidences")));
    EXPECT_FLOAT_EQ(results.fOpt(NString("min_confidence")), -0.22f);
    NRResultsProcessor processor;
    ASSERT_NO_THROW(processor.initialize(config, NString(kRescoreResultsSection)));
    NString out;
    processor.setVerificationFactor(-100.0f, 50.0f);
    processor.process(NString("!ENTER a b !EXIT :: a b [-25.00]\n!ENTER a b !EXIT :: a b [-25.00]\n"
                              "!ENTER c !EXIT :: c [-112.00]\n!ENTER d !EXIT :: d [-25.00]\n"),
                      out);
    EXPECT_EQ(ToStdString(out), "!ENTER a b !EXIT :: a b [150]\n");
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
    NTokenMap phones;
    phones.read(NString((kSet + "/lex/phones.lst").c_str()));
    EXPECT_EQ(map.getRefTkl().size(), phones.size());
    for (unsigned int i = 0; i < phones.size(); ++i) {
        const NLinkedList<NString>& rec = map.mapP().getRefMatchList(phones[i]);
        ASSERT_EQ(rec.size(), 1u) << ToStdString(phones[i]);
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
        EXPECT_EQ(
            ToStdString(superword.exactMatchesAsString(NString(phones.c_str()), NString("//"), NString(" "))),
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
    EXPECT_EQ(ToStdString(results.sOpt(NString("filters"))), "map");
    EXPECT_EQ(ToStdString(Engine()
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

    // Both lists as the rescorer builds its networks from them: every entry kept, keys read as
    // regular expressions.
    TSSymbolMap symbols;
    symbols.load(NString(SetFile(kSymbolMapFile).c_str()));
    TSPattern gml;
    gml.setCacheSize(kDiskGmlCache);
    gml.open(NString(SetFile(kDiskGml).c_str()));
    TSListRescorerHelper helper;
    helper.setGml(gml);
    helper.setSymbolMap(symbols);
    try {
        helper.buildNetworks(NString(raw.c_str()), 1.0f, -1.0f, true, 2147483647u);
        ADD_FAILURE() << "the search's own keys expanded: " << raw;
    } catch (NString const& message) {
        EXPECT_EQ(ToStdString(message),
                  "TSWordNetwork::expandWordNetwork() - Word '-' not found in grammar list");
    }
    helper.reset();
    ASSERT_NO_THROW(helper.buildNetworks(NString(processed.c_str()), 1.0f, -1.0f, true, 2147483647u))
        << processed;
    NResultsList list;
    list.init(NString(processed.c_str()));
    ASSERT_GE(list.size(), 1u) << processed;
    EXPECT_EQ(helper.numRescored(), list.size());
    // The network takes the utterance's reference phones, pauses and all.
    EXPECT_TRUE(helper.rescoreNet().exactMatch(NString(Joined(phones, " ").c_str()))) << Joined(phones, " ");
    // Through the section's cache a second rescoring of the list reads no lattice again.
    const unsigned int reads = gml.diskList().recordReads();
    EXPECT_GT(reads, 0u);
    helper.reset();
    helper.buildNetworks(NString(processed.c_str()), 1.0f, -1.0f, true, 2147483647u);
    EXPECT_EQ(gml.diskList().recordReads(), reads);
    EXPECT_EQ(FirstPhrase(processed), commands[0].phrase) << processed;
    for (unsigned int i = 0; i < list.size(); ++i) {
        const std::string key = ToStdString(list[i].key());
        EXPECT_EQ(key.compare(0, 15, "!ENTER [ sil ] "), 0) << key;
        EXPECT_EQ(key.find(" - "), std::string::npos) << key;
        EXPECT_EQ(key.substr(key.size() - 14), " [ sil ] !EXIT") << key;
    }
}

namespace {

// What vrtool rescore prints for one pair: the rescored list and its verification text.
struct SRescored {
    std::string list, verified;
};

// One vrtool rescore run over (list text, audio file) pairs, the lists written under `tag`.
ToolRun Rescore(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& tag,
                std::vector<SRescored>* blocks) {
    std::vector<std::string> arguments = {"rescore", "--config", kSet + "/cfg/engine.cfg"};
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string path = ScratchPath(tag + "_" + std::to_string(i) + ".txt");
        WriteBytes(path, pairs[i].first);
        arguments.push_back(path);
        arguments.push_back(pairs[i].second);
    }
    const ToolRun run = RunVrtool(arguments);
    const std::string& out = run.sOutput;
    for (size_t at = 0; at < out.size();) {
        const size_t cut = out.compare(at, 3, "--\n") == 0 ? at : out.find("\n--\n", at);
        if (cut == std::string::npos)
            break;
        const size_t text = cut == at ? at + 3 : cut + 4;
        const size_t end = out.find("\n\n", text);
        if (end == std::string::npos)
            break;
        blocks->push_back({out.substr(at, cut == at ? 0 : cut + 1 - at), out.substr(text, end + 1 - text)});
        at = end + 2;
    }
    return run;
}

// The share of utterances whose spoken command the rescoring of its three-command list (the
// spoken one second and third in turn) brings back first; the files decoded in one run, as
// one room's utterances follow each other.
SShare RescoredFirst(const std::vector<std::string>& files, const std::vector<std::string>& spoken,
                     const std::string& tag) {
    SShare share;
    std::vector<SRecognisedPhones> recognised;
    std::string error;
    CRescoreLists lists;
    EXPECT_TRUE(DecodePhoneLoopFiles(kSet, files, &recognised, &error) && lists.init(kSet, &error)) << error;
    if (recognised.size() != files.size())
        return share;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string list;
        EXPECT_TRUE(lists.threeCommands(recognised[i].phones, spoken[i], 1 + i % 2, &list, &error)) << error;
        pairs.push_back({list, files[i]});
    }
    std::vector<SRescored> blocks;
    const ToolRun run = Rescore(pairs, tag, &blocks);
    EXPECT_EQ(run.nStatus, 0) << run.sError;
    EXPECT_EQ(blocks.size(), files.size()) << run.sOutput;
    for (size_t i = 0; i < blocks.size() && i < spoken.size(); ++i)
        share.add(FirstPhrase(blocks[i].list) == spoken[i]);
    return share;
}

std::vector<SHeldOutCommand> HeldOut(const std::string& noise) {
    std::vector<SHeldOutCommand> commands, chosen;
    std::string error;
    EXPECT_TRUE(HeldOutCommands(kSet, &commands, &error)) << error;
    for (const SHeldOutCommand& command : commands)
        if (NoiseName(command) == noise)
            chosen.push_back(command);
    return chosen;
}

SShare HeldOutShare(const std::string& noise, const std::string& tag) {
    std::vector<std::string> files, spoken;
    for (const SHeldOutCommand& command : HeldOut(noise)) {
        files.push_back(kSet + "/audio/test/" + command.name + ".raw");
        spoken.push_back(command.phrase);
    }
    return RescoredFirst(files, spoken, tag);
}

}  // namespace

// From outside: a three-command list and the spoken command's list alone over one utterance (as
// audio and as features), each block the rescored list, "--" and the verification text; a list
// naming a word the grammar list lacks is refused with status 1.
TEST(VrdataRescore, TheToolRescoresEachListOverItsUtterancesFrames) {
    const std::vector<SHeldOutCommand> clean = HeldOut("none");
    ASSERT_FALSE(clean.empty());
    const SHeldOutCommand& command = clean.front();
    const std::string raw = kSet + "/audio/test/" + command.name + ".raw";
    const std::string htk = ScratchPath("vrdata_rescore.htk");
    const ToolRun features = RunVrtool({"feat", "--config", kSet + "/cfg/fe.cfg", raw, htk});
    ASSERT_EQ(features.nStatus, 0) << features.sError;
    std::vector<SRecognisedPhones> recognised;
    std::string error, three;
    CRescoreLists lists;
    ASSERT_TRUE(DecodePhoneLoopFiles(kSet, {raw}, &recognised, &error) && lists.init(kSet, &error)) << error;
    ASSERT_TRUE(lists.threeCommands(recognised[0].phones, command.phrase, 2, &three, &error)) << error;
    NResultsList given;
    given.init(NString(three.c_str()));
    ASSERT_EQ(given.size(), 3u);
    const float top = given[0].score();
    const std::string alone = lists.alone(command.phrase, -5.0f);

    std::vector<SRescored> blocks;
    const ToolRun run = Rescore({{three, raw}, {alone, raw}, {three, htk}}, "vrdata_rescore_tool", &blocks);
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    ASSERT_EQ(blocks.size(), 3u) << run.sOutput;
    const NConfigSection& section = Engine().section(NString(kRescoreSection));
    char score[32];
    // The spoken command was third: it moves up with the best score lifted by the not-top boost,
    // the other two follow as they were.
    std::snprintf(score, sizeof score, " [%.3f]", top + section.fOpt(NString("not_top_boost")));
    const std::string spokenLine = ToStdString(given[2].fullText());
    EXPECT_EQ(blocks[0].list,
              spokenLine + score + "\n" + three.substr(0, three.find(ToStdString(given[2].fullText()))))
        << blocks[0].list;
    EXPECT_EQ(FirstPhrase(blocks[2].list), command.phrase) << blocks[2].list;
    // Alone, it comes back raised by the top boost; the verification text is its whole line.
    std::snprintf(score, sizeof score, " [%.3f]", -5.0f + section.fOpt(NString("top_boost")));
    EXPECT_EQ(blocks[1].list, spokenLine + score + "\n");
    // (The engine verifies the lines the decode matched by the decode's own score; the tool shows
    // the processor over the list as rescored, its confidence a whole number.)
    EXPECT_EQ(blocks[1].verified.compare(0, spokenLine.size() + 2, spokenLine + " ["), 0)
        << blocks[1].verified;
    EXPECT_EQ(blocks[1].verified.substr(blocks[1].verified.size() - 2), "]\n");

    const ToolRun refused =
        Rescore({{alone, raw}, {"!ENTER [ sil ] nosuchword [ sil ] !EXIT :: nosuchword [-1.00]\n", raw}},
                "vrdata_rescore_bad", &blocks);
    EXPECT_EQ(refused.nStatus, 1);
    EXPECT_EQ(
        refused.sError,
        "vrtool rescore: TSWordNetwork::expandWordNetwork() - Word 'nosuchword' not found in grammar list\n");
    // The first pair was done and printed before the refusal.
    EXPECT_EQ(refused.sOutput.compare(0, blocks[1].list.size(), blocks[1].list), 0) << refused.sOutput;
    // Usage: a list without its file, no pair, no configuration (status 2); a list that cannot be
    // read is refused before anything is decoded.
    const std::string engine = kSet + "/cfg/engine.cfg", list = ScratchPath("vrdata_rescore_tool_0.txt");
    const struct {
        std::vector<std::string> arguments;
        int status;
    } usages[] = {
        {{"rescore", "--config", engine, list}, 2},
        {{"rescore", "--config", engine}, 2},
        {{"rescore", list, raw}, 2},
        {{"rescore", "--config", engine, "--section", list, raw}, 2},
        {{"rescore", "--config", engine, list + ".none", raw}, 1},
    };
    for (const auto& u : usages) {
        const ToolRun bad = RunVrtool(u.arguments);
        EXPECT_EQ(bad.nStatus, u.status) << u.arguments.back();
        EXPECT_EQ(bad.sOutput, "") << u.arguments.back();
    }
    std::remove(htk.c_str());
}

// The held-out figures: the clean commands of audio/test and those in cleaning noise at 10 dB.
TEST(VrdataRescore, HeldOutCommandsComeBackFirstFromSecondOrThirdPlace) {
    const SShare clean = HeldOutShare("none", "vrdata_rescore_clean");
    const SShare noisy = HeldOutShare("cleaning at 10 dB", "vrdata_rescore_noisy");
    std::printf("rescored, clean: %.1f %% brought back first (%u utterances)\n", clean.percent(),
                clean.total);
    std::printf("rescored, cleaning noise at 10 dB: %.1f %% brought back first (%u utterances)\n",
                noisy.percent(), noisy.total);
    ASSERT_GE(clean.total, 30u);
    ASSERT_GE(noisy.total, 30u);
    EXPECT_GE(clean.percent(), 97.0);
    EXPECT_GE(noisy.percent(), 90.0);
}

// The commands said by espeak-ng voices outside both speaker lists, as bare files, alone and in a
// hum of another making, through the first pass and the rescoring.
TEST(VrdataRescore, CommandsOfVoicesNeverSeenComeBackFirst) {
    const std::string work = ScratchPath("rescore_unseen");
    std::vector<std::string> clean, hum, spoken;
    SayCommandsInUnseenVoices(work, &clean, &hum, &spoken);
    ASSERT_FALSE(HasFatalFailure());
    const SShare alone = RescoredFirst(clean, spoken, "vrdata_rescore_unseen");
    const SShare noisy = RescoredFirst(hum, spoken, "vrdata_rescore_unseen_hum");
    std::printf("rescored, voices never seen: %.1f %% brought back first (%u utterances)\n", alone.percent(),
                alone.total);
    std::printf("rescored, voices never seen in a hum: %.1f %% brought back first (%u utterances)\n",
                noisy.percent(), noisy.total);
    ASSERT_EQ(alone.total, 27u);
    EXPECT_GE(alone.percent(), 97.0);
    EXPECT_GE(noisy.percent(), 90.0);
}
