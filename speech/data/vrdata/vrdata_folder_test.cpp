// The data set's model folder, and the one vrdata folder writes from another corpus, are complete
// for the engine: every key the engine reads of cfg/engine.cfg is there, every section a key names
// exists, every file a value names is in the folder, cfg/cnf.txt holds the configured channel
// prior in the decoder's three-line form, and the engine initialises from the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/inttalrec.h"
#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "base/nstring_std.h"
#include "search/nrdecoder.h"
#include "vrdata_am.h"
#include "vrdata_engine_sections.h"
#include "vrdata_train.h"

namespace {

const std::string kSet = VRDATA_SET;

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Keys whose value names another section of the configuration.
const std::set<std::string> kSectionKeys = {"decode",     "search",  "rescore",     "detector",
                                            "acanal",     "grammar", "resultsproc", "acoustic_models",
                                            "dictionary", "grmlist", "symmap"};

void ExpectCompleteFolder(const std::string& root) {
    NConfig engine;
    ASSERT_NO_THROW(engine.load(NString((root + "/cfg/engine.cfg").c_str()), NString(root.c_str())));
    ASSERT_TRUE(engine.hasSection("main"));
    NConfigSection const& main = engine.section("main");
    for (const char* key : {"decode", "search", "rescore", "detector", "acanal"}) {
        ASSERT_TRUE(main.hasOpt(key)) << key;
        EXPECT_FALSE(ToStdString(main.sOpt(key)).empty()) << key;
    }
    ASSERT_TRUE(main.hasOpt("remote"));
    EXPECT_EQ(ToStdString(main.sOpt("remote")), "");
    EXPECT_GT(main.iOpt("min_symbols"), 0);
    EXPECT_GT(main.iOpt("max_frames"), 0);

    // The keys the engine reads itself, beyond the components' own.
    struct Key {
        const char* mainKey;  // the main key naming the section
        std::vector<const char*> keys;
    };
    const Key keys[] = {
        {"decode", {"prior_mean_logging"}},
        {"acanal", {"acanal_file", "sample_rate"}},
        {"detector", {"sdconf_file", "sdparam", "active", "oneshot", "confstring", "advancedvad"}},
        {"search", {"active"}},
        {"rescore", {"grmlist", "resultsproc"}},
    };
    for (const Key& k : keys) {
        NString const& name = main.sOpt(k.mainKey);
        ASSERT_TRUE(engine.hasSection(name)) << k.mainKey;
        for (const char* key : k.keys)
            EXPECT_TRUE(engine.section(name).hasOpt(key)) << k.mainKey << "." << key;
    }
    // The folder is read as written: the engine writes no channel file into it, and it searches.
    EXPECT_FALSE(engine.section(main.sOpt("decode")).bOpt("prior_mean_logging"));
    EXPECT_TRUE(engine.section(main.sOpt("search")).bOpt("active"));
    EXPECT_TRUE(engine.section(main.sOpt("detector")).bOpt("active"));
    NConfigSection const& rescore = engine.section(main.sOpt("rescore"));
    EXPECT_TRUE(engine.section(rescore.sOpt("grmlist")).hasOpt("gml_file"));

    const NLinkedList<NString> sections = engine.sectionNames();
    for (auto* s = sections.firstElement(); s != nullptr; s = s->m_pNext) {
        NConfigSection const& section = engine.section(s->m_tValue);
        const NLinkedList<NString> options = section.optionNames();
        for (auto* o = options.firstElement(); o != nullptr; o = o->m_pNext) {
            const std::string key = ToStdString(o->m_tValue), value = ToStdString(section.sOpt(o->m_tValue));
            const std::string where = ToStdString(s->m_tValue) + "." + key;
            if (kSectionKeys.count(key) != 0 && !value.empty()) {
                EXPECT_TRUE(engine.hasSection(NString(value.c_str()))) << where << " names " << value;
            }
            std::istringstream words(value);
            for (std::string word; words >> word;) {
                if (word.compare(0, root.size() + 1, root + "/") == 0) {
                    EXPECT_TRUE(IsFile(word)) << where << " names " << word;
                }
            }
        }
    }

    // The channel file: the configured prior exactly as the decoder writes it, and one it takes.
    const std::string channel = ReadBytes(root + "/" + OSAC::kChannelFile);
    const std::vector<std::string> lines = OSAC::Fields(channel, '\n');
    ASSERT_EQ(lines.size(), 3u) << channel;
    EXPECT_NE(channel.back(), '\n');
    const std::regex number("-?[0-9]+\\.[0-9]{2}");
    const std::vector<std::string> mean = OSAC::Fields(lines[0], ',');
    std::vector<std::string> prior =
        OSAC::Fields(ToStdString(engine.section(main.sOpt("decode")).sOpt("prior_mean")), ',');
    EXPECT_EQ(mean.size(), prior.size());
    for (const std::string& value : mean)
        EXPECT_TRUE(std::regex_match(value, number)) << value;
    EXPECT_TRUE(std::regex_match(lines[1], number)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("[0-9]+"))) << lines[2];
    NRDecoder decoder;
    ASSERT_NO_THROW(decoder.initialize(engine.section(main.sOpt("decode")), engine, true, false));
    decoder.resetChannelNormalisation();
    EXPECT_EQ(std::string(decoder.getChannelNormalisation()), channel);
    EXPECT_NO_THROW(decoder.setChannelNormalisation(NString(channel.c_str())));
}

