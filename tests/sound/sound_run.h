#pragma once
// A run of "/Sound" under the real cleanerd in a fresh root. The test process joins the run's
// port map and stands in for every service "/Sound" talks to: it sends what "/Event",
// "/Keyword", "/VR", "/SSL" and "/Playback" send and records, in the order "/Sound" sent them,
// the requests that reach "/Keyword", "/VR", "/SSL" and "/LS" and the publications on
// "SoundAck". Where "/Sound" reads the feature ring, the test process creates and writes it as
// the keyword service would. A process joins the port map of one run only, so each run is a
// test program of its own.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "osac/shared_memory.h"
#include "supervisor/cleanerd_run.h"

namespace sound_run {

// The robot clock four times as fast as the wall clock: the coordinator's waits pass quickly.
constexpr int TIME_SCALE = 4;

struct Sent_t {
    std::string strTo;  // "/Keyword", "/VR", "/SSL", "/LS", or "SoundAck" for a publication
    int nId = 0;
    std::vector<int32_t> vecInts;  // the payload's int32, as many as it holds
    long long nTimeUs = 0;         // robot time of the send
    bool operator==(const Sent_t& other) const;
};

// What a test expects: receiver and id, and the payload's first int32 where given.
struct Expected_t {
    std::string strTo;
    int nId;
    std::vector<int32_t> vecInts;
};

// `sent` matches `expected` in order, each payload starting with the expected values.
::testing::AssertionResult Matches(const std::vector<Expected_t>& expected, const std::vector<Sent_t>& sent);
// A voice code as "SoundAck" carries it: code, then the angle in the second int32's low half.
Expected_t Code(int code);
Expected_t CodeWithAngle(int code, short angle);

class CSoundRun {
public:
    // `stressTest`: the value of "STRESSTEST" in the run's parameter file.
    CSoundRun(const std::string& caseName, const std::string& stressTest);
    ~CSoundRun();

    bool Start(std::string* error);
    bool Finish(std::string* error);
    std::string Output() const { return m_oCleanerd.Output(m_nCleanerd); }

    // Runs `send`, then a marker request that "/Sound" passes on to "/VR"; everything "/Sound"
    // sent up to the marker, in order, without it. Whatever "/Sound" does with what `send` sent
    // is done by then, as it handles its messages one at a time.
    std::vector<Sent_t> Exchange(const std::function<void()>& send);

    // What the application, "/Keyword", "/VR", "/SSL" and "/Playback" send.
    void SetActuationMode(int mode);
    void Keyword(int featureStart, int featureEnd, int pcmStart, int pcmEnd, int index);
    void Clap(int position);
    void Recognised(int index, const char* text, unsigned confidence);
    void Localised(short azimuth, short valid);
    void PlayBegin();
    void PlayDone();
    void MicStatus(int* energy, int* power);
    // A control request (0x1334 to 0x1339) with its int32 value.
    void Control(int id, int value);

    // The feature ring as the keyword service makes it, with its write index at `index`.
    bool CreateFeatureRing(unsigned index);
    void DestroyFeatureRing();

private:
    std::vector<Sent_t> Collect(int timeoutMs);

    CCleanerdRun m_oCleanerd;
    std::string m_strStressTest;
    pid_t m_nCleanerd = -1;
    bool m_bJoined = false;
    std::unique_ptr<OSAC::CSharedMemory> m_poRing;
};

// The tests of a program's one run: the suite starts it before its first test.
class ASoundRunTest : public ::testing::Test {
protected:
    // Once per program: later calls keep the run that started first.
    static void StartRun(const std::string& caseName, const std::string& stressTest);
    static void EndRun();
    static CSoundRun& Run() { return *s_poRun; }

    void SetUp() override;
    void TearDown() override;

    // Playback idle, home mode while stopped, no utterance with "/VR", no feature ring.
    static void Settle();
    // A keyword at home handed over to "/VR": what "/Sound" sent for it.
    static std::vector<Sent_t> HandOver(int pcmStart);
    // A keyword at home handed over and the recognition result `index`: the record end to "/LS"
    // and then `answer`.
    static ::testing::AssertionResult Recognition(int pcmStart, int index, const char* text,
                                                  unsigned confidence, const std::vector<Expected_t>& answer);

private:
    static CSoundRun* s_poRun;
    static std::string s_strStartError;
};

}  // namespace sound_run
