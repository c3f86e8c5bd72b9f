// The keyword service's run (keyword_run.h) at twice the robot's pace: its steps follow the
// scene in order, each waiting for the PCM write index to reach its moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "audio/sim_audio_wav.h"
#include "catalog/feature_ring.h"
#include "catalog/keyword_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/vr_service_message.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "driver/record_ring.h"
#include "keyword/keyword_run.h"
#include "keyword/keyword_scene.h"
#include "osac/shared_memory.h"
#include "supervisor/cleanerd_run.h"
#include "support/poll_for.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace fs = std::filesystem;
using namespace keyword_run;

namespace {

// Overlapping matches count too, since the search resumes one character after the last hit: "aa"
// occurs twice in "aaa". The log check relies on an exact number, so it passes a whole message and
// not a fragment.
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The stamps of the feature frames written between entries `from` and `to` (frame slots).
std::vector<uint32_t> Stamps(const CRingView<FEATURE_RING_T>& ring, uint32_t from, uint32_t to) {
    // A frame's stamp sits in the first entry after its values: the keyword test compares frame
    // 0's values at entries 0 to 38 and its stamp at entry 39. The loop therefore starts one frame
    // after `from` and includes `to`. Indexes may run past the ring's end, because the modulo
    // folds them back when reading.
    std::vector<uint32_t> stamps;
    for (uint32_t entry = from + FEATURE_RING_FRAME_VALUES; entry <= to; entry += FEATURE_RING_FRAME_VALUES)
        stamps.push_back(static_cast<uint32_t>(ring->asEntries[entry % FEATURE_RING_ENTRIES].fPcmStamp));
    return stamps;
}

// Largest step between consecutive stamps.
uint32_t LargestStep(const std::vector<uint32_t>& stamps) {
    // Adding the ring length before the subtraction keeps the unsigned difference right across a
    // wrap: from RECORD_RING_FRAMES - 400 to 0 it gives 400. Equal stamps give 0, as do fewer than
    // two stamps. A step backwards would show up as nearly a whole ring.
    uint32_t largest = 0;
    for (size_t i = 1; i < stamps.size(); ++i)
        largest = std::max(largest, (stamps[i] + RECORD_RING_FRAMES - stamps[i - 1]) % RECORD_RING_FRAMES);
    return largest;
}

// fe_run's frames (one line of 39 values each) for `samples`.
std::vector<std::vector<float>> FeRun(const std::vector<int16_t>& samples, const std::string& folder,
                                      bool raw) {
    // Both files have fixed names inside `folder`, so a second call overwrites the first call's
    // input and output. Callers must use the returned frames, not the files.
    const std::string in = folder + "/channel3.wav";
    const std::string out = folder + "/frames.txt";
    // EXPECT is used because ASSERT needs a function that returns void. After a failure the
    // function still returns, and the caller has to check the number of frames and their length.
    EXPECT_EQ(0, SimAudioWriteWav(in, 1, RATE, samples));
    const std::string command =
        std::string("'") + FE_RUN + "' --nr 1 " + (raw ? "--raw '" : "'") + in + "' '" + out + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::vector<std::vector<float>> frames;
    std::ifstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        std::vector<float> frame;
        // Reading ends at the line's end or at the first text that is not a number, so a damaged
        // line gives a short frame, which the caller's check for 39 values catches.
        for (float value = 0; values >> value;)
            frame.push_back(value);
        frames.push_back(frame);
    }
    return frames;
}

}  // namespace

