// The microphones through real ALSA into the capture ring: the capture driver against the
// simulated devices of the root's configuration, whose device 1 overruns once when its source
// reaches frame 2000 (block 6).
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "driver/record.h"
#include "driver/record_device_driver.h"
#include "osal/host.h"

namespace {

using namespace audio_test;

constexpr int kSourceFrames = 4000;
constexpr int kBlock = RECORD_PERIOD_FRAMES;
// With blocks of 400 frames, five reads take source frames 0 to 1999. The sixth read is the one in
// which device 1 reaches frame 2000 and overruns.
constexpr int kBlocksBeforeOverrun = 5;

class Capture : public ::testing::Test {
protected:
    // Written once for the whole suite, because the process reads its ALSA configuration once; a
    // rewrite for each test would have no effect after the first open.
    static void SetUpTestSuite() { WriteConfig("--overrun 1:2000"); }

    void SetUp() override {
        // The journal is appended to across tests, so it is removed here to let Count start from
        // zero in each one.
        std::remove((AudioFolder() + "/audio.log").c_str());
        // Device 0 is stereo and the other two are mono. 4000 frames make ten blocks, more than
        // the seven that the longest test reads, so no test here runs into the end of a source.
        m_anSource[0] = Signal(0, 2, kSourceFrames);
        m_anSource[1] = Signal(1, 1, kSourceFrames);
        m_anSource[2] = Signal(2, 1, kSourceFrames);
        WriteSource(0, m_anSource[0], 2);
        WriteSource(1, m_anSource[1], 1);
        WriteSource(2, m_anSource[2], 1);
    }

    // Ring frame `at` holds source frame `frame` of all three devices.
    void ExpectFrame(const RECORD_RING_T* ring, uint32_t at, int frame, bool allDevices) const {
        // A ring frame holds four samples: the two channels of device 0, then device 1, then
        // device 2. The source of device 0 is interleaved, hence the index 2 * frame.
        const int16_t* sample = ring->anFrames[at];
        const int16_t expected[4] = {m_anSource[0][2 * frame], m_anSource[0][2 * frame + 1],
                                     allDevices ? m_anSource[1][frame] : int16_t{0},
                                     allDevices ? m_anSource[2][frame] : int16_t{0}};
        ASSERT_EQ(0, std::memcmp(expected, sample, sizeof(expected)))
            << "ring frame " << at << ", source frame " << frame;
    }

    static int64_t RobotUs() {
        struct timeval now;
        HOST_GetTimeOfDay(&now);
        return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
    }

    static int Count(const std::string& text) {
        int count = 0;
        for (const std::string& line : Journal())
            count += line.find(text) != std::string::npos;
        return count;
    }

