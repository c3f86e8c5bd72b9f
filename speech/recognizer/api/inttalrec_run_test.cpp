// Runs of the engine over recordings of the data set: commands recognised from audio and from
// frames, silence, a rescoring that rejects, a full frame buffer, the detector switched off and
// frames scored ahead into the mixture cache.
#include "api/inttalrec_test_util.h"
#include "models/nscache.h"

using namespace inttalrec_test;

namespace {

// An engine of the set's configuration with `extra` sections, initialised in the folder.
void Initialise(IntTalRec& engine, CModelFolder const& folder, std::string const& extra = std::string(),
                std::string const& main = MainSection()) {
    ASSERT_EQ(Thrown([&] { engine.initialize(folder.Config(extra, main).c_str(), folder.Path().c_str()); }),
              "");
}

}  // namespace

TEST(IntTalRecRunTest, CommandUtterancesAreRecognisedOneAfterAnother) {
    CModelFolder folder;
    IntTalRec engine;
    Initialise(engine, folder);
    for (int index : {0, 1, 2}) {
        const std::string file = TestRecording(index);
        CRun run;
        ASSERT_EQ(Thrown([&] { run = Recognise(engine, Samples(file)); }), "") << file;
        EXPECT_EQ(run.state, IntTalRec::kFinalResults) << file;
        EXPECT_EQ(run.reason, IntTalRec::kSpeechEnded) << file;
        EXPECT_EQ(run.startsTold, 1) << file;
        EXPECT_EQ(FirstWords(run.final), Transcript(file)) << file << "\n" << ToStdString(run.final);
        // The first-pass keys are the expandable ones of the first-pass results processor.
        EXPECT_NE(ToStdString(run.firstPass).find("!ENTER [ sil ]"), std::string::npos) << file;
        EXPECT_GE(ToStdString(engine.monophone_results()).size(), 7u) << file;
        EXPECT_EQ(ToStdString(engine.results()), ToStdString(run.final)) << "the final state keeps its text";
        EXPECT_EQ(engine.verification() == 0 || engine.verification() == 1, true);
        EXPECT_EQ(engine.done(), 0);
        EXPECT_EQ(engine.state(), IntTalRec::kIdle);
    }
}

TEST(IntTalRecRunTest, SilenceEndedByTheInputIsATimeOutWithoutSearch) {
    CModelFolder folder;
    IntTalRec engine;
    Initialise(engine, folder);
    std::vector<short> quiet(24000);
    unsigned int seed = 7;
    for (short& sample : quiet) {
        seed = seed * 1103515245u + 12345u;
        sample = static_cast<short>(static_cast<int>((seed >> 16) % 9) - 4);
    }
    CRun run;
    ASSERT_EQ(Thrown([&] { run = Recognise(engine, quiet); }), "");
    EXPECT_EQ(run.fed, quiet.size());
    EXPECT_EQ(run.startsTold, 0);
    EXPECT_EQ(run.reason, IntTalRec::kInputEndedWithoutSpeech);
    EXPECT_EQ(ToStdString(run.firstPass), "");
    EXPECT_EQ(ToStdString(run.final), "");
    EXPECT_EQ(run.state, IntTalRec::kFinalResults);
}

TEST(IntTalRecRunTest, APhoneStringTooShortForAPhraseIsNeitherSearchedNorRescored) {
    CModelFolder folder;
    IntTalRec engine;
    Initialise(engine, folder);
    // The pause and the first sounds of the keyword.
    std::vector<short> samples = Samples(TestRecording(0));
    samples.resize(8000);
    CRun run;
    ASSERT_EQ(Thrown([&] { run = Recognise(engine, samples); }), "");
    NArray<NString> phones;
    engine.monophone_results().split(phones, NString(" "), 0xFFFFFFFFu);
    ASSERT_GT(phones.size(), 0u);
    ASSERT_LT(phones.size(), 7u) << ToStdString(engine.monophone_results());
    EXPECT_EQ(ToStdString(run.firstPass), "");
    EXPECT_EQ(ToStdString(run.final), "");
    EXPECT_EQ(run.state, IntTalRec::kFinalResults);
    EXPECT_NE(run.reason, IntTalRec::kRejected);
}

TEST(IntTalRecRunTest, ARescoringThatRemovesEveryLineRejects) {
    CModelFolder folder;
    IntTalRec engine;
    // Confidences are at most 100: a minimum of 200 removes every line.
    Initialise(engine, folder, "[rescore_results]\nconfidences = true\nmin_confidence = 2.0\n");
    const CRun run = Recognise(engine, Samples(TestRecording(0)));
    EXPECT_NE(ToStdString(run.firstPass), "");
    EXPECT_EQ(ToStdString(run.final), "");
    EXPECT_EQ(run.reason, IntTalRec::kRejected);
    EXPECT_EQ(engine.verification(), 0);
}