// A service without its capture or without its rings: it says so, records nothing, and leaves
// nothing it created when it ends. Runs first: roots and prefixes of their own, no probe.
TEST(KeywordBareRun, WithoutCaptureOrRingTheServiceSaysSoAndLeavesNothing) {
    // A prefix that leaves room for every name of the run but the feature ring's (IPC names hold
    // at most 127 characters): that ring can be neither opened nor created.
    const char* pcPrefix = std::getenv("CLEANER_IPC_PREFIX");
    const size_t nPrefix = std::string(pcPrefix != nullptr ? pcPrefix : "/supervisor_").size();
    // Keeps 103 - nPrefix at 24 or more, so the subtraction cannot underflow and the resize below
    // pads the 15-character name rather than cutting it.
    ASSERT_LT(nPrefix, 80u);
    std::string longCase = "keyword_no_ring";
    // Prefix and case name together come to 103 characters. With the default prefix of 12, for
    // example, the case name is filled up to 91.
    longCase.resize(103 - nPrefix, 'x');
    struct Case {
        std::string strCase;
        // Null stands for a case without a channel count; the service then reports MIC_Channel 0.
        const char* pcChannels;
        const char* pcLine;
        // Tells whether the rings are expected to exist, which decides both what is inspected
        // while the service runs and how it comes to an end.
        bool bRings;
    } const cases[] = {
        {"keyword_bare_run", "3", "the microphones do not open with MIC_Channel 3", true},
        {"keyword_no_channels", nullptr, "the microphones do not open with MIC_Channel 0", true},
        {longCase, "4", "cannot work without the shared-memory rings", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcLine);
        CCleanerdRun run(c.strCase);
        run.WriteFile(CCleanerdRun::PortMapPath(), kPortMap);
        run.WriteFile(std::string(CCleanerdRun::ParameterFolder()) + "/Keyword.xml",
                      KeywordParameters(c.pcChannels));
        const pid_t cleanerd = run.StartServices(CLEANERD, {"/collector_T", "/Keyword"});
        ASSERT_TRUE(run.WaitForOutput(cleanerd, "---------------------\n", kWaitMs)) << run.Output(cleanerd);
        ASSERT_TRUE(run.WaitForOutput(cleanerd, c.pcLine, kWaitMs)) << run.Output(cleanerd);
        const std::string pcmName = SystemName(run.IpcPrefix(), RECORD_RING_NAME);
        if (c.bRings) {
            const std::vector<std::string> objects = run.NamedObjects();
            EXPECT_NE(objects.end(), std::find(objects.begin(), objects.end(), pcmName));
            CRingView<RECORD_RING_T> pcm(pcmName);
            ASSERT_TRUE(pcm.IsMapped());
            // An index of 0 right after mapping would prove little. The pause gives a recorder
            // time to move it, had one started.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(0u, pcm.WriteIndex()) << "no audio is recorded";
        }
        if (c.bRings) {
            // Here the service keeps running without its microphones, so a second supervisor
            // process has to tell the first to finish, and a clean exit code of 0 is demanded. In
            // the other case the supervisor stops by itself and only -1 is ruled out.
            EXPECT_EQ(0, run.Run(CLEANERD, {kNode, CCleanerdRun::PortMapPath(), "-final", "-all"}));
            EXPECT_EQ(0, run.WaitForExit(cleanerd, kWaitMs)) << run.Output(cleanerd);
        } else {
            // The service ends without crashing, and the supervisor stops the robot.
            EXPECT_TRUE(run.WaitForOutput(cleanerd, "/Keyword could not initialise", kWaitMs))
                << run.Output(cleanerd);
            EXPECT_NE(-1, run.WaitForExit(cleanerd, kWaitMs)) << run.Output(cleanerd);
        }
        // Looked up after the supervisor has exited, because until then the rings are rightly
        // there. The ring view above has also gone out of scope by now.
        for (const std::string& object : run.NamedObjects())
            EXPECT_EQ(std::string::npos, object.find("ROBO_")) << object << " is left";
    }
}

