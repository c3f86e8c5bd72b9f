// The data set's trained phone models on the held-out speakers: the share of frames in the
// middle half of each aligned phone whose best mixture belongs to that phone's HMM.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "base/nfile_test_util.h"
#include "models/ndistrloader.h"
#include "train/fixed_point_model_writer.h"
#include "vrdata_am.h"
#include "vrdata_classify.h"

namespace {

const std::string kSet = VRDATA_SET;

}  // namespace

// Scores held-out speech against the models of the finished set. The phone list is the one stored
// beside the models, so segment indices match the order of their HMMs.
TEST(VrdataAcousticModels, HeldOutFramesFindTheirPhone) {
    std::vector<std::string> phones;
    std::vector<OSAC::AlignedUtterance> test;
    std::string error;
    ASSERT_TRUE(OSAC::ReadPhoneList(kSet + "/am/phones.lst", &phones, &error)) << error;
    ASSERT_TRUE(OSAC::ReadAlignedFolder(kSet, "test", phones, &test, &error)) << error;
    std::unique_ptr<NDistribution> text(read_gaussian_models((kSet + "/am/models.gmira").c_str()));
    std::unique_ptr<NDistribution> binary(read_gaussian_models((kSet + "/am/models.gmirb").c_str()));
    // One mixture for each of a phone's three states: 40 phones would need 120 mixtures. The 3
    // passed to ClassifyFrames rests on the same layout.
    ASSERT_EQ(text->size(), 3 * phones.size());
    ASSERT_EQ(binary->size(), text->size());
    // Counts mismatches instead of asserting in the callback, so that a broken model gives one
    // failure and not one for every frame.
    size_t unlike = 0;
    const OSAC::FrameClassification figures =
        OSAC::ClassifyFrames(*text, 3, test, [&](const NArray<float>& frame, const OSAC::BestMixture& best) {
            // Text and binary twins score alike.
            unlike += binary->score(best.mixture, binary->fixedPointScalesP()->toFixVec(frame)) == best.score
                          ? 0
                          : 1;
        });
    EXPECT_EQ(unlike, 0u);
    std::printf("%s", OSAC::ClassificationText(figures).c_str());
    std::printf("frame classification, clean held-out speech: %.1f %% (target 70 %%)\n",
                figures.clean.share());
    // A share over a handful of frames would mean little, so the count is checked before it.
    ASSERT_GT(figures.clean.frames, 1000u);
    // The test fails below 50 %; the 70 % in the printed line is a target and is not enforced.
    EXPECT_GE(figures.clean.share(), 50.0);
}

// Two phones of one dimension, a near 0 and b near 10, each of three states: only the middle
// half of each aligned phone counts, per speaker, per noise kind and over the clean utterances.
TEST(VrdataAcousticModels, ClassificationCountsTheMiddleHalfOfEachPhone) {
    OSAC::SFloatModelSet set;
    set.dimension = 1;
    // Mixtures 0 to 2 belong to phone 0 and 3 to 5 to phone 1. The three states of a phone are
    // identical here, so whichever wins a tie, the phone is the same.
    for (double mean : {0.0, 0.0, 0.0, 10.0, 10.0, 10.0}) {
        // The mixture takes the pool's size as the index of its component, so it has to be added
        // before the component itself.
        set.mixtures.push_back({{static_cast<uint32_t>(set.pool.size())}, {1.0}});
        set.pool.push_back({1.0, {mean}, {1.0}});
    }
    const std::string path = ScratchPath("vrdata_classify.gmirb");
    OSAC::WriteFixedPointModel(set, {8, 16}, "classify", path, true);
    std::unique_ptr<NDistribution> models(read_gaussian_models(path.c_str()));
    std::remove(path.c_str());
    // Eight frames of a, eight of b; `values` are the frames' features.
    auto utterance = [](const char* speaker, const char* noise, std::vector<float> values) {
        OSAC::AlignedUtterance u;
        u.speaker = speaker;
        u.noise = noise;
        u.dimension = 1;
        u.frames.frames = std::move(values);
        // Ends are exclusive: phone 0 holds frames 0 to 7, of which the middle half is 2 to 5, and
        // phone 1 holds 8 to 15, with 10 to 13 in the middle.
        u.frames.segments = {{0, 8, 0}, {8, 16, 1}};
        return u;
    };
    const std::vector<OSAC::AlignedUtterance> utterances = {
        // The outer quarters say the other phone: they do not count.
        utterance("s1", "none", {10, 10, 0, 0, 0, 0, 10, 10, 0, 0, 10, 10, 10, 10, 0, 0}),
        // The middle of a says b: half of these frames are wrong.
        utterance("s2", "room", {0, 0, 10, 10, 10, 10, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10}),
    };
    const OSAC::FrameClassification figures = OSAC::ClassifyFrames(*models, 3, utterances);
    struct Expected {
        const OSAC::FrameCount& count;
        size_t frames, correct;
    };
    // Each utterance gives 4 counted frames per phone, 8 in all. In s1 all of them match; in s2
    // frames 2 to 5 hold 10 and go to b, leaving 4 of 8. The clean figures match s1 alone, whose
    // noise is "none".
    const Expected expected[] = {
        {figures.clean, 8, 8},
        {figures.bySpeaker.at("s1"), 8, 8},
        {figures.bySpeaker.at("s2"), 8, 4},
        {figures.byNoise.at("none"), 8, 8},
        {figures.byNoise.at("room"), 8, 4},
    };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
        EXPECT_EQ(expected[i].count.frames, expected[i].frames) << i;
        EXPECT_EQ(expected[i].count.correct, expected[i].correct) << i;
    }
    EXPECT_EQ(figures.bySpeaker.size(), 2u);
    EXPECT_NE(
        OSAC::ClassificationText(figures).find("frame classification, noise room: 50.0 % of 8 frames\n"),
        std::string::npos);
}