    std::vector<int16_t> m_anSource[3];
    // Declared before the driver and therefore destroyed after it, so the ring's segment outlives
    // the driver that wrote to it.
    CCaptureRing m_oRing;
    CRecordDeviceDriver m_oDriver;
};

TEST_F(Capture, FourChannelsTakeAllThreeDevicesTwoTheFirstAndOthersNone) {
    struct Case {
        int channels;
        int result;
        int opened[3];  // journal lines per device after the case
    };
    // The cases run in sequence on one driver and the journal counts add up. Refused channel
    // counts leave no line; 4 opens each device once; 2 then opens device 0 a second time and
    // leaves the others at one.
    const Case cases[] = {
        {3, -1, {0, 0, 0}}, {0, -1, {0, 0, 0}}, {1, -1, {0, 0, 0}}, {4, 0, {1, 1, 1}}, {2, 0, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, m_oDriver.Open("plughw:0,0", c.channels)) << c.channels;
        EXPECT_EQ(c.opened[0], Count("plughw:0,0 open capture channels=2")) << c.channels;
        EXPECT_EQ(c.opened[1], Count("plughw:0,1 open capture channels=1")) << c.channels;
        EXPECT_EQ(c.opened[2], Count("plughw:0,2 open capture channels=1")) << c.channels;
    }
    EXPECT_EQ(0, m_oDriver.Close());
    EXPECT_EQ(-1, m_oDriver.Close());
    EXPECT_EQ(-5, m_oDriver.Read(reinterpret_cast<char*>(m_oRing.Get()), kBlock, 0));
}

TEST_F(Capture, EachReadAppendsOneBlockOfFourChannelFramesExactlyAndNeverEarly) {
    const int64_t nBeforeUs = RobotUs();
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    RECORD_RING_T* ring = m_oRing.Get();
    for (int block = 1; block <= kBlocksBeforeOverrun; ++block) {
        ASSERT_EQ(0, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
        EXPECT_EQ(static_cast<uint32_t>(block * kBlock),
                  __atomic_load_n(&ring->nWriteIndex, __ATOMIC_ACQUIRE));
        // Block k is ready 25 ms of robot time after the devices started, which was after nBeforeUs.
        EXPECT_GE(RobotUs() - nBeforeUs, block * 25000) << "block " << block;
    }
    for (int frame = 0; frame < kBlocksBeforeOverrun * kBlock; ++frame)
        ExpectFrame(ring, static_cast<uint32_t>(frame), frame, true);
}

TEST_F(Capture, TwoChannelsUseDeviceZeroAndWriteZerosInTheOtherSamples) {
    RECORD_RING_T* ring = m_oRing.Get();
    // A non-zero fill proves that the zeros expected in samples 2 and 3 were written by the read
    // and were not simply what a new segment held.
    std::memset(ring->anFrames, 0x77, kBlock * sizeof(ring->anFrames[0]));
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 2));
    ASSERT_EQ(0, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
    for (int frame = 0; frame < kBlock; ++frame)
        ExpectFrame(ring, static_cast<uint32_t>(frame), frame, false);
    EXPECT_EQ(0, Count("plughw:0,1 open"));
}

TEST_F(Capture, AReadAtTheEndOfTheRingWrapsToItsStart) {
    RECORD_RING_T* ring = m_oRing.Get();
    // Starts 200 frames before the end of the 480000-frame ring. A block of 400 then fills 479800
    // to 479999 with source frames 0 to 199 and ring frames 0 to 199 with source frames 200 to
    // 399, leaving the write index at 200.
    ring->nWriteIndex = 479800;
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    ASSERT_EQ(0, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
    for (int frame = 0; frame < 200; ++frame) {
        ExpectFrame(ring, 479800 + static_cast<uint32_t>(frame), frame, true);
        ExpectFrame(ring, static_cast<uint32_t>(frame), 200 + frame, true);
    }
    EXPECT_EQ(200u, ring->nWriteIndex);
}

TEST_F(Capture, AnOverrunCostsItsBlockLeavesTheRingAloneAndCaptureGoesOn) {
    RECORD_RING_T* ring = m_oRing.Get();
    // Both copies of the ring are touched before the devices run: taking the copy costs no time.
    std::vector<char> before(sizeof(*ring), 1);
    std::memset(ring->anFrames, 0, sizeof(ring->anFrames));
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    for (int block = 0; block < kBlocksBeforeOverrun; ++block)
        ASSERT_EQ(0, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
    std::memcpy(before.data(), ring, sizeof(*ring));
    // The whole structure is compared, so the failed read may change neither the samples nor the
    // write index.
    EXPECT_EQ(-1, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
    EXPECT_EQ(0, std::memcmp(before.data(), ring, sizeof(*ring)));
    EXPECT_EQ(1, Count("plughw:0,1 xrun"));
    EXPECT_EQ(0, m_oDriver.Read(reinterpret_cast<char*>(ring), kBlock, 0));
    // Seven reads were made but six delivered, so the index stands at 6 * 400 = 2400.
    EXPECT_EQ(static_cast<uint32_t>((kBlocksBeforeOverrun + 1) * kBlock), ring->nWriteIndex);
    // Device 0 did not overrun: its samples go on where they were.
    for (int frame = 0; frame < kBlock; ++frame) {
        // The lost block leaves no gap in the ring: ring frame 2000 directly follows the last good
        // block but holds source frame 2400, as source frames 2000 to 2399 were dropped.
        const int source = (kBlocksBeforeOverrun + 1) * kBlock + frame;
        EXPECT_EQ(m_anSource[0][2 * source], ring->anFrames[kBlocksBeforeOverrun * kBlock + frame][0]);
    }
}

TEST_F(Capture, OpeningAgainClosesTheOpenDevicesFirst) {
    ASSERT_EQ(0, m_oDriver.Open("plughw:0,0", 4));
    CRecordDeviceDriver oSecond;
    ASSERT_EQ(0, oSecond.Open("plughw:0,0", 4));
    const std::vector<std::string> lines = Journal();
    ASSERT_EQ(9u, lines.size());
    for (int line = 3; line < 6; ++line)
        EXPECT_NE(std::string::npos, lines[line].find(" close capture")) << lines[line];
    EXPECT_EQ(0, oSecond.Close());
    EXPECT_EQ(6, Count(" close capture"));
}

TEST_F(Capture, ADeviceThatDoesNotOpenFailsTheOpenAndClosesTheOthers) {
    WriteSource(2, Signal(2, 2, kSourceFrames), 2);  // device 2 is mono: it refuses a stereo source
    testing::internal::CaptureStdout();
    EXPECT_EQ(-5, m_oDriver.Open("plughw:0,0", 4));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("cannot open plughw:0,2"));
    // Devices 0 and 1 had opened before device 2 refused, and both must be closed again. The read
    // below then fails with the same -5 as on a driver that was never opened.
    EXPECT_EQ(2, Count(" open capture"));
    EXPECT_EQ(2, Count(" close capture"));
    EXPECT_EQ(-5, m_oDriver.Read(reinterpret_cast<char*>(m_oRing.Get()), kBlock, 0));
}

}  // namespace