TEST(IntTalRecRunTest, TheVerificationJudgesTheRescoringDecodesMarginPerFrame) {
    const std::string file = TestRecording(1);
    struct Case {
        char const* minimum;  // of the margin (rescoring decode - first pass) / frames
        bool kept;
    } const cases[] = {{"-1.255332", true}, {"10.0", false}};
    for (Case const& c : cases) {
        CModelFolder folder;
        IntTalRec engine;
        Initialise(
            engine, folder,
            std::string("[rescore_results]\nconfidences = true\nverification = true\nprob_scale = 100.0\n"
                        "min_confidence = ") +
                c.minimum + "\n");
        CRun run;
        ASSERT_EQ(Thrown([&] { run = Recognise(engine, Samples(file)); }), "") << c.minimum;
        EXPECT_NE(ToStdString(run.firstPass), "") << c.minimum;
        EXPECT_EQ(FirstWords(run.final), c.kept ? Transcript(file) : "")
            << c.minimum << ToStdString(run.final);
        EXPECT_EQ(run.reason, c.kept ? IntTalRec::kSpeechEnded : IntTalRec::kRejected) << c.minimum;
        EXPECT_EQ(engine.verification(), c.kept ? 1 : 0) << c.minimum;
    }
}

TEST(IntTalRecRunTest, AFullFrameBufferEndsTheUtteranceAndItIsSearched) {
    CModelFolder folder;
    IntTalRec engine;
    Initialise(engine, folder, "", MainSection({{"max_frames", "120"}}));
    const std::vector<short> samples = Samples(TestRecording(0));
    const CRun run = Recognise(engine, samples);
    // 120 frames are 1.2 s of a longer utterance: it ends there as speech, and its phone string
    // goes to the search (the search or the verification may then drop a cut command).
    EXPECT_LT(run.fed + 4000, samples.size());
    EXPECT_EQ(run.endTold, IntTalRec::kSpeechEnded);
    NArray<NString> phones;
    engine.monophone_results().split(phones, NString(" "), 0xFFFFFFFFu);
    EXPECT_GE(phones.size(), 7u) << ToStdString(engine.monophone_results());
    EXPECT_LE(phones.size(), 24u) << ToStdString(engine.monophone_results());
    EXPECT_EQ(run.state, IntTalRec::kFinalResults);
    EXPECT_TRUE(run.reason == IntTalRec::kSpeechEnded || run.reason == IntTalRec::kRejected) << run.reason;
    EXPECT_EQ(engine.done(), 0);
}

TEST(IntTalRecRunTest, WithTheDetectorOffTheWholeInputIsTheUtterance) {
    CModelFolder folder;
    IntTalRec engine;
    Initialise(engine, folder, "[detector]\nactive = false\n");
    const std::string file = TestRecording(1);
    const std::vector<short> samples = Samples(file);
    engine.start();
    engine.wavedata(samples.data(), 3200);
    engine.advanceRecognition();
    EXPECT_EQ(engine.startofspeech(), 1);
    EXPECT_EQ(engine.stateofspeech(), IntTalRec::kSpeechStarted);
    EXPECT_EQ(engine.endofspeech(), IntTalRec::kSpeechStarted);
    EXPECT_EQ(engine.endofspeech(), 0) << "the start is told once";
    // The rest as the raw bytes of the file.
    const std::string bytes = ReadFile(file);
    engine.wavedata2(bytes.data() + 6400, static_cast<int>(bytes.size()) - 6400);
    engine.advanceRecognition();
    EXPECT_EQ(engine.endofspeech(), 0) << "only the end of the input ends it";
    CRun run;
    Finish(engine, run);
    EXPECT_EQ(run.reason, IntTalRec::kInputEndedInSpeech);
    EXPECT_EQ(FirstWords(run.final), Transcript(file)) << ToStdString(run.final);
}

TEST(IntTalRecRunTest, FramesScoredAheadGiveTheSameResultAndNoMixtureTwice) {
    CModelFolder folder;
    IntTalRec engine;
    Initialise(engine, folder);
    const std::string file = TestRecording(2);
    const std::vector<NFrame> frames = Features(folder.Path(), file);
    ASSERT_GT(frames.size(), 50u);
    struct Counts {
        unsigned long long scored, hits;
    };
    auto counts = [&] {
        auto const* cache = dynamic_cast<NMixtureScoreCache const*>(engine.firstPassScoreCache());
        return cache != nullptr ? Counts{cache->scoredCount(), cache->hitCount()} : Counts{0, 0};
    };
    NFrameScoreStore::forceReset();
    const CRun plain = RecogniseFrames(engine, frames, false);
    EXPECT_EQ(FirstWords(plain.final), Transcript(file)) << ToStdString(plain.final);
    engine.done();

    // How many mixtures a frame has: one frame scored ahead, twice.
    NFrameScoreStore::forceReset();
    engine.start();
    char const* first = reinterpret_cast<char const*>(&frames[0][0]);
    const int bytes = static_cast<int>(frames[0].size() * sizeof(float));
    const Counts before = counts();
    engine.mfccdata_for_caching(first, bytes);
    const unsigned long long mixtures = counts().scored - before.scored;
    engine.mfccdata_for_caching(first, bytes);
    EXPECT_EQ(counts().scored - before.scored, mixtures) << "a frame handed twice is scored once";
    EXPECT_EQ(counts().hits - before.hits, mixtures);
    engine.done();

    NFrameScoreStore::forceReset();
    const Counts start = counts();
    const CRun cached = RecogniseFrames(engine, frames, true);
    const Counts end = counts();
    EXPECT_EQ(ToStdString(cached.final), ToStdString(plain.final));
    EXPECT_EQ(cached.fed, plain.fed);
    // Every mixture of a handed frame was scored ahead at most once; what the search then asked
    // of the same frames came from the cache.
    EXPECT_LE(end.scored - start.scored, cached.fed * mixtures * 2);
    EXPECT_GT(end.hits - start.hits, 0u);
}
