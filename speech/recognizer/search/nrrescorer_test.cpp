// The N-best rescorer over a small model set (phones a, b and sil on 13 coefficients), a phone
// dictionary, a grammar list of the words aa, ab, ba, sil and two superword lattices, and an
// identity symbol map: the keys it reads and refuses, the list it gives back after decoding real
// frames, the grammar lists it owns or borrows, and its superwords.
#include "search/nrrescorer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/nconfig_sections_test_util.h"
#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "models/nmodelset_test_util.h"
#include "models/nscache.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/ngrammararray.h"
#include "networks/nwordlattices.h"
#include "networks/tsdictionary.h"
#include "networks/tspattern.h"
#include "search/tslistrescorerhelper.h"
#include "search/tslistrescorerhelper_test_util.h"

namespace {

const unsigned int kDimension = 13;

// One Gaussian per state, the same for every state of a phone: each phone scores best on its own
// corner of the first two coefficients; the other eleven are zero everywhere.
std::string PhoneModels() {
    Fixture model;
    model.paramQ.assign(kDimension, 3);
    model.shifts.assign(kDimension, 0);
    const int corners[3][2] = {{4, -4}, {-4, 4}, {-4, -4}};
    for (unsigned int m = 0; m < 9; ++m) {
        std::vector<int> mean(kDimension, 0), var(kDimension, 60);
        mean[0] = corners[m / 3][0];
        mean[1] = corners[m / 3][1];
        model.gaussians.push_back({0, mean, var});
        model.mixtures.push_back({{m, 0}});
    }
    return model.text();
}

// Four frames of each phone named ('s' is sil).
NArray<NFrame> Frames(std::string const& phones) {
    NArray<NFrame> frames(static_cast<unsigned int>(4 * phones.size()));
    for (unsigned int i = 0; i < frames.size(); ++i) {
        const char phone = phones[i / 4];
        frames[i].resize(kDimension);
        for (unsigned int d = 0; d < kDimension; ++d)
            frames[i][d] = 0.0f;
        frames[i][0] = phone == 'a' ? 4.0f : -4.0f;
        frames[i][1] = phone == 'b' ? 4.0f : -4.0f;
    }
    return frames;
}

// Lattices of the list: the words, and PAIR (ab or ba) and AA (aa) that superwords stand for.
const char* const kWords = "AA\ta a\nPAIR(1)\ta b\nPAIR(2)\tb a\naa\ta a\nab\ta b\nba\tb a\nsil\tsil\n";

// The rescorer's files and a configuration of every key it reads.
struct RescorerFiles {
    explicit RescorerFiles(std::string const& tag) : models(tag) {
        models.files["gmm"] = PhoneModels();
        models.files["pdict"] = "a\ta\nb\tb\nsil\tsil\n";
        models.files["wdict"] = kWords;
        models.files["symmap"] = "a\ta\nb\tb\nsil\tsil\n";
        models.files["otherdict"] = "aa\ta a\nab\ta b\n";
        sections.push_back({"am", models.monophoneOptions()});
        const std::string thrown = ThrownText([&] {
            writeList("wdict", gml(), disk());
            writeList("otherdict", other(), "");
        });
        EXPECT_EQ(thrown, "<nothing thrown>");
        sections.push_back({"phones", {{"phoneset_file", path("phones")}, {"dict_file", path("pdict")}}});
        sections.push_back({"words", {{"diskgml", "no"}, {"dgmlcachesize", "10"}, {"gml_file", gml()}}});
        sections.push_back({"map", {{"symmap_file", path("symmap")}}});
        sections.push_back({"verify",
                            {{"confidences", "no"},
                             {"min_confidence", "0"},
                             {"top_only_conf", "0"},
                             {"relative_conf", "0"},
                             {"logprob_scale", "1"},
                             {"prob_scale", "100"},
                             {"remove_duplicates", "no"},
                             {"select", "user"},
                             {"filters", ""},
                             {"verification", "no"}}});
        sections.push_back(
            {"rescore", {{"acoustic_models", "am"}, {"dictionary", "phones"}, {"grmlist", "words"},
                         {"symmap", "map"},         {"wordpenalty", "0.0"},   {"lmscale", "1.0"},
                         {"logprob_scale", "1.0"},  {"min_probmass", "-1"},   {"prune_margin", "1000.0"},
                         {"revprune", "100.0"},     {"combprune", "100.0"},   {"latprune", "100.0"},
                         {"prepass", "no"},         {"postmin", "no"},        {"traceback_interval", "0"},
                         {"init_histsize", "1000"}, {"nbestsize", "3"},       {"nbesttries", "10"},
                         {"enable_lattice", "0"},   {"regex", "no"},          {"resultsproc", "verify"},
                         {"top_boost", "10.0"},     {"not_top_boost", "5.0"}, {"max_rescores", "1"},
                         {"super_words", ""}}});
    }
    ~RescorerFiles() {
        for (std::string const& file : {gml(), disk(), other()})
            std::remove(file.c_str());
    }

