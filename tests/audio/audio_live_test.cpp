// The microphones hearing the simulated room: the capture driver through real ALSA against the
// live source, written here as the simulator writes it. Device 1 overruns once when the live
// source reaches frame 6000 (block 15), so the fault options still reach the driver's failure path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Keyword/record_work.h"
#include "audio/audio_fixture.h"
#include "audio/sim_audio_files.h"
#include "audio/sim_audio_live.h"
#include "driver/playback.h"
#include "driver/playback_driver.h"
#include "driver/record.h"
#include "driver/record_device_driver.h"
#include "osal/host.h"

namespace {

using namespace audio_test;

constexpr int kBlock = RECORD_PERIOD_FRAMES;
constexpr int kOverrunBlock = 15;

std::string ObjectName() {
    char name[256];
    return HOST_IpcName("simaudio", name, sizeof(name));
}

// The sample the live source gives ring channel `c` of run frame `f`: each says where it came from.
int16_t Rendered(int64_t f, int c) {
    return static_cast<int16_t>((f * 4 + c) % 32749);
}

// The simulator's side in a thread of its own: after every block it waits for the readers, as a
// lockstep run does before its next packet. It starts once all three devices have started.
class CSimulator {
public:
    explicit CSimulator(int blocks) : m_nBlocks(blocks) {}
    void Run() {
        m_oThread = std::thread([this] {
            CSimAudioLiveWriter writer;
            if (!writer.Open())
                return;
            SimAudioLive_t* live = SimAudioLiveObject();
            for (;;) {
                int started = 0;
                for (const SimAudioLiveReader_t& r : live->asReader)
                    started += r.nPid.load() != 0 && r.nRead.load() >= 0;
                if (started == 3 || m_bStop.load())
                    break;
                usleep(1000);
            }
            std::vector<int16_t> block(kBlock * SIM_AUDIO_LIVE_CHANNELS);
            for (int b = 0; b < m_nBlocks && !m_bStop.load(); ++b) {
                for (int n = 0; n < kBlock; ++n) {
                    for (int c = 0; c < SIM_AUDIO_LIVE_CHANNELS; ++c)
                        block[n * SIM_AUDIO_LIVE_CHANNELS + c] = Rendered(b * kBlock + n, c);
                }
                writer.Publish(block.data(), kBlock);
                m_nWaitsGivenUp += writer.WaitForReaders(20000) ? 0 : 1;
            }
        });
    }
    void Join() {
        m_bStop = true;
        if (m_oThread.joinable())
            m_oThread.join();
    }
    int WaitsGivenUp() const { return m_nWaitsGivenUp.load(); }

private:
    int m_nBlocks;
    std::thread m_oThread;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nWaitsGivenUp{0};
};

class LiveCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WriteConfig("--live --overrun 1:6000");
        // The run makes the object before its processes start.
        const int fd = shm_open(ObjectName().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, SIM_AUDIO_LIVE_BYTES));
        close(fd);
    }
    static void TearDownTestSuite() { shm_unlink(ObjectName().c_str()); }

    CCaptureRing m_oRing;
    CRecordDeviceDriver m_oDriver;
};

