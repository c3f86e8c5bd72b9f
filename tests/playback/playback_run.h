#pragma once
// A run of "/Playback" under the real cleanerd, in a fresh root with the simulated loudspeaker
// (its tape and journal under ROOT/usr/data/sim/audio). The test process joins the run's port
// map as "/Probe": it sends the requests other services send and records "PlaybackState". A
// process joins the port map of one run only, so each run is a test program of its own.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/playback_service_message.h"
#include "supervisor/cleanerd_run.h"

namespace playback_run {

// The robot clock twice as fast as the wall clock: a 30 s sound plays in 15 s.
constexpr int TIME_SCALE = 2;

struct Publication_t {
    int nId;     // 0xA04 begin, 0xA03 done
    int nValue;  // the payload's i32
};

class CPlaybackRun {
public:
    // `dataSet`: the folder copied to ROOT/usr/data/tts/ ("" for none).
    CPlaybackRun(const std::string& caseName, const std::string& dataSet);
    ~CPlaybackRun();

    // Starts cleanerd with "/Playback" and joins its port map; false with the reason.
    bool Start(std::string* error);
    // Ends the run with the final form; false when cleanerd did not end cleanly.
    bool Finish(std::string* error);

    CPlaybackServiceMessage& Playback() { return *m_poPlayback; }
    CCleanerdRun& Cleanerd() { return m_oCleanerd; }
    std::string Output() const { return m_oCleanerd.Output(m_nCleanerd); }
    std::string HostPath(const std::string& robotPath) const;

    // Publications on "PlaybackState" until `count` have come since the last call (at most
    // `timeoutMs`); all of them.
    std::vector<Publication_t> Await(size_t count, int timeoutMs = 120000);
    // A request as a sender that does not check it: `payload` as it stands, `length` as the
    // payload length the body gives.
    int SendRaw(int id, int param, const std::string& payload, int length);
    // "/PlayerSemaphore" as it stands (-1 when it does not open).
    int SemaphoreCount() const;
    // Waits until the semaphore is back to 0: true when it is.
    bool AwaitIdleSemaphore() const;

private:
    CCleanerdRun m_oCleanerd;
    std::string m_strCase;
    std::string m_strDataSet;
    pid_t m_nCleanerd = -1;
    bool m_bJoined = false;
    std::unique_ptr<CPlaybackServiceMessage> m_poPlayback;
};

// Samples of a sound told apart from any other by its `seed` (never silent).
std::vector<int16_t> Sound(int seed, int samples);
void WriteSound(const std::string& hostPath, const std::vector<int16_t>& samples);
// What the loudspeaker played so far, and its journal's lines.
std::vector<int16_t> Tape(const CPlaybackRun& run);
std::vector<std::string> Journal(const CPlaybackRun& run);
// The tape position of the journal's speaker settings from line `from` on, from the first that
// switches it on: (on, position).
std::vector<std::pair<bool, long long>> SpeakerSettings(const CPlaybackRun& run, size_t from);
// Waits until the speaker is off again after a sound (it is switched off after the done, once
// the device has played what it was given): true when it is.
bool AwaitSpeakerOff(const CPlaybackRun& run, size_t from);
// `samples` padded with silence to whole 128-sample periods, as the driver plays them.
std::vector<int16_t> Padded(std::vector<int16_t> samples);
// The ids of the publications, in order.
std::vector<int> Ids(const std::vector<Publication_t>& publications);
// `count` begin/done pairs.
std::vector<int> Pairs(int count);
// The sounds one after the other as the driver plays them.
std::vector<int16_t> Joined(const std::vector<std::vector<int16_t>>& sounds);

// The tests of a program's one run: the suite starts it before its first test, and each test
// begins with the list idle and ends with "/PlayerSemaphore" back to 0.
class APlaybackRunTest : public ::testing::Test {
protected:
    // `beforeStart` runs once the run's IPC prefix is this process's (null: nothing).
    static void StartRun(const std::string& caseName, const std::string& dataSet, void (*beforeStart)());
    static void EndRun();
    static CPlaybackRun& Run() { return *s_poRun; }
    // Ends the run with the final form (the tests after it have no run).
    static bool FinishRun(std::string* error);

    void SetUp() override;
    void TearDown() override;

    // Writes the sound under the root: the robot path of its request.
    static std::string Put(const std::string& name, const std::vector<int16_t>& samples);
    // A sound file request as the application sends it.
    static int Play(const std::string& robotPath, int priority);
    // The tape from this test's start on, once the speaker is off after the last sound.
    std::vector<int16_t> NewTape() const;

    size_t m_nTape = 0;
    size_t m_nJournal = 0;

private:
    static CPlaybackRun* s_poRun;
    static std::string s_strStartError;
    static bool s_bFinished;
};

}  // namespace playback_run