// One run is shared by the whole suite, since the scene plays through once and each test picks up
// where the one before left the service. Tests must stay in this order: the second sets the mode
// that the third repeats, and the last one ends the run.
class KeywordRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_poRun = new CKeywordRun("keyword_run", 2);
        // An empty error text is what SetUp takes for a successful start, so a failure that gives
        // no reason must be given one here.
        if (!s_poRun->Start(&s_strError) && s_strError.empty())
            s_strError = "the run did not start";
    }
    static void TearDownTestSuite() {
        delete s_poRun;
        s_poRun = nullptr;
    }
    // A fatal failure here makes GoogleTest skip the test body, so after a failed start no test
    // touches a half-started run, and each reports the reason.
    void SetUp() override { ASSERT_TRUE(s_strError.empty()) << s_strError; }

    static CKeywordRun& Run() { return *s_poRun; }

private:
    static CKeywordRun* s_poRun;
    static std::string s_strError;
};

CKeywordRun* KeywordRun::s_poRun = nullptr;
std::string KeywordRun::s_strError;

TEST_F(KeywordRun, RingsStartAfreshAndHoldEveryChannelSampleExact) {
    CKeywordRun& run = Run();
    // The rings were made beforehand with other header words; the service's start zeroes them.
    EXPECT_TRUE(test_support::PollFor(
        [&] { return (*run.m_poPcm)->nReserved == 0 && (*run.m_poFeature)->nReserved == 0; }, kWaitMs));
    EXPECT_EQ(0u, run.m_poFeature->WriteIndex()) << "no front end has run yet";
    // Collects the different write positions that polling happens to catch. Polling may miss some,
    // but those it sees must be multiples of 400, because the index moves on by whole blocks.
    std::vector<uint32_t> seen;
    ASSERT_TRUE(test_support::PollFor(
        [&] {
            const uint32_t write = run.m_poPcm->WriteIndex();
            if (seen.empty() || seen.back() != write)
                seen.push_back(write);
            return static_cast<int>(write) >= TONES_END;
        },
        kWaitMs));
    for (uint32_t write : seen)
        EXPECT_EQ(0u, write % 400) << write;
    const RECORD_RING_T* ring = run.m_poPcm->Get();
    for (int k = 0; k < 4; ++k) {
        // Mismatches are summed per channel so that a shifted or swapped channel gives one number
        // instead of thousands of messages. The scene has a different tone on each channel here,
        // so a swap cannot go unnoticed.
        int mismatches = 0;
        for (int i = 0; i < TONES_END; ++i)
            mismatches += ring->anFrames[i][k] != run.m_stScene.avecChannels[k][i];
        EXPECT_EQ(0, mismatches) << "channel " << k;
    }
}

