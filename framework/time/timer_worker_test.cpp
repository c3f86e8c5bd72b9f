#include "time/timer_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/port_map.h"
#include "message/time_service_message.h"
#include "osal/host_lockstep.h"
#include "osal/osal_test_util.h"
#include "time/time_service.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "time/time_test_support.h"
#include "worker/worker.h"

namespace {

TEST(TimerWorker, SendsTickRequestsToTheTimeServiceUntilFinalized) {
    BuildTimePortMap();
    test_support::DrainMailbox("/time");
    CWorker oWorker("/TimerWorkTest", new CTimerWorker(), 0, 32);
    const int nInterval = 1;
    ASSERT_EQ(0, oWorker.DoWork(reinterpret_cast<const char*>(&nInterval), sizeof(nInterval)));
    const int nTimeId = CPortMap::GetInstance()->GetServiceId("/time");
    for (int i = 0; i < 3; ++i) {
        test_support::ReceivedFrame_t stFrame = test_support::ReceiveMessage("/time", 10000);
        ASSERT_FALSE(stFrame.vecFrame.empty()) << "tick " << i;
        AServiceMessage oFrame = stFrame.Wrap();
        EXPECT_EQ(eMSGTYPE_FRAME_USER, oFrame.GetMessageFrameworkType());
        EXPECT_EQ(nTimeId, oFrame.GetMessageSender());
        EXPECT_EQ(nTimeId, oFrame.GetMessageReceiver());
        CTimeServiceMessage oTick(&oFrame);
        const TimeServiceRequestBody_t* pstBody = oTick.GetRequestBody();
        ASSERT_NE(nullptr, pstBody);
        EXPECT_EQ(eTIMESERVICE_TICK, pstBody->m_nRequestId);
        EXPECT_EQ(0, pstBody->m_nServiceId);
        EXPECT_EQ(0u, pstBody->m_nPeriod + pstBody->m_nCount + pstBody->m_nTimerId);
    }
    oWorker.DoFinalize();
    EXPECT_EQ(0, oWorker.Join());
    test_support::DrainMailbox("/time");
}

// In a lockstep run a timer fires at the packet its robot time says, however long the program
// takes in real time: here packets go out as fast as the program settles, but for one that
// stalls 300 ms (three ticks of the interval on the machine's clock, at scale 1).
TEST(TimerWorker, InLockstepTheTimersFireAtThePacketOfTheirRobotTime) {
    const ChildRun_t run =
        RunTestInCountingChild("TimerWorkerChild.DISABLED_Lockstep", {{"CLEANER_TIME_SCALE", "1"}});
    EXPECT_TRUE(ChildPassed(run));
}

// The test is the pace and the two services' loops: it publishes each packet's time, then hands
// frames to "/time" and takes the owner's expiries until the program has settled.
class LockstepPace {
public:
    LockstepPace() : m_nTime(CPortMap::GetInstance()->GetServiceId("/time")) {
        m_oService.SetName("/time");
        HOST_LockstepServing(m_nTime, true);
        HOST_LockstepServing(kTestOwnerId, true);
    }
    ~LockstepPace() { m_oService.Finalize(); }

    void Deliver() {
        test_support::ReceivedFrame_t stFrame = test_support::ReceiveMessage("/time", 10);
        if (stFrame.vecFrame.empty())
            return;
        AServiceMessage oFrame = stFrame.Wrap();
        m_oService.OnReceive(&oFrame);
        HOST_LockstepHandled(m_nTime);
    }
    // False when the program did not settle within a generous bound.
    bool Settle(int packet) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (HOST_LockstepPending() > 0) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Deliver();
            test_support::ReceivedFrame_t stExpiry = test_support::ReceiveMessage("/owner", 0);
            if (!stExpiry.vecFrame.empty()) {
                m_vecExpiries.push_back(stExpiry.nId == 0x42 ? packet : -stExpiry.nId);
                HOST_LockstepHandled(kTestOwnerId);
            }
        }
        return true;
    }

    CTimeService m_oService;
    const int m_nTime;
    std::vector<int> m_vecExpiries;  // the packet of each expiry
};

TEST(TimerWorkerChild, DISABLED_Lockstep) {
    ASSERT_EQ(0, HOST_LockstepRobotTime()) << "the object is missing";
    BuildTimePortMap();
    test_support::DrainAllMailboxes();
    LockstepPace oPace;
    CTimeServiceMessage oRequest("/owner", "/time");
    oRequest.SetTimer("/owner", 3, 0xFFFFFFFF, 0x42);
    ASSERT_EQ(0, oRequest.Start());
    ASSERT_TRUE(oPace.Settle(0));
    // Ticks every 100 ms of robot time: five packets.
    CWorker oWorker("/TimerWorkTest", new CTimerWorker(), 0, 32);
    const int nInterval = 1;
    ASSERT_EQ(0, oWorker.DoWork(reinterpret_cast<const char*>(&nInterval), sizeof(nInterval)));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (HOST_LockstepTimerDueTime() < 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(100000, HOST_LockstepTimerDueTime());
    for (int packet = 1; packet <= 60; ++packet) {
        HOST_LockstepSetRobotTime(packet * 20000LL);
        if (packet == 7)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(oPace.Settle(packet)) << "packet " << packet;
    }
    EXPECT_EQ((std::vector<int>{15, 30, 45, 60}), oPace.m_vecExpiries);
    oWorker.DoFinalize();
    EXPECT_EQ(0, oWorker.Join());
    // An ended ticker holds no packet back.
    HOST_LockstepSetRobotTime(2000000);
    EXPECT_EQ(0, HOST_LockstepPending());
    test_support::DrainAllMailboxes();
}

}  // namespace