// Every block the simulator renders reaches the ring whole, in the ring's channel order
// ("plughw:0,0" microphone 0 and the centre, "plughw:0,1" microphone 2, "plughw:0,2"
// microphone 1, as rendered), with no block dropped: the simulator waited for each read. The
// injected overrun costs its block, as on the robot; capture then goes on, all channels together.
TEST_F(LiveCapture, TheRingGetsEveryRenderedBlockInOrderAndAnOverrunCostsOne) {
    const int blocks = 20;
    CSimulator simulator(blocks);
    RECORD_RING_T* ring = m_oRing.Get();
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    simulator.Run();
    std::vector<int> results;
    for (int b = 0; b < blocks; ++b)
        results.push_back(m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
    EXPECT_EQ(0, m_oDriver.Close());
    simulator.Join();
    EXPECT_EQ(0, simulator.WaitsGivenUp());
    for (int b = 0; b < blocks; ++b)
        EXPECT_EQ(b == kOverrunBlock ? -1 : 0, results[static_cast<size_t>(b)]) << "block " << b;
    ASSERT_EQ(static_cast<uint32_t>((blocks - 1) * kBlock), ring->nWriteIndex);
    for (int i = 0; i < (blocks - 1) * kBlock; ++i) {
        // The block of the overrun is missing from the ring.
        const int64_t f = i < kOverrunBlock * kBlock ? i : i + kBlock;
        const int16_t expected[4] = {Rendered(f, 0), Rendered(f, 1), Rendered(f, 2), Rendered(f, 3)};
        ASSERT_EQ(0, std::memcmp(expected, ring->anFrames[i], sizeof(expected))) << "ring frame " << i;
    }
}

// A device left open but never read holds the simulator back only so long: its wait gives up,
// and a closed device holds nobody back.
TEST_F(LiveCapture, ReadersThatStopHoldTheSimulatorBackOnlySoLong) {
    CSimAudioLiveWriter writer;
    ASSERT_TRUE(writer.Open());
    std::vector<int16_t> block(kBlock * SIM_AUDIO_LIVE_CHANNELS, 1);
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    writer.Publish(block.data(), kBlock);
    EXPECT_FALSE(writer.WaitForReaders(300));
    EXPECT_EQ(0, m_oDriver.Close());
    EXPECT_TRUE(writer.WaitForReaders(300));
}

// A simulator that renders no block (its clock stands while the service stops, in lockstep): a
// read with a time-out comes back without a block and the ring untouched, and the record job,
// waiting in such reads, ends once told to stop instead of waiting for audio that never comes.
TEST_F(LiveCapture, WhileNoBlockComesAReadReturnsAndTheRecordJobStops) {
    RECORD_RING_T* ring = m_oRing.Get();
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    EXPECT_EQ(RECORD_NO_BLOCK, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 20));
    EXPECT_EQ(0u, ring->nWriteIndex);
    CRecordWork oJob(reinterpret_cast<char*>(ring));
    oJob.SetRecordDevice(&m_oDriver);
    std::atomic<bool> bEnded{false};
    std::thread oWorker([&] {
        oJob.DoProcess(nullptr, 0);
        bEnded = true;
    });
    // The job is under way, waiting for a block, before it is told to stop.
    usleep(50000);
    EXPECT_FALSE(bEnded.load());
    oJob.DoFinalize();
    oWorker.join();
    EXPECT_TRUE(bEnded.load());
    EXPECT_EQ(0u, ring->nWriteIndex);
    EXPECT_EQ(0, m_oDriver.Close());
}

// The loudspeaker plays on the simulator's clock, as the microphones read on it: a sound of one
// second lasts one second of rendered sound (a block short to a few long: its last period is
// padded), however fast the simulator renders on the machine's clock (here a block every
// millisecond or so).
TEST_F(LiveCapture, ASoundLastsItsLengthOnTheSimulatorsClock) {
    const int frames = 16000;
    std::vector<int16_t> sound = Signal(0, 1, frames);
    const int64_t tapeBefore = SimAudioTapeFrames(AudioFolder());
    CPlaybackDriver oSpeaker;
    ASSERT_EQ(0, oSpeaker.Open("default", 0));
    SimAudioLive_t* live = SimAudioLiveObject();
    ASSERT_NE(nullptr, live);
    std::atomic<int64_t> startedAt{-1}, playedAt{-1};
    std::thread simulator([&] {
        CSimAudioLiveWriter writer;
        if (!writer.Open())
            return;
        std::vector<int16_t> block(kBlock * SIM_AUDIO_LIVE_CHANNELS, 0);
        // Renders until the whole sound is on the tape, noting when the loudspeaker started.
        for (int b = 0; b < 5000 && playedAt.load() < 0; ++b) {
            for (const SimAudioLiveReader_t& r : live->asReader) {
                if (startedAt.load() < 0 && r.nPid.load() != 0 && r.nDevice.load() < 0 &&
                    r.nRead.load() != SIM_AUDIO_LIVE_IDLE)
                    startedAt = live->nRendered.load();
            }
            writer.Publish(block.data(), kBlock);
            writer.WaitForReaders(20000);
            usleep(1000);
            if (SimAudioTapeFrames(AudioFolder()) - tapeBefore >= frames)
                playedAt = live->nRendered.load();
        }
    });
    ASSERT_EQ(0, oSpeaker.Control(ePLAYBACK_CONTROL_POWER_ON, nullptr));
    PlaybackBlock_t stBlock = {sound.data(), 0, frames};
    for (int n = 0; n < 1000 && oSpeaker.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0) == 0;
         ++n) {
    }
    ASSERT_EQ(0, oSpeaker.Control(ePLAYBACK_CONTROL_POWER_OFF, nullptr));
    simulator.join();
    ASSERT_GE(startedAt.load(), 0);
    ASSERT_GE(playedAt.load(), 0);
    const int64_t lasted = playedAt.load() - startedAt.load();
    // The start is seen at the next look before a block: a loudspeaker that started while that
    // block was being published is seen a block late.
    EXPECT_GE(lasted, frames - kBlock);
    // Within a couple of blocks of its length: the tape is looked at once per block.
    EXPECT_LE(lasted, frames + 3 * kBlock);
}

}  // namespace