namespace {

// A prefix for the scratch names below; tests add their own suffixes to keep their folders apart.
const std::string kScratch = ScratchPath("vrdata_train");

// A corpus of the first `count` training utterances of the set, without their alignments.
void WriteCorpus(std::string const& dir, size_t count, std::string const& vocabulary) {
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/audio").c_str(), 0700);
    mkdir((dir + "/audio/train").c_str(), 0700);
    WriteBytes(dir + "/vocab.txt", vocabulary);
    const std::string list = ReadBytes(kSet + "/audio/train/list.txt");
    std::string kept;
    size_t at = 0;
    for (size_t i = 0; i < count && at < list.size(); ++i) {
        const size_t end = list.find('\n', at);
        // Keeps the line's newline, so that the kept lines can simply be joined into the new list.
        const std::string line = list.substr(at, end - at + 1);
        const std::string name = line.substr(0, line.find('\t'));
        for (const char* suffix : {".raw", ".txt"})
            WriteBytes(dir + "/audio/train/" + name + suffix,
                       ReadBytes(kSet + "/audio/train/" + name + suffix));
        kept += line;
        at = end + 1;
    }
    // The list names just the utterances copied, so no entry points at audio that is absent.
    WriteBytes(dir + "/audio/train/list.txt", kept);
}

// Runs a program without a shell and gathers what it prints on standard error.
std::string ErrorOutput(std::vector<std::string> const& arguments, int& status) {
    const std::string path = kScratch + "_stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* redirected = std::freopen(path.c_str(), "w", stderr);
        std::vector<char*> argv;
        // The pointers refer to strings owned by `arguments`, which stay in place until execv
        // replaces the process. The null pointer after them ends the array, as execv requires.
        for (std::string const& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (redirected != nullptr)
            execv(argv[0], argv.data());
        // Reached when the redirection or execv failed. _exit leaves without running the test
        // program's exit handlers or flushing its copied output buffers a second time.
        _exit(127);
    }
    int wait = 0;
    waitpid(pid, &wait, 0);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    const std::string printed = ReadBytes(path);
    std::remove(path.c_str());
    return printed;
}

}  // namespace