TEST_F(KeywordRun, KeywordModeWritesTheFrontEndsFramesAndSpotsTheKeyword) {
    CKeywordRun& run = Run();
    ASSERT_TRUE(run.AwaitSceneFrame(3 * RATE));
    ASSERT_EQ(0, run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, eACTUATIONMODE_HOME_STOP));
    Publication_t keyword;
    ASSERT_TRUE(run.Await(eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT, &keyword)) << run.Output();
    // Reading the requests also takes them: later tests expect just what was sent since the
    // previous call. Leaving out a call would carry old requests into the next comparison.
    EXPECT_EQ(std::vector<int>{eVRSERVICE_REQUEST_CACHING_ON}, run.VRRequests());
    const int featureStart = keyword.anValues[0];
    const int featureEnd = keyword.anValues[1];
    const int pcmStart = keyword.anValues[2];
    const int pcmEnd = keyword.anValues[3];
    EXPECT_EQ(2, keyword.anValues[4]) << "그만해";
    // The stretches bracket the phrase, with less than a second around it.
    EXPECT_LE(pcmStart, PHRASE_AT);
    EXPECT_GE(pcmStart, PHRASE_AT - RATE);
    EXPECT_GE(pcmEnd, run.m_stScene.nPhraseEnd);
    EXPECT_LE(pcmEnd, run.m_stScene.nPhraseEnd + RATE);
    // Audio positions fall on whole blocks of 400 samples and feature positions on whole frames of
    // 39 values.
    EXPECT_EQ(0, pcmStart % 400);
    EXPECT_EQ(0, featureStart % 39);
    EXPECT_EQ(0, featureEnd % 39);
    const CRingView<FEATURE_RING_T>& features = *run.m_poFeature;
    // The entry at featureEnd holds the stamp of the frame before it, so the writer must have
    // moved past it before the stamps are compared.
    ASSERT_TRUE(test_support::PollFor(
        [&] { return static_cast<int>(features.WriteIndex()) > featureEnd + 39; }, kWaitMs));
    EXPECT_LE(features->asEntries[featureStart].fPcmStamp, static_cast<float>(PHRASE_AT));
    EXPECT_GE(features->asEntries[featureEnd].fPcmStamp, static_cast<float>(run.m_stScene.nPhraseEnd));

    // The first frame comes after four blocks; both frames of a block carry the position after it.
    const uint32_t start = static_cast<uint32_t>(features->asEntries[39].fPcmStamp) - 4 * 400;
    // Forty frames, two to a block: frames 0 and 1 are stamped start + 1600, frames 2 and 3 start
    // + 2000, and so on.
    const std::vector<uint32_t> stamps = Stamps(features, 0, 40 * 39);
    for (size_t f = 0; f < stamps.size(); ++f)
        EXPECT_EQ(start + 1600 + 400 * (f / 2), stamps[f]) << "frame " << f;
    // Channel 3 from there on through fe_run: the same frames, normalised and raw, until the
    // keyword closes the stream's reverberation estimate.
    const int kBlocks = 60;
    // Taken from the ring, so fe_run gets the very samples the service heard. With the first two
    // frames after block 4 and two more per block, 60 blocks give (60 - 3) * 2 = 114 frames,
    // enough for the 100 compared.
    std::vector<int16_t> channel3;
    for (uint32_t i = start; i < start + kBlocks * 400; ++i)
        channel3.push_back((*run.m_poPcm)->anFrames[i][3]);
    for (bool raw : {false, true}) {
        const std::vector<std::vector<float>> expected = FeRun(channel3, run.Root() + "/tmp", raw);
        ASSERT_GE(expected.size(), 100u);
        for (size_t f = 0; f < 100; ++f) {
            ASSERT_EQ(39u, expected[f].size());
            for (size_t j = 0; j < 39; ++j) {
                // No modulo is needed: this is the first stream, which began at entry 0, and 100
                // frames take up 3900 entries.
                const FEATURE_RING_ENTRY_T& entry = features->asEntries[f * 39 + j];
                const float value = raw ? entry.fRaw : entry.fNormalised;
                // The tolerance is absolute up to a magnitude of 1 and relative above it: an
                // expected 50 may differ by 0.001.
                ASSERT_NEAR(expected[f][j], value, 2e-5f * std::max(1.0f, std::fabs(expected[f][j])))
                    << (raw ? "raw" : "normalised") << " frame " << f << " value " << j;
            }
        }
    }
}

TEST_F(KeywordRun, TheSameModeKeepsTheFrontEndAndAnotherRestartsIt) {
    CKeywordRun& run = Run();
    struct Case {
        int nMode;
        bool bRestarts;
        std::vector<int> vecVR;
    } const cases[] = {
        {eACTUATIONMODE_HOME_STOP, false, {eVRSERVICE_REQUEST_CACHING_ON}},
        {eACTUATIONMODE_SHOP_STOP, true, {eVRSERVICE_REQUEST_CACHING_OFF}},
    };
    for (const Case& c : cases) {
        // Taken before the request, so that the stamps read below span the moment of the switch.
        const uint32_t from = run.m_poFeature->WriteIndex();
        ASSERT_EQ(0, run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, c.nMode));
        ASSERT_TRUE(
            test_support::PollFor([&] { return run.m_poFeature->WriteIndex() >= from + 30 * 39; }, kWaitMs));
        // The range begins with the last stamp from before the request and stays two frames short
        // of what was awaited. A new stream starting at write - 400 stamps its first frame write -
        // 400 + 1600, hence a gap of at least 1200, while an undisturbed stream steps by 0 or 400.
        const uint32_t step = LargestStep(Stamps(*run.m_poFeature, from - 39, from + 28 * 39));
        // A new stream starts a block behind the writer and writes its first frame after four.
        if (c.bRestarts)
            EXPECT_GE(step, 1200u);
        else
            EXPECT_EQ(400u, step);
        // Repeating the mode still sends "/VR" its caching request, even though the front end
        // carries on.
        EXPECT_EQ(c.vecVR, run.VRRequests());
    }
    ASSERT_LT(static_cast<int>(run.m_poPcm->WriteIndex()), CLAP_SCENE_AT) << "the scene ran ahead";
}