    std::string path(std::string const& name) const { return models.path(name); }
    std::string gml() const { return path("words.gml"); }
    std::string disk() const { return path("words_disk.gml"); }
    std::string other() const { return path("other.gml"); }

    // The dictionary's words as a grammar list in the normal form, and in the disk form too when
    // `diskFile` is named.
    void writeList(std::string const& dict, std::string const& normalFile, std::string const& diskFile) {
        WriteBytes(path("phones"), models.files["phones"]);
        WriteBytes(path(dict), models.files[dict]);
        TSDictionary words;
        words.loadPhoneSet(N(path("phones")));
        words.loadDictionary(N(path(dict)));
        NGrammarArray list(*words.phoneSetP());
        AppendWordLattices(*words.dictP(), list);
        list.write(N(normalFile));
        if (diskFile.empty())
            return;
        NGrammarArray read;
        read.read(N(normalFile));
        NDiskGrammarWriter().write(read, N(diskFile));
    }

    // The rescore section set up into `rescorer`; the thrown text or "<nothing thrown>".
    std::string initialize(NRRescorer& rescorer, TSPattern* list = nullptr) {
        for (auto const& file : models.files)
            WriteBytes(path(file.first), file.second);
        const std::string text = ConfigText(sections);
        testing::internal::CaptureStdout();
        const std::string thrown = ThrownText([&] {
            config.loadString(N(text), NString("."), NString("engine.cfg"));
            rescorer.initialize(config.section(NString("rescore")), config, false, list);
        });
        printed = testing::internal::GetCapturedStdout();
        return thrown;
    }