// The engine takes the folder as it stands.
void ExpectEngineInitialises(const std::string& root) {
    IntTalRec engine;
    try {
        engine.initialize((root + "/cfg/engine.cfg").c_str(), root.c_str());
    } catch (NString const& message) {
        FAIL() << root << ": " << ToStdString(message);
    }
    EXPECT_EQ(engine.state(), IntTalRec::kIdle);
}

TEST(VrdataFolder, TheSetIsACompleteModelFolder) {
    ExpectCompleteFolder(kSet);
    ExpectEngineInitialises(kSet);
}

// A few dozen utterances of the set's training speech, without their alignments, in a corpus of
// their own.
std::string SmallCorpus(size_t utterances) {
    const std::string corpus = ScratchPath("vrdata_folder_corpus");
    RunProgram({"mkdir", "-p", corpus + "/audio/train"});
    for (const char* file : {"vocab.txt", "phrases.txt"})
        WriteBytes(corpus + "/" + file, ReadBytes(kSet + "/" + file));
    std::istringstream lines(ReadBytes(kSet + "/audio/train/list.txt"));
    std::string list;
    std::string line;
    for (size_t n = 0; n < utterances && std::getline(lines, line); ++n) {
        const std::string name = line.substr(0, line.find('\t'));
        for (const char* kind : {".raw", ".txt"})
            WriteBytes(corpus + "/audio/train/" + name + kind,
                       ReadBytes(kSet + "/audio/train/" + name + kind));
        list += line + "\n";
    }
    WriteBytes(corpus + "/audio/train/list.txt", list);
    return corpus;
}

// The keyword front end's kind of frames: 39 values, 80 a second, made by a feature command.
TEST(VrdataFolder, AnotherCorpusAndFrontEndGiveACompleteFolder) {
    const std::string corpus = SmallCorpus(36), out = ScratchPath("vrdata_folder_out");
    const std::string frontEnd = ScratchPath("vrdata_folder_fe80.cfg");
    WriteBytes(frontEnd, OSAC::FrontEndOptions(80));
    const std::string features = std::string(VRTOOL_PATH) + " feat --config " + frontEnd;
    ASSERT_EQ(RunProgram({VRDATA_PATH, "folder", corpus, out, "--features", features, "--frame-rate", "80"}),
              0);
    ExpectCompleteFolder(out);
    EXPECT_NE(ReadBytes(out + "/cfg/fe.cfg").find("TARGETRATE = 125000.0\n"), std::string::npos);
    EXPECT_NE(ReadBytes(out + "/features/0000.htk"), "<missing>");
    ExpectEngineInitialises(out);
}

TEST(VrdataFolder, ACorpusOfOtherPhrasesOrABadRateIsRefused) {
    const std::string corpus = SmallCorpus(2), out = ScratchPath("vrdata_folder_refused");
    EXPECT_EQ(RunProgram({VRDATA_PATH, "folder", corpus, out, "--frame-rate", "0"}), 2);
    EXPECT_EQ(RunProgram({VRDATA_PATH, "folder", corpus, out, "--frame-rate", "80x"}), 2);
    // A feature command whose frames come at another rate than --frame-rate says (the default 100
    // included) would train models and detector settings for frames the folder never gets.
    const std::string frontEnd = ScratchPath("vrdata_folder_refused_fe80.cfg");
    WriteBytes(frontEnd, OSAC::FrontEndOptions(80));
    const std::string features = std::string(VRTOOL_PATH) + " feat --config " + frontEnd;
    for (const std::vector<std::string>& rate :
         {std::vector<std::string>{"--frame-rate", "100"}, std::vector<std::string>{"--frame-rate", "81"},
          std::vector<std::string>{}}) {
        std::vector<std::string> arguments = {"/bin/sh",   "-c",         "exec \"$0\" \"$@\" 2>&1",
                                              VRDATA_PATH, "folder",     corpus,
                                              out,         "--features", features};
        arguments.insert(arguments.end(), rate.begin(), rate.end());
        int status = -1;
        const std::string said = ProgramOutput(arguments, status);
        EXPECT_EQ(status, 1) << said;
        const std::string expected = rate.empty() ? "100" : rate[1];
        EXPECT_NE(
            said.find("/features/0000.htk: the feature command's frames are 125000 x 100 ns apart (80.00 a "
                      "second), not the " +
                      expected + " a second that --frame-rate gives"),
            std::string::npos)
            << said;
        EXPECT_EQ(ReadBytes(out + "/cfg/engine.cfg"), "<missing>");
    }
    WriteBytes(corpus + "/phrases.txt", "other\n");
    EXPECT_EQ(RunProgram({VRDATA_PATH, "folder", corpus, out}), 1);
    EXPECT_EQ(ReadBytes(out + "/cfg/engine.cfg"), "<missing>");
}

}  // namespace