TEST_F(KeywordRun, ClapModeStopsTheFrontEndAndHearsADoubleClap) {
    CKeywordRun& run = Run();
    // Listening starts in the cleaning noise, as it does when the robot starts to clean.
    ASSERT_TRUE(run.AwaitSceneFrame(CLAP_SCENE_AT + RATE / 10));
    // The clap scene is known to be detected when listening starts within its first second, so a
    // later start would make a miss meaningless.
    ASSERT_LT(static_cast<int>(run.m_poPcm->WriteIndex()), CLAP_SCENE_AT + RATE) << "the scene ran ahead";
    ASSERT_EQ(0, run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING, eACTUATIONMODE_HOME_CLEANING));
    // Once the request is handled the feature ring stands still.
    uint32_t stopped = 0;
    ASSERT_TRUE(test_support::PollFor(
        [&] {
            stopped = run.m_poFeature->WriteIndex();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return stopped == run.m_poFeature->WriteIndex();
        },
        kWaitMs));
    // Two equal readings could still fall into a pause between writes; a longer look confirms that
    // the index really stands.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(stopped, run.m_poFeature->WriteIndex()) << "the front end ended with the request";
    Publication_t clap;
    ASSERT_TRUE(run.Await(eKEYWORDSERVICE_PUBLISH_CLAP_RESULT, &clap)) << run.Output();
    // Where the detector places it: shortly after the second clap.
    EXPECT_GE(clap.anValues[0], FIRST_CLAP_AT - RATE);
    EXPECT_LE(clap.anValues[0], SECOND_CLAP_AT + RATE / 2);
    EXPECT_EQ(0, clap.anValues[0] % 400);
    EXPECT_TRUE(run.VRRequests().empty());
}

TEST_F(KeywordRun, MicrophoneCheckMeasuresTheToneOnTwoChannelsAndRefusesASecondCheck) {
    CKeywordRun& run = Run();
    ASSERT_TRUE(run.AwaitSceneFrame(MIC_TONE_AT + RATE / 10));
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_CHECK_MIC));
    // Sending succeeds for both requests; the refusal shows only in the missing second
    // publication.
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_CHECK_MIC));
    Publication_t status;
    ASSERT_TRUE(run.Await(eKEYWORDSERVICE_PUBLISH_MIC_STATUS, &status)) << run.Output();
    EXPECT_LT(static_cast<int>(run.m_poPcm->WriteIndex()), MIC_TONE_END) << "the check heard the tone only";
    ExpectToneFigures(run, status.anValues);
    for (const Publication_t& publication : run.Receive(1000))
        EXPECT_NE(eKEYWORDSERVICE_PUBLISH_MIC_STATUS, publication.nId) << "the second check was refused";
}

