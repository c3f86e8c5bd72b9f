// The function interface over the real engine and the recogniser's data set, in the voice
// service's order of calls. Engines are created one after another, as the process-wide score
// store asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "frontend/tsacanal.h"
#include "inttalrec.h"
#include "qvrapi.h"

namespace {

namespace fs = std::filesystem;

const std::string kSet = VRDATA_SET;

std::string LastError(QVR_Handle h) {
    NString const& text = static_cast<IntTalRec*>(QVR_GetKey(h))->error();
    return std::string(text.pointer(), text.length());
}

// A created and initialised handle over a model folder.
struct Recogniser {
    QVR_Handle h = nullptr;
    std::string folder;
    _QVR_InitParam init;
    int initialised;
    Recogniser(std::string folderPath, int inputType, int nBest = 3)
        : folder(std::move(folderPath)),
          init{16000, inputType, 1, 0, "KOR", 0, nBest, 0, "MARLO", folder.c_str(), "cfg/engine.cfg"} {
        initialised = QVR_Create("0.5", &init, &h) == QVR_OK ? QVR_Initialize(h) : QVR_ERROR_GENERAL;
    }
    ~Recogniser() {
        if (h != nullptr)
            QVR_Destroy(h, 1);
    }
    Recogniser(Recogniser const&) = delete;
    Recogniser& operator=(Recogniser const&) = delete;
};

struct RunLog {
    std::vector<int> statuses;  // repeats collapsed
    int result = 0;             // of the last QVR_Advance
    int putResult = 0;          // of the last QVR_PutAudio
    uint32_t audioMs = 0;       // as the interface counts it: bytes x 1000 / rate, per buffer
};

// The voice service's loop: advance, hand the next chunk on 12, the end flag once the input is
// spent, until a final status.
// With `cache`, every chunk also goes to QVR_PutMFCCForCaching first, as the voice service
// hands its feature frames over.
RunLog Recognise(QVR_Handle h, std::string const& pcm, size_t chunk = 640, bool cache = false) {
    RunLog run;
    size_t offset = 0;
    bool ended = false;
    for (size_t guard = pcm.size() / chunk * 4 + 100; guard > 0; --guard) {
        int status = -99;
        run.result = QVR_Advance(h, &status);
        if (run.statuses.empty() || run.statuses.back() != status)
            run.statuses.push_back(status);
        if (run.result != QVR_OK)
            break;  // done (1), time-out (2) or a failure
        if (status != QVR_STATUS_NEED_MORE_AUDIO)
            continue;
        if (offset < pcm.size()) {
            const size_t n = std::min(chunk, pcm.size() - offset);
            _QVR_Buffer buffer{const_cast<char*>(pcm.data() + offset), static_cast<int32_t>(n),
                               static_cast<int32_t>(n)};
            if (cache && QVR_PutMFCCForCaching(h, &buffer) != QVR_OK)
                break;
            run.putResult = QVR_PutAudio(h, &buffer, 0);
            run.audioMs += static_cast<uint32_t>(n * 1000 / 16000);
            offset += n;
        } else if (!ended) {
            _QVR_Buffer buffer{nullptr, 0, 0};
            run.putResult = QVR_PutAudio(h, &buffer, 1);
            ended = true;
        } else {
            break;
        }
        if (run.putResult < 0)
            break;
    }
    return run;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string Seen(RunLog const& run) {
    std::string seen;
    for (int status : run.statuses)
        seen += std::to_string(status) + ",";
    return seen;
}

std::string Utterance(char const* name) {
    return ReadBytes(kSet + "/audio/test/" + name + ".raw");
}

// The model folder without its audio, every file a link to the set's own but those removed.
std::string LinkedCopy(std::string const& name, std::vector<std::string> const& removed) {
    const fs::path root = fs::path(ScratchPath(name));
    fs::remove_all(root);
    fs::create_directories(root);
    for (auto const& entry : fs::recursive_directory_iterator(kSet)) {
        const fs::path relative = entry.path().lexically_relative(kSet);
        if (*relative.begin() == "audio")
            continue;
        if (entry.is_directory())
            fs::create_directories(root / relative);
        else if (std::find(removed.begin(), removed.end(), relative.string()) == removed.end())
            fs::create_symlink(entry.path(), root / relative);
    }
    return root.string() + "/";
}

// The project's front end over the utterance: 39-value frames of 156 bytes, one after another.
std::string Features(std::string const& pcm) {
    TSAcAnal frontEnd;
    frontEnd.init(NString((kSet + "/cfg/fe.cfg").c_str()), 16000, NString("S16_LE"), false);
    frontEnd.feed(NString(pcm.data(), static_cast<unsigned int>(pcm.size())));
    frontEnd.endfeed();
    std::string frames;
    while (frontEnd.framesAvailable()) {
        const NFrame frame = frontEnd.getframe();
        frames.append(reinterpret_cast<char const*>(&frame[0]), frame.size() * sizeof(float));
    }
    return frames;
}

}  // namespace

TEST(QvrEngine, CommandUtteranceInPcmChunks) {
    Recogniser r(kSet + "/", 2, 2);
    ASSERT_EQ(r.initialised, QVR_OK) << LastError(r.h);
    for (char const* name : {"0000", "0001", "0002"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(QVR_Start(r.h), QVR_OK) << LastError(r.h);
        // Two seconds of silence after the command: the detector, not the end flag, ends it.
        const std::string pcm = Utterance(name) + std::string(64000, '\0');
        const RunLog run = Recognise(r.h, pcm);
        ASSERT_EQ(run.result, QVR_OK_RECOGNITION_DONE) << LastError(r.h);
        // Repeats collapsed: more audio, the start once, more audio to the end, both passes.
        EXPECT_EQ(Seen(run), "12,5,12,6,8,") << LastError(r.h);

        const int count = QVR_GetNumberOfResults(r.h);
        ASSERT_GE(count, 1);
        EXPECT_LE(count, 2);
        _QVR_Result best{};
        ASSERT_EQ(QVR_GetResult(r.h, 0, &best), QVR_OK);
        EXPECT_EQ(best.szResult, Trimmed(ReadBytes(kSet + "/audio/test/" + name + ".txt")));
        EXPECT_EQ(best.nRank, 1);
        EXPECT_STREQ(best.szResult2, "");
        _QVR_Result beyond{};
        EXPECT_EQ(QVR_GetResult(r.h, static_cast<unsigned int>(count), &beyond), QVR_ERROR_INVALID_ARGUMENT);

        char* phones = nullptr;
        ASSERT_EQ(QVR_GetPreresult(r.h, &phones), QVR_OK);
        ASSERT_NE(phones, nullptr);
        NString const& engines = static_cast<IntTalRec*>(QVR_GetKey(r.h))->monophone_results();
        EXPECT_EQ(std::string(phones), std::string(engines.pointer(), engines.length()));
        EXPECT_GT(std::string(phones).size(), 0u);

        _QVR_Analysis analysis{};
        ASSERT_EQ(QVR_GetAnalysis(r.h, &analysis), QVR_OK) << LastError(r.h);
        EXPECT_EQ(analysis.nWord[5], run.audioMs);
        EXPECT_EQ(analysis.nWord[1], 0u);  // the lexicon was never reset
        EXPECT_EQ(analysis.nWord[2], 0u);  // the run goes on until QVR_Stop
        EXPECT_GT(analysis.nWord[3], 0u);
        EXPECT_GE(analysis.nStartAfterFrames, 0);
        EXPECT_GE(analysis.nStopAfterFrames, 0);

        ASSERT_EQ(QVR_Stop(r.h), QVR_OK) << LastError(r.h);
        EXPECT_EQ(QVR_GetPreresult(r.h, &phones), QVR_ERROR_GENERAL);
    }
}

TEST(QvrEngine, MissingModelFileFailsInitialiseWithTheEnginesMessage) {
    // The phone map, the lexicon and the template.
    for (char const* missing : {"lex/phones.map", "lex/commands.dic", "lex/commands.xml"}) {
        const std::string folder = LinkedCopy("qvr_missing", {missing});
        Recogniser r(folder, 2);
        EXPECT_LT(r.initialised, 0) << missing;
        EXPECT_NE(LastError(r.h), "all ok") << missing;
        EXPECT_FALSE(LastError(r.h).empty()) << missing;
        fs::remove_all(folder);
    }
    // The process goes on: the full set initialises afterwards.
    Recogniser r(kSet + "/", 2);
    EXPECT_EQ(r.initialised, QVR_OK) << LastError(r.h);
}

TEST(QvrEngine, SilenceTimesOutWithoutResults) {
    Recogniser r(kSet + "/", 2);
    ASSERT_EQ(r.initialised, QVR_OK) << LastError(r.h);
    ASSERT_EQ(QVR_Start(r.h), QVR_OK);
    const RunLog run = Recognise(r.h, std::string(16000, '\0'));
    EXPECT_EQ(run.result, QVR_WARNING_TIME_OUT) << Seen(run) << LastError(r.h);
    ASSERT_FALSE(run.statuses.empty());
    EXPECT_EQ(run.statuses.back(), QVR_STATUS_RECOGNITION_TIMEOUT) << Seen(run);
    EXPECT_EQ(QVR_GetNumberOfResults(r.h), 0);
    _QVR_Result slot{};
    EXPECT_EQ(QVR_GetResult(r.h, 0, &slot), QVR_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QVR_Stop(r.h), QVR_OK);
}

TEST(QvrEngine, RunOrderRefusalsAndTheAudioTime) {
    Recogniser r(kSet + "/", 2);
    ASSERT_EQ(r.initialised, QVR_OK) << LastError(r.h);
    // Idle: the advance fails with the engine's refusal, the status untouched.
    int status = 42;
    EXPECT_EQ(QVR_Advance(r.h, &status), QVR_ERROR_GENERAL);
    EXPECT_EQ(status, 42);
    EXPECT_EQ(LastError(r.h), "TalRec: endofspeech() can only be called when recognition started");

    // 100 buffers of 156 bytes at 16 kHz count 9 ms each.
    ASSERT_EQ(QVR_Start(r.h), QVR_OK) << LastError(r.h);
    // Grammar changes wait for the end of the run.
    EXPECT_EQ(QVR_SetGrammar(r.h, "commands"), QVR_ERROR_GENERAL);
    EXPECT_EQ(LastError(r.h), "TalRec: setgrammar() can only be called after initialize() or done()");
    EXPECT_EQ(QVR_CompileGrammar(r.h), QVR_OK);
    std::string samples(156, '\0');
    for (int i = 0; i < 100; ++i) {
        _QVR_Buffer buffer{&samples[0], 156, 156};
        ASSERT_EQ(QVR_PutAudio(r.h, &buffer, 0), QVR_OK) << LastError(r.h);
    }
    _QVR_Buffer end{nullptr, 0, 0};
    ASSERT_EQ(QVR_PutAudio(r.h, &end, 1), QVR_OK) << LastError(r.h);
    _QVR_Analysis analysis{};
    ASSERT_EQ(QVR_GetAnalysis(r.h, &analysis), QVR_OK) << LastError(r.h);
    EXPECT_EQ(analysis.nWord[5], 900u);
    EXPECT_EQ(analysis.nWord[4], 900u / 101u);
    EXPECT_EQ(analysis.nWord[3], 0u);
    // The input is spent: a second end flag finds the engine past recognising.
    EXPECT_EQ(QVR_PutAudio(r.h, &end, 1), QVR_ERROR_GENERAL);
    EXPECT_EQ(LastError(r.h), "TalRec: preresults() can only be called when recognition started");

    // A second start without a stop is refused, but the run's counters are already cleared.
    EXPECT_EQ(QVR_Start(r.h), QVR_ERROR_GENERAL);
    EXPECT_EQ(LastError(r.h), "TalRec: start() can only be called after initialize() or done()");
    ASSERT_EQ(QVR_GetAnalysis(r.h, &analysis), QVR_OK) << LastError(r.h);
    EXPECT_EQ(analysis.nWord[5], 0u);
    EXPECT_EQ(analysis.nWord[4], 0u);
    EXPECT_EQ(QVR_Stop(r.h), QVR_OK);
    EXPECT_EQ(QVR_Start(r.h), QVR_OK) << LastError(r.h);
    EXPECT_EQ(QVR_Stop(r.h), QVR_OK);
}

TEST(QvrEngine, FeatureFramesCachedThenRecognisedGiveThePcmResult) {
    const std::string pcm = Utterance("0001") + std::string(64000, '\0');
    std::string pcmBest;
    {
        Recogniser r(kSet + "/", 2);
        ASSERT_EQ(r.initialised, QVR_OK) << LastError(r.h);
        ASSERT_EQ(QVR_Start(r.h), QVR_OK);
        ASSERT_EQ(Recognise(r.h, pcm).result, QVR_OK_RECOGNITION_DONE) << LastError(r.h);
        _QVR_Result best{};
        ASSERT_EQ(QVR_GetResult(r.h, 0, &best), QVR_OK);
        pcmBest = best.szResult;
    }
    const std::string features = Features(pcm);
    ASSERT_EQ(features.size() % 156, 0u);
    ASSERT_GT(features.size(), 0u);
    Recogniser r(kSet + "/", 0);
    ASSERT_EQ(r.initialised, QVR_OK) << LastError(r.h);
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(QVR_Start(r.h), QVR_OK);
        const RunLog run = Recognise(r.h, features, 156, true);
        ASSERT_EQ(run.result, QVR_OK_RECOGNITION_DONE) << Seen(run) << LastError(r.h);
        _QVR_Result best{};
        ASSERT_EQ(QVR_GetResult(r.h, 0, &best), QVR_OK);
        EXPECT_EQ(best.szResult, pcmBest);
        EXPECT_EQ(QVR_Stop(r.h), QVR_OK);
    }
}
