// The phonetic lexicon search over the data set: the sections of OUT/cfg/engine.cfg, vrtool
// lexsearch run on them, and the held-out figures: the command utterances of audio/test searched
// by their reference phone strings, by the same with one phone confused, and by the first pass's
// phone strings of their audio, and commands said by voices the project never sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "base/nstring_std.h"
#include "search/phonomap.h"
#include "tools/vrtool_test_util.h"
#include "vrdata_corpus.h"
#include "vrdata_phone_loop.h"
#include "vrdata_phone_map.h"
#include "vrdata_plan.h"
#include "vrdata_search_figures.h"
#include "vrdata_search_sections.h"
#include "vrdata_unseen_test_util.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;

// Every figure over the set, computed once for the tests that read it: the first pass decodes the
// clean commands and those in cleaning noise at 10 dB.
const SSearchFigures& Figures() {
    static const SSearchFigures figures = [] {
        SSearchFigures f;
        std::string error;
        EXPECT_TRUE(SearchFigures(kSet, {"none", "cleaning at 10 dB"}, &f, &error)) << error;
        return f;
    }();
    return figures;
}

}  // namespace

TEST(VrdataLexsearch, TheSearchSectionNamesTheCommandDatabaseAndAProcessorThatKeepsTheList) {
    NConfig config;
    config.load(NString((kSet + "/cfg/engine.cfg").c_str()), NString("ROOT"));
    const NConfigSection& search = config.section(NString("search"));
    const struct {
        const char* key;
        std::string value;
    } keys[] = {
        {"searchtree_ofile", std::string("ROOT/") + kSearchDatabase},
        {"nbestsize", "5"},
        {"phonomap_file", "ROOT/lex/phones.map"},
        {"G2P_language", "KR"},
        {"G2P_root", "ROOT"},
        {"resultsproc", kSearchResultsSection},
        {"beam", "400.0"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(ToStdString(search.sOpt(NString(k.key))), k.value) << k.key;
    const NConfigSection& results = config.section(NString(kSearchResultsSection));
    EXPECT_EQ(ToStdString(results.sOpt(NString("select"))), "full");
    // One filter: the map that puts the keys in the rescorer's form (vrdata_rescore_test.cpp).
    EXPECT_EQ(ToStdString(results.sOpt(NString("filters"))), "map");
    // The list goes on whole: no confidences, nothing pruned (the rescorer's verification rejects).
    EXPECT_FALSE(results.bOpt(NString("confidences")));
    EXPECT_FALSE(results.bOpt(NString("verification")));
    EXPECT_TRUE(results.bOpt(NString("remove_duplicates")));
    // Were confidences turned on, the relative cut-off would still never empty a list:
    // (c1 - c0) / c0 is never below -1.
    EXPECT_LT(results.fOpt(NString("relative_conf")), -1.0f);
    for (const char* key : {"min_confidence", "top_only_conf", "logprob_scale", "prob_scale"})
        EXPECT_TRUE(results.hasOpt(NString(key))) << key;
    EXPECT_THROW(config.section(NString((std::string(kSearchResultsSection) + ".range").c_str())), NString);
}

TEST(VrdataLexsearch, HelpersMergePausesAndConfuseEveryPhoneInTurn) {
    const std::string lab = ScratchPath("vrdata_lexsearch.lab");
    WriteBytes(lab, "0 10 sil\n10 20 sil\n20 30 g\n30 40 o\n40 50 sil\n50 60 sil\n60 70 h\n");
    std::vector<std::string> phones;
    std::string error;
    ASSERT_TRUE(LabelledPhones(lab, &phones, &error)) << error;
    EXPECT_EQ(phones, (std::vector<std::string>{"sil", "g", "o", "sil", "h"}));
    WriteBytes(lab, "0 10 sil\n10 x g\n");
    EXPECT_FALSE(LabelledPhones(lab, &phones, &error));
    EXPECT_FALSE(LabelledPhones(lab + ".none", &phones, &error));
    EXPECT_EQ(OneConfusedEach({"sil", "g", "o", "sil", "q"}, {{"g", "k"}, {"o", "u"}, {"sil", "g"}}),
              (std::vector<std::vector<std::string>>{{"sil", "k", "o", "sil", "q"},
                                                     {"sil", "g", "u", "sil", "q"}}));
    EXPECT_EQ(FirstPhrase("!ENTER go - home !EXIT :: go home [-3.50]\n!ENTER go !EXIT :: go [-9.00]\n"),
              "gohome");
    EXPECT_EQ(FirstPhrase(""), "");

    // On the data set's map every phone has a neighbour, never itself, and it scores no better
    // in the phone's column than the phone itself.
    PhonoMap map;
    ASSERT_TRUE(map.read((kSet + "/lex/phones.map").c_str()));
    const std::map<std::string, std::string> neighbours = MostConfusable(map);
    EXPECT_EQ(neighbours.size(), static_cast<size_t>(map.refSymbolCount()));
    for (const auto& n : neighbours) {
        EXPECT_NE(n.first, n.second);
        // The phrase ends have no recognised phone of their own.
        const IDX_TYPE own = map.getRecSymbolMap()->Sym2Idx(n.first.c_str());
        const IDX_TYPE column = map.RefSym2Index(n.first.c_str());
        if (own != kNoSymbol) {
            EXPECT_GE(map.GetPr(own, column), map.GetPr(map.RecSym2Index(n.second.c_str()), column))
                << n.first;
        }
    }
}

// vrtool lexsearch over the data set's section: a held-out utterance's reference string, an empty
// string and one with a phone the map lacks, each in its block.
TEST(VrdataLexsearch, TheToolSearchesTheDataSetsSection) {
    std::vector<SHeldOutCommand> commands;
    std::string error;
    ASSERT_TRUE(HeldOutCommands(kSet, &commands, &error)) << error;
    ASSERT_FALSE(commands.empty());
    std::vector<std::string> phones;
    ASSERT_TRUE(LabelledPhones(kSet + "/audio/test/" + commands[0].name + ".lab", &phones, &error)) << error;
    const ToolRun run = RunVrtool({"lexsearch", "--config", kSet + "/cfg/engine.cfg", Joined(phones, " "), "",
                                   "sil zz sil", "--section", "search"});
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    const size_t first = run.sOutput.find("\n--\n");
    ASSERT_NE(first, std::string::npos) << run.sOutput;
    const std::string nbest = run.sOutput.substr(0, first + 1);
    const size_t end = run.sOutput.find("\n\n", first + 4);
    ASSERT_NE(end, std::string::npos) << run.sOutput;
    const std::string processed = run.sOutput.substr(first + 4, end + 1 - (first + 4));
    EXPECT_EQ(FirstPhrase(nbest), commands[0].phrase) << nbest;
    EXPECT_EQ(FirstPhrase(processed), commands[0].phrase) << processed;
    EXPECT_EQ(nbest.compare(0, 7, "!ENTER "), 0) << nbest;
    // "full": the whole line goes on (its key in the rescorer's form), the score with two decimals.
    const std::string line = nbest.substr(0, nbest.find('\n'));
    const std::string words = line.substr(line.find(" :: "), line.rfind(" [") - line.find(" :: "));
    const std::string top = processed.substr(0, processed.find('\n'));
    EXPECT_EQ(top.compare(top.find(" :: "), words.size() + 2, words + " ["), 0) << processed;
    EXPECT_EQ(top.compare(0, 7, "!ENTER "), 0) << processed;
    EXPECT_EQ(std::lround(100.0 * std::stod(line.substr(line.rfind(" [") + 2))),
              std::lround(100.0 * std::stod(top.substr(top.rfind(" [") + 2))))
        << line << "\n"
        << top;
    // The empty string and the unknown phone: blocks of no result after the first (the processor's
    // text of an empty list is a line feed alone), the unknown phone named before its block.
    EXPECT_EQ(run.sOutput.substr(end + 2), "--\n\n\n[Error] zz isn't recognized symbol\n--\n\n\n");
}

TEST(VrdataLexsearch, ReferenceStringsOfTheHeldOutCommandsPutTheRightPhraseFirst) {
    const SSearchFigures& f = Figures();
    std::printf("reference phone strings: %.1f %% right first (%u utterances)\n", f.reference.percent(),
                f.reference.total);
    std::printf("one phone confused: %.1f %% right first (%u strings)\n", f.confused.percent(),
                f.confused.total);
    ASSERT_GE(f.reference.total, 100u);
    EXPECT_GE(f.reference.percent(), 99.0);
    ASSERT_GE(f.confused.total, 10u * f.reference.total);
    EXPECT_GE(f.confused.percent(), 90.0);
}

TEST(VrdataLexsearch, TheFirstPassOfTheHeldOutCommandsPutsTheRightPhraseFirst) {
    const SSearchFigures& f = Figures();
    const SShare clean = f.endToEnd.count("none") ? f.endToEnd.at("none") : SShare();
    const SShare noisy =
        f.endToEnd.count("cleaning at 10 dB") ? f.endToEnd.at("cleaning at 10 dB") : SShare();
    std::printf("first pass, clean: %.1f %% right first (%u utterances)\n", clean.percent(), clean.total);
    std::printf("first pass, cleaning noise at 10 dB: %.1f %% right first (%u utterances)\n", noisy.percent(),
                noisy.total);
    ASSERT_GE(clean.total, 30u);
    EXPECT_GE(clean.percent(), 85.0);
}

// The commands said by espeak-ng voices outside both speaker lists, as bare files, through the
// first pass and the search: the clean recordings only.
TEST(VrdataLexsearch, CommandsOfVoicesNeverSeenPutTheRightPhraseFirst) {
    const std::string work = ScratchPath("lexsearch_unseen");
    std::vector<std::string> files, phrases, clean, spoken;
    SayCommandsInUnseenVoices(work, &files, &phrases);
    ASSERT_FALSE(HasFatalFailure());
    for (size_t at = 0; at < files.size(); at += 2) {
        clean.push_back(files[at]);
        spoken.push_back(phrases[at]);
    }
    std::vector<SRecognisedPhones> recognised;
    std::string error;
    ASSERT_TRUE(DecodePhoneLoopFiles(kSet, clean, &recognised, &error)) << error;
    CCommandSearch search;
    ASSERT_TRUE(search.init(kSet, "search", &error)) << error;
    SShare share;
    for (size_t i = 0; i < recognised.size(); ++i)
        share.add(search.firstPhrase(recognised[i].phones) == spoken[i]);
    std::printf("first pass, voices never seen: %.1f %% right first (%u utterances)\n", share.percent(),
                share.total);
    ASSERT_EQ(share.total, 27u);
    EXPECT_GE(share.percent(), 85.0);
}
