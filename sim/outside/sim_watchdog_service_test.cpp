#include "outside/sim_watchdog_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "osal/host.h"
#include "outside/sim_log_file.h"
#include "outside/sim_outside_test_support.h"
#include "support/port_map_fixture.h"

namespace {

using namespace sim_outside_test;

class SimWatchdog : public ::testing::Test {
protected:
    void SetUp() override {
        BuildTestPortMap();
        char acPath[PATH_MAX];
        std::remove(
            HOST_ResolvePath(CSimLogFile::PathForService("/Watchdog").c_str(), acPath, sizeof(acPath)));
        test_support::DrainMailbox("/Probe");
        m_poActivity = StartStandIn("/Watchdog");
        ASSERT_NE(nullptr, m_poActivity);
        ASSERT_EQ(0, m_oToWatchdog.Subscribe("/Probe", "BackupData", 0, 0, 0));
    }
    void TearDown() override { StopStandIn(m_poActivity); }

    // The next "BackupData" publication at the probe: its payload.
    static std::vector<unsigned char> NextBackupData() {
        const std::vector<unsigned char> frame = test_support::ReceiveFrame("/Probe", 30000);
        EXPECT_EQ(eMSGTYPE_FRAME_PUBLISH, FrameType(frame));
        EXPECT_EQ(eWATCHDOG_RESPONSE_EXTRADATA, MessageId(frame));
        return Payload(frame);
    }

    CServiceActivity* m_poActivity = nullptr;
    CWatchdogServiceMessage m_oToWatchdog{"/Probe", "/Watchdog"};
};

// The application stores 8 bytes and reads back 20, the main board's unique id among them.
TEST_F(SimWatchdog, PublishesTheStoredDataAfterEveryKeepAliveAndRequest) {
    unsigned char acData[36];
    for (int i = 0; i < 36; ++i)
        acData[i] = static_cast<unsigned char>(0xA0 + i);

    // Only 8 of the 36 bytes are sent, yet 20 come back: bytes 0 to 7 are the stored ones, and the
    // 12 from offset 8 are the three words of the unique id.
    ASSERT_EQ(0, m_oToWatchdog.SendKeepAliveToWatchdogService(acData, 8));
    std::vector<unsigned char> published = NextBackupData();
    ASSERT_EQ(20u, published.size());
    EXPECT_TRUE(std::equal(acData, acData + 8, published.begin()));
    BackupDataFromWatchdogService_t stRecord;
    std::memcpy(&stRecord, published.data(), sizeof(stRecord));
    EXPECT_NE(0u, stRecord.m_anUniqueId[0] | stRecord.m_anUniqueId[1] | stRecord.m_anUniqueId[2]);

    // A request sets the length of every later publication.
    ASSERT_EQ(0, m_oToWatchdog.SendRequestExtraData(36));
    published = NextBackupData();
    ASSERT_EQ(36u, published.size());
    EXPECT_TRUE(std::equal(acData, acData + 8, published.begin()));
    EXPECT_EQ(0, std::memcmp(published.data() + 8, stRecord.m_anUniqueId, 12));

    // Storing all 36 bytes also covers offsets 8 to 19, so the id no longer shows.
    ASSERT_EQ(0, m_oToWatchdog.SendKeepAliveToWatchdogService(acData, 36));
    published = NextBackupData();
    EXPECT_EQ(std::vector<unsigned char>(acData, acData + 36), published);

    ASSERT_EQ(0, m_oToWatchdog.SendRequestExtraData(0));
    EXPECT_TRUE(NextBackupData().empty());
}

// A reset request is written down with its delay and changes nothing: the watchdog goes on.
TEST_F(SimWatchdog, LogsTheResetRequestAndNeverActsOnIt) {
    ASSERT_EQ(0, m_oToWatchdog.SendStartWatchdogService(15));
    ASSERT_EQ(0, m_oToWatchdog.SendRequestResetSystem(0, 1000));
    ASSERT_EQ(0, m_oToWatchdog.SendRequestResetSystem(3, 0));
    ASSERT_EQ(0, m_oToWatchdog.SendRequestExtraData(20));
    EXPECT_EQ(20u, NextBackupData().size());

    StopStandIn(m_poActivity);
    // TearDown passes this pointer to StopStandIn again, so it must not keep the stopped activity.
    m_poActivity = nullptr;
    const std::vector<std::string> expected = {"start 15", "reset 1000 ms param 0", "reset 0 ms param 3",
                                               "request 20"};
    EXPECT_EQ(expected, ReadLog("/Watchdog"));
}

}  // namespace