    ModelSetFiles models;
    Sections sections;
    NConfig config;
    // What the last set-up wrote on standard output.
    std::string printed;
};

struct Rescored {
    std::string text;
    bool rescored = false;
};

// The list rescored over frames of `phones` (the first `count` of them when given); a thrown text
// takes the place of the list.
Rescored Rescore(NRRescorer& rescorer, std::string const& list, std::string const& phones,
                 unsigned int count = UINT_MAX) {
    const NArray<NFrame> frames = Frames(phones);
    Rescored out;
    out.rescored = true;
    const std::string thrown = ThrownText([&] {
        out.text =
            Text(rescorer.rescore(N(list), frames, count == UINT_MAX ? frames.size() : count, out.rescored));
    });
    if (thrown != "<nothing thrown>")
        out.text = thrown;
    return out;
}

const char* const kList = "ab :: ab [-50.0]\nba :: ba [-60.0]\naa :: aa [-70.0]\n";

// How many of the process's open files are `path`.
int OpenCount(std::string const& path) {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    for (dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path)
            ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

TEST(NRRescorerTest, EveryKeyIsRequiredAndTheFirstMissingInReadingOrderIsNamed) {
    RescorerFiles all("nrrescorer_keys");
    std::map<std::string, std::string> accessor = {{"wordpenalty", "fOpt"},
                                                   {"lmscale", "fOpt"},
                                                   {"logprob_scale", "fOpt"},
                                                   {"min_probmass", "fOpt"},
                                                   {"prune_margin", "fOpt"},
                                                   {"revprune", "fOpt"},
                                                   {"combprune", "fOpt"},
                                                   {"latprune", "fOpt"},
                                                   {"prepass", "bOpt"},
                                                   {"postmin", "bOpt"},
                                                   {"traceback_interval", "iOpt"},
                                                   {"init_histsize", "iOpt"},
                                                   {"nbestsize", "iOpt"},
                                                   {"nbesttries", "iOpt"},
                                                   {"enable_lattice", "iOpt"},
                                                   {"regex", "bOpt"},
                                                   {"top_boost", "fOpt"},
                                                   {"not_top_boost", "fOpt"},
                                                   {"max_rescores", "iOpt"},
                                                   {"diskgml", "bOpt"}};
    for (std::string name : {"rescore", "phones", "words", "map"})
        for (auto const& option : Section(all.sections, name)) {
            // Read only with a disk list.
            if (option.first == "dgmlcachesize")
                continue;
            SCOPED_TRACE(name + "." + option.first);
            RescorerFiles missing("nrrescorer_key");
            missing.sections = all.sections;
            Set(missing.sections, name, option.first, "", true);
            NRRescorer rescorer;
            const auto found = accessor.find(option.first);
            EXPECT_EQ(missing.initialize(rescorer),
                      "NConfigSection::" + (found == accessor.end() ? "sOpt" : found->second) +
                          "() - Option '" + option.first + "' not found in section '" + name + "'");
            EXPECT_FALSE(rescorer.initialized());
        }
    struct Pair {
        std::string first, second, named;
    };
    // The four section names first, then the models, the dictionary, the list and the map, then
    // the rescore section's own keys in their order.
    for (Pair const& p : std::vector<Pair>{{"rescore.symmap", "rescore.acoustic_models", "acoustic_models"},
                                           {"rescore.wordpenalty", "map.symmap_file", "symmap_file"},
                                           {"map.symmap_file", "words.gml_file", "gml_file"},
                                           {"words.diskgml", "phones.dict_file", "dict_file"},
                                           {"rescore.max_rescores", "rescore.top_boost", "top_boost"},
                                           {"rescore.resultsproc", "rescore.regex", "regex"},
                                           {"rescore.super_words", "rescore.max_rescores", "max_rescores"}}) {
        RescorerFiles missing("nrrescorer_pair");
        for (std::string const& key : {p.first, p.second})
            Set(missing.sections, key.substr(0, key.find('.')), key.substr(key.find('.') + 1), "", true);
        NRRescorer rescorer;
        EXPECT_NE(missing.initialize(rescorer).find("'" + p.named + "'"), std::string::npos) << p.first;
    }
}

TEST(NRRescorerTest, ASuppliedListLeavesTheListKeysUnreadAndADiskListReadsItsCacheSize) {
    RescorerFiles files("nrrescorer_listkeys");
    TSPattern supplied;
    supplied.load(N(files.gml()));
    Set(files.sections, "words", "diskgml", "", true);
    Set(files.sections, "words", "gml_file", "", true);
    {
        NRRescorer rescorer;
        EXPECT_EQ(files.initialize(rescorer, &supplied), "<nothing thrown>");
        EXPECT_EQ(rescorer.grammarList(), &supplied);
    }
    // The section itself is still named and looked up.
    Set(files.sections, "rescore", "grmlist", "nowhere");
    NRRescorer unnamed;
    EXPECT_EQ(files.initialize(unnamed, &supplied),
              "NConfigSection::section() - Section 'nowhere' not found");

    RescorerFiles disk("nrrescorer_diskkeys");
    Set(disk.sections, "words", "diskgml", "yes");
    Set(disk.sections, "words", "gml_file", disk.disk());
    Set(disk.sections, "words", "dgmlcachesize", "", true);
    NRRescorer noCache;
    EXPECT_EQ(disk.initialize(noCache),
              "NConfigSection::iOpt() - Option 'dgmlcachesize' not found in section 'words'");
    Set(disk.sections, "words", "dgmlcachesize", "-1");
    NRRescorer negative;
    EXPECT_EQ(disk.initialize(negative), "TalRec: option words.dgmlcachesize must not be negative (-1)");
}

TEST(NRRescorerTest, BadValuesAreRefusedWithTheReadersTexts) {
    struct Case {
        std::string section, key, value, thrown;
    };
    const std::vector<Case> cases = {
        {"rescore", "top_boost", "high",
         "NConfigSection::fOpt() - Cannot extract float from 'high' option "
         "rescore.top_boost"},
        {"rescore", "regex", "maybe",
         "NConfigSection::bOpt() - Cannot extract bool from 'maybe' option "
         "rescore.regex"},
        {"rescore", "max_rescores", "1.5",
         "NConfigSection::iOpt() - Cannot extract integer from '1.5' "
         "option rescore.max_rescores"},
        {"rescore", "init_histsize", "-1", "TalRec: option rescore.init_histsize must not be negative (-1)"},
        {"rescore", "enable_lattice", "-2",
         "TalRec: option rescore.enable_lattice must not be negative (-2)"},
        {"rescore", "dictionary", "nowhere", "NConfigSection::section() - Section 'nowhere' not found"},
        {"rescore", "resultsproc", "nowhere", "NConfigSection::section() - Section 'nowhere' not found"},
        // The results processor refuses a selection of its own before the lattice mode reads it.
        {"verify", "select", "keys",
         "TalRec: Results processing option select is keys (must be raw,user or full)"},
        {"words", "gml_file", "", "NFile::open() - file  failed to open (mode r)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.section + "." + c.key + " = " + c.value);
        RescorerFiles files("nrrescorer_values");
        Set(files.sections, c.section, c.key, c.value);
        NRRescorer rescorer;
        EXPECT_EQ(files.initialize(rescorer), c.thrown);
        EXPECT_FALSE(rescorer.initialized());
    }
}

TEST(NRRescorerTest, TheDecodedHypothesisComesFirstWithItsBoostedScore) {
    RescorerFiles files("nrrescorer_boost");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    // The rescorer names the list it loads whole.
    EXPECT_EQ(files.printed, files.gml() + "\n");
    EXPECT_TRUE(rescorer.initialized());
    EXPECT_FALSE(rescorer.hasSuperWords());
    struct Case {
        std::string phones, rescored;
    };
    const std::vector<Case> cases = {
        // The first hypothesis spoken: raised by the top boost.
        {"ab", "ab :: ab [-40.000]\nba :: ba [-60.0]\naa :: aa [-70.0]\n"},
        // A lower one spoken: it takes the top score plus the not-top boost.
        {"ba", "ba :: ba [-45.000]\nab :: ab [-50.0]\naa :: aa [-70.0]\n"},
        {"aa", "aa :: aa [-45.000]\nab :: ab [-50.0]\nba :: ba [-60.0]\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.phones);
        const Rescored out = Rescore(rescorer, kList, c.phones);
        EXPECT_EQ(out.text, c.rescored);
        EXPECT_TRUE(out.rescored);
        // A decode of eight frames over its own phones: a likelihood, below nothing.
        EXPECT_LT(rescorer.lastScore(), 0.0f);
        // Only the first line is the decode's; the others keep the first pass's scores.
        EXPECT_EQ(rescorer.lastMatches(), 1u);
    }
    // A list of the spoken phrase alone comes back raised by the top boost.
    EXPECT_EQ(Rescore(rescorer, "ba :: ba [-12.5]\n", "ba").text, "ba :: ba [-2.500]\n");
}

TEST(NRRescorerTest, TheLastDecodesMixtureScoresAreCountedAndKeptFramesAnswerThem) {
    RescorerFiles files("nrrescorer_counts");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    EXPECT_EQ(rescorer.lastScoredMixtures() + rescorer.lastCacheHits(), 0u);
    // With a frame store, the same frames decoded again are answered from what was kept of them.
    NFrameScoreStore::initialize(100);
    NFrameScoreStore::forceReset();
    Rescore(rescorer, kList, "ab");
    const unsigned long long scored = rescorer.lastScoredMixtures();
    const unsigned long long all = scored + rescorer.lastCacheHits();
    EXPECT_GT(scored, 0u);
    Rescore(rescorer, kList, "ab");
    EXPECT_EQ(rescorer.lastScoredMixtures(), 0u);
    EXPECT_EQ(rescorer.lastCacheHits(), all);
    // Other frames are scored afresh.
    Rescore(rescorer, kList, "ss");
    EXPECT_GT(rescorer.lastScoredMixtures(), 0u);
    NFrameScoreStore::destroy();
}

TEST(NRRescorerTest, NoFramesStillDecodeAndGiveTheListBackInItsOrder) {
    RescorerFiles files("nrrescorer_noframes");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    Rescore(rescorer, kList, "ab");
    EXPECT_LT(rescorer.lastScore(), 0.0f);
    const Rescored out = Rescore(rescorer, kList, "ab", 0);
    // The decoder was started and stopped: its score of no frames replaces the last one.
    EXPECT_EQ(rescorer.lastScore(), 0.0f);
    EXPECT_EQ(out.text, kList);
    EXPECT_TRUE(out.rescored);
    // More frames than given are refused before anything is read.
    const Rescored past = Rescore(rescorer, kList, "ab", 9);
    EXPECT_EQ(past.text, "NRRescorer::rescore() - frame count 9 exceeds the 8 frames given");
    EXPECT_FALSE(past.rescored);
}

// One frame is too few for any entry's states: the decode ends on no entry's end. The search's
// score of such an end is 0, which would pass as the best score there is.
TEST(NRRescorerTest, ADecodeThatFinishesNoEntryScoresTheLowestThereIs) {
    RescorerFiles files("nrrescorer_nopath");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    const Rescored out = Rescore(rescorer, kList, "ab", 1);
    EXPECT_EQ(rescorer.lastScore(), NRRescorer::kNoPathScore);
    EXPECT_EQ(rescorer.lastMatches(), 0u);
    EXPECT_EQ(out.text, kList);
    EXPECT_TRUE(out.rescored);
    Rescore(rescorer, kList, "ab");
    EXPECT_GT(rescorer.lastScore(), NRRescorer::kNoPathScore);
    EXPECT_LT(rescorer.lastScore(), 0.0f);
}

TEST(NRRescorerTest, RefusalsLeaveTheResultUnformedAndTheNextListRescores) {
    RescorerFiles files("nrrescorer_refusals");
    NRRescorer idle;
    EXPECT_EQ(Rescore(idle, kList, "ab").text, "NRRescorer::rescore() - rescorer not initialised");
    EXPECT_FALSE(Rescore(idle, kList, "ab").rescored);

    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    const Rescored unknown = Rescore(rescorer, "ab :: ab [-50.0]\nzz :: zz [-60.0]\n", "ab");
    EXPECT_EQ(unknown.text, "TSWordNetwork::expandWordNetwork() - Word 'zz' not found in grammar list");
    EXPECT_FALSE(unknown.rescored);
    // The list converter was left empty for the next utterance.
    EXPECT_EQ(Rescore(rescorer, kList, "ba").text,
              "ba :: ba [-45.000]\nab :: ab [-50.0]\naa :: aa [-70.0]\n");
}

TEST(NRRescorerTest, TwoRescoresAreAcceptedAtSetUpAndRefusedByEveryRescore) {
    RescorerFiles files("nrrescorer_progressive");
    Set(files.sections, "rescore", "max_rescores", "2");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    EXPECT_TRUE(rescorer.initialized());
    for (int i = 0; i < 2; ++i) {
        const Rescored out = Rescore(rescorer, kList, "ab");
        EXPECT_EQ(out.text, "NRRescorer::rescore() - Progressive rescore has been deprecated");
        EXPECT_FALSE(out.rescored);
    }
}

TEST(NRRescorerTest, ASuppliedListStaysTheCallersAndAnOwnListIsReleased) {
    RescorerFiles files("nrrescorer_owner");
    std::unique_ptr<TSPattern> supplied(new TSPattern);
    supplied->load(N(files.gml()));
    {
        NRRescorer rescorer;
        ASSERT_EQ(files.initialize(rescorer, supplied.get()), "<nothing thrown>");
        EXPECT_EQ(Rescore(rescorer, kList, "ab").text,
                  "ab :: ab [-40.000]\nba :: ba [-60.0]\naa :: aa [-70.0]\n");
        // A list of the rescorer's own, which lacks ba.
        rescorer.updateGML(N(files.other()));
        EXPECT_NE(rescorer.grammarList(), supplied.get());
        EXPECT_EQ(Rescore(rescorer, kList, "ab").text,
                  "TSWordNetwork::expandWordNetwork() - Word 'ba' not found in grammar list");
        EXPECT_EQ(Rescore(rescorer, "ab :: ab [-5.0]\naa :: aa [-7.0]\n", "aa").text,
                  "aa :: aa [0.000]\nab :: ab [-5.0]\n");
    }
    // The engine's list outlives the rescorer, whole.
    EXPECT_EQ(supplied->size(), 6u);
    EXPECT_EQ(supplied->getProxy()("ba"), 4u);

    // An own list kept on disk holds its file open until it is replaced.
    Set(files.sections, "words", "diskgml", "yes");
    Set(files.sections, "words", "gml_file", files.disk());
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    // Only a list loaded whole is named.
    EXPECT_EQ(files.printed, "");
    EXPECT_EQ(OpenCount(files.disk()), 1);
    EXPECT_EQ(Rescore(rescorer, kList, "ba").text,
              "ba :: ba [-45.000]\nab :: ab [-50.0]\naa :: aa [-70.0]\n");
    // A list that does not load leaves the one in use.
    TSPattern const* held = rescorer.grammarList();
    EXPECT_NE(ThrownText([&] { rescorer.updateGML(N(files.path("missing.gml"))); }), "<nothing thrown>");
    EXPECT_EQ(rescorer.grammarList(), held);
    EXPECT_EQ(OpenCount(files.disk()), 1);
    rescorer.updateGML(N(files.gml()));
    EXPECT_EQ(OpenCount(files.disk()), 0);
    EXPECT_EQ(Rescore(rescorer, kList, "aa").text,
              "aa :: aa [-45.000]\nab :: ab [-50.0]\nba :: ba [-60.0]\n");
}

TEST(NRRescorerTest, SuperWordsOfSeveralLinesArePutBackUntilAGrammarUpdateDropsThem) {
    RescorerFiles files("nrrescorer_superwords");
    Set(files.sections, "rescore", "super_words", "PAIR ( ab //ab | ba //ba )\\nAA aa //aa");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    EXPECT_TRUE(rescorer.hasSuperWords());
    const char* const list = "PAIR :: PAIR [-50.0]\nAA :: AA [-60.0]\n";
    // The superword of the best line, from either of the two lines, is replaced by the words
    // decoded inside it.
    EXPECT_EQ(Rescore(rescorer, list, "ba").text, "ba :: ba [-40.000]\nAA :: AA [-60.0]\n");
    EXPECT_EQ(Rescore(rescorer, list, "aa").text, "aa :: aa [-45.000]\nPAIR :: PAIR [-50.0]\n");

    rescorer.updateGrammar(N(files.gml()), NString(), false);
    EXPECT_FALSE(rescorer.hasSuperWords());
    EXPECT_EQ(Rescore(rescorer, list, "ba").text, "PAIR :: PAIR [-40.000]\nAA :: AA [-60.0]\n");
    rescorer.updateGrammar(N(files.gml()), NString("TWO ( ab //ab | ba //ba )"), false);
    EXPECT_TRUE(rescorer.hasSuperWords());
}

TEST(NRRescorerTest, PrecompiledSuperWordFilesArePutBackLikeCompiledOnes) {
    RescorerFiles files("nrrescorer_superfiles");
    ScratchFile network("nrrescorer_superfiles_pair.snet");
    {
        const RescoringGrammar grammar("nrrescorer_superfiles", "a b sil", "ab=a b;ba=b a");
        TSListRescorerHelper compiler;
        grammar.attach(compiler);
        compiler.precompileSuperWords(NString("PAIR ( ab //ab | ba //ba )"), false, false);
        compiler.superWordNetwork(NString("PAIR"))
            .writeBinary(network.name(), static_cast<float>(grammar.gml.logProbScale()));
    }
    Set(files.sections, "rescore", "super_words", "FILES: PAIR " + network.path);
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    EXPECT_TRUE(rescorer.hasSuperWords());
    EXPECT_EQ(Rescore(rescorer, "PAIR :: PAIR [-50.0]\naa :: aa [-60.0]\n", "ab").text,
              "ab :: ab [-40.000]\naa :: aa [-60.0]\n");

    // The file's own path reaches the reader, without the prefix.
    Set(files.sections, "rescore", "super_words", "FILES: PAIR " + files.path("missing.snet"));
    NRRescorer missing;
    EXPECT_EQ(files.initialize(missing),
              "NFile::open() - file " + files.path("missing.snet") + " failed to open (mode r)");
    EXPECT_FALSE(missing.hasSuperWords());
}

TEST(NRRescorerTest, LatticeOutputGivesTheDecodersNBestTextInTheSelectedMode) {
    struct Case {
        std::string select, first;
    };
    const char* const list = "ab :: first [-50.0]\nba :: second [-60.0]\naa :: third [-70.0]\n";
    for (Case const& c : std::vector<Case>{{"user", "second"}, {"raw", "ba"}, {"full", "ba :: second"}}) {
        SCOPED_TRACE(c.select);
        RescorerFiles files("nrrescorer_lattice");
        Set(files.sections, "rescore", "enable_lattice", "3");
        Set(files.sections, "verify", "select", c.select);
        NRRescorer rescorer;
        ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
        const Rescored out = Rescore(rescorer, list, "ba");
        EXPECT_TRUE(out.rescored) << out.text;
        // The spoken entry's result leads the decoder's three best paths.
        EXPECT_EQ(out.text.substr(0, out.text.find(" [")), c.first) << out.text;
        EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 3) << out.text;
        // The verification keeps each line whole, whatever its own selection.
        NString verified;
        rescorer.resultsProcessor().process(NString("k :: w [1.0]\n"), verified);
        EXPECT_EQ(Text(verified), "k :: w [1.00]\n");
    }
    // Without lattice output the verification selects as configured.
    RescorerFiles files("nrrescorer_nolattice");
    NRRescorer rescorer;
    ASSERT_EQ(files.initialize(rescorer), "<nothing thrown>");
    NString verified;
    rescorer.resultsProcessor().process(NString("k :: w [1.0]\n"), verified);
    EXPECT_EQ(Text(verified), "w [1.00]\n");
}