// Follows the trained output through the other tool: the set loads from the written configuration,
// and features of a training file score against the binary model. Training with an external
// feature command and three failing corpora come after that.
TEST(VrdataTrain, ACorpusWithoutAlignmentsGivesModelsThatLoadAndScore) {
    const std::string corpus = kScratch + "_corpus", out = kScratch + "_out";
    const std::string vocabulary = ReadBytes(kSet + "/vocab.txt");
    WriteCorpus(corpus, 36, vocabulary);
    int status = 0;
    const std::string log = ProgramOutput({VRDATA_PATH, "train", corpus, out}, status);
    ASSERT_EQ(status, 0) << log;
    // Phones of the vocabulary that these few utterances never say are named.
    EXPECT_NE(log.find("has no training frames; it keeps the model of all frames"), std::string::npos) << log;
    // Loading through engine.cfg also checks that the section's paths lead to the files written.
    const std::string listing =
        ProgramOutput({VRTOOL_PATH, "amset", "--config", out + "/cfg/engine.cfg", "--section", "am"}, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(listing.substr(0, listing.find("\nmixtures")).substr(0, 7), "phones ");
    const std::string htk = kScratch + "_0000.htk";
    ASSERT_EQ(RunProgram({VRTOOL_PATH, "feat", "--config", out + "/cfg/fe.cfg",
                          corpus + "/audio/train/0000.raw", htk}),
              0);
    const std::string scored =
        ProgramOutput({VRTOOL_PATH, "amscore", "--cache", "100", out + "/am/models.gmirb", htk}, status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(scored.find("\ncache_scored "), std::string::npos);
    // Features made by a command: here the tool's own front end.
    const std::string fe = out + "/cfg/fe.cfg";
    // This run borrows the front end configuration of the first one, so `out` must not be removed
    // before it.
    WriteCorpus(kScratch + "_command", 4, vocabulary);
    EXPECT_EQ(RunProgram({VRDATA_PATH, "train", kScratch + "_command", kScratch + "_command_out",
                          "--features", std::string(VRTOOL_PATH) + " feat --config " + fe}),
              0);
    // "<missing>" is what ReadBytes gives for a file that is not there, so this asks for the model
    // to exist.
    EXPECT_NE(ReadBytes(kScratch + "_command_out/am/models.gmira"), "<missing>");

    struct Case {
        // The name also becomes part of the case's folder name.
        std::string name;
        // Changes a good corpus in one place, so that the failure can be put down to that change.
        std::function<void(std::string const&)> spoil;
        std::vector<std::string> extra;
        std::string message;  // a part of what is printed
    };
    const Case cases[] = {
        {"no_audio",
         [](std::string const& dir) { WriteBytes(dir + "/audio/train/list.txt", ""); },
         {},
         "/audio/train/list.txt names no audio"},
        {"unknown_word",
         [](std::string const& dir) { WriteBytes(dir + "/audio/train/0000.txt", "zzz\n"); },
         {},
         "/audio/train/0000.txt: the word zzz is not in "},
        {"failing_features",
         [](std::string const&) {},
         {"--features", "false"},
         "the feature command failed on "},
    };
    // Cases get a fresh corpus each, so the damage of one does not reach the next.
    for (Case const& c : cases) {
        const std::string dir = kScratch + "_" + c.name;
        WriteCorpus(dir, 3, vocabulary);
        c.spoil(dir);
        std::vector<std::string> arguments{VRDATA_PATH, "train", dir, dir + "_out"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const std::string printed = ErrorOutput(arguments, status);
        // Exactly 1 means the program refused the corpus itself; 127 or -1 would mean it never
        // started or crashed.
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        // The message has to name the folder too, so that a user can tell which corpus is at
        // fault.
        EXPECT_NE(printed.find(dir), std::string::npos) << printed;
        RunProgram({"rm", "-rf", dir, dir + "_out"});
    }
    RunProgram({"rm", "-rf", corpus, out, htk, kScratch + "_command", kScratch + "_command_out"});
}

// The text-to-speech set beside the training folder changes nothing in the models: training reads
// audio/train alone.
TEST(VrdataTrain, TheTextToSpeechSetBesideTheCorpusNeverTrainsTheModels) {
    const std::string plain = kScratch + "_plain", beside = kScratch + "_beside";
    const std::string vocabulary = ReadBytes(kSet + "/vocab.txt");
    WriteCorpus(plain, 4, vocabulary);
    WriteCorpus(beside, 4, vocabulary);
    const std::string tts = beside + "/audio/tts";
    ASSERT_EQ(mkdir(tts.c_str(), 0700), 0);
    WriteBytes(tts + "/list.txt", ReadBytes(kSet + "/audio/tts/list.txt"));
    for (char const* name : {"0000", "0001", "0040", "0041"})
        for (char const* suffix : {".raw", ".txt"}) {
            const std::string bytes = ReadBytes(kSet + "/audio/tts/" + name + suffix);
            // Without this check an absent source would put the text "<missing>" in place of
            // audio, and the comparison would say little.
            ASSERT_NE(bytes, "<missing>") << name << suffix;
            WriteBytes(tts + "/" + name + suffix, bytes);
        }
    int status = 0;
    for (std::string const& dir : {plain, beside}) {
        const std::string log = ProgramOutput({VRDATA_PATH, "train", dir, dir + "_out"}, status);
        ASSERT_EQ(status, 0) << log;
    }
    for (char const* model : {"/am/models.gmira", "/am/models.gmirb", "/am/hmms.txt"}) {
        const std::string trained = ReadBytes(plain + "_out" + model);
        // Two absent models would compare equal, so the first has to exist before the comparison
        // counts.
        EXPECT_NE(trained, "<missing>") << model;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole models.
        EXPECT_TRUE(ReadBytes(beside + "_out" + model) == trained) << model;
    }
    RunProgram({"rm", "-rf", plain, plain + "_out", beside, beside + "_out"});
}