TEST_F(KeywordRun, WriteIndexWrapsAndAFailedCaptureIsLoggedOnceAndRetried) {
    CKeywordRun& run = Run();
    uint32_t last = 0;
    bool wrapped = false;
    ASSERT_TRUE(test_support::PollFor(
        [&] {
            const uint32_t write = run.m_poPcm->WriteIndex();
            EXPECT_EQ(0u, write % 400);
            EXPECT_LT(write, RECORD_RING_FRAMES);
            // Stays true once the index has fallen below its last value. Waiting for 4000 after
            // that ensures the frames compared below belong to the second lap.
            wrapped = wrapped || write < last;
            last = write;
            return wrapped && write >= 4000;
        },
        kWaitMs));
    const RECORD_RING_T* ring = run.m_poPcm->Get();
    for (int k = 0; k < 4; ++k) {
        int mismatches = 0;
        for (int i = 0; i < 4000; ++i)
            mismatches += ring->anFrames[i][k] != run.m_stScene.avecChannels[k][RECORD_RING_FRAMES + i];
        EXPECT_EQ(0, mismatches) << "channel " << k << " after the wrap";
    }
    const std::string failure = "[CRecordWork::DoProcess] capture read failed";
    ASSERT_TRUE(run.m_oCleanerd.WaitForOutput(run.m_nCleanerd, failure, kWaitMs)) << run.Output();
    const uint32_t after = run.m_poPcm->WriteIndex();
    ASSERT_TRUE(test_support::PollFor([&] { return run.m_poPcm->WriteIndex() >= after + 8000; }, kWaitMs))
        << "recording goes on after the failure";
    // Counted after another 8000 frames have been recorded, so messages from repeated attempts
    // would be in the output by now.
    EXPECT_EQ(1u, Count(run.Output(), failure));
    // The service answers meanwhile.
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_CHECK_MIC));
    Publication_t status;
    EXPECT_TRUE(run.Await(eKEYWORDSERVICE_PUBLISH_MIC_STATUS, &status)) << run.Output();
}

TEST_F(KeywordRun, JobsWaitingForAudioStopAndTheRingsItOnlyOpenedStay) {
    CKeywordRun& run = Run();
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_RECORD_FINALIZE_MSG));
    uint32_t standing = 0;
    ASSERT_TRUE(test_support::PollFor(
        [&] {
            // Two equal readings 100 ms apart mean that the recorder has stopped. The value is
            // kept to show at the end that nothing was recorded afterwards.
            const uint32_t before = run.m_poPcm->WriteIndex();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            standing = run.m_poPcm->WriteIndex();
            return before == standing;
        },
        kWaitMs));
    // Front end, spotter and microphone check all wait for audio that never comes; then the
    // service is told to switch, and at last to end.
    ASSERT_EQ(0, run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, eACTUATIONMODE_SHOP_STOP));
    // Refused while the spotter waits: a second job would ask "/VR" again.
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_START_MSG));
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_CHECK_MIC));
    ASSERT_EQ(0, run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING, eACTUATIONMODE_SHOP_CLEANING));
    ASSERT_EQ(0, run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, eACTUATIONMODE_HOME_STOP));
    ASSERT_EQ(0, run.Send(eKEYWORDSERVICE_REQUEST_FRONTEND_FINALIZE_MSG));
    std::string error;
    ASSERT_TRUE(run.Finish(&error)) << error;
    EXPECT_EQ(standing, run.m_poPcm->WriteIndex());
    for (const Publication_t& publication : run.m_vecLate)
        ADD_FAILURE() << "published 0x" << std::hex << publication.nId << " without audio";
    const std::vector<int> vr = run.VRRequests();
    // One request for each of the two stop modes sent, and none for the refused start or the
    // cleaning mode. The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ((std::vector<int>{eVRSERVICE_REQUEST_CACHING_OFF, eVRSERVICE_REQUEST_CACHING_ON}), vr);
    // Looked up after the service has ended. It removes rings it created itself, as KeywordBareRun
    // checks, but these existed before it started.
    const std::vector<std::string> objects = run.m_oCleanerd.NamedObjects();
    for (const char* name : {RECORD_RING_NAME, FEATURE_RING_NAME})
        EXPECT_NE(objects.end(),
                  std::find(objects.begin(), objects.end(), SystemName(run.m_oCleanerd.IpcPrefix(), name)))
            << name << " was made by another process";
}
