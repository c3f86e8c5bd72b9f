#include "time/time_service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/port_map.h"
#include "driver/rtc.h"
#include "message/time_service_message.h"
#include "osal/host.h"
#include "registry/object_for_name.h"
#include "service/service_activation.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "time/time_test_support.h"

namespace {

// Local time is the clock's time zone; UTC keeps the expected dates independent of the machine.
const bool g_bUtc = (setenv("TZ", "UTC", 1), tzset(), true);

constexpr int kWait = 10000;  // ms: generous, for a loaded machine
constexpr time_t k20151231_235958 = 1451606398;

time_t RobotNow() {
    struct timeval now = {0, 0};
    HOST_GetTimeOfDay(&now);
    return now.tv_sec;
}

// "/time" driven frame by frame: requests go through its real mailbox and are handed to
// OnReceive here, as its service thread would; expiries arrive in the owner's real mailbox.
class TimeServiceRequests : public ::testing::Test, protected TimePortMap {
protected:
    void SetUp() override {
        test_support::DrainAllMailboxes();
        m_oService.SetName("/time");
    }
    void TearDown() override {
        m_oService.Finalize();
        test_support::DrainAllMailboxes();
    }

    // Hands the next frame of the mailbox to the service; its result.
    int Deliver() {
        test_support::ReceivedFrame_t stFrame = test_support::ReceiveMessage("/time", kWait);
        if (stFrame.vecFrame.empty())
            return -100;
        AServiceMessage oFrame = stFrame.Wrap();
        return m_oService.OnReceive(&oFrame);
    }
    void Subscribe(unsigned period, unsigned count, unsigned timerId) {
        m_oRequest.SetTimer("/owner", period, count, timerId);
        ASSERT_EQ(0, m_oRequest.Start());
        ASSERT_EQ(0, Deliver());
    }
    void Request(int (CTimeServiceMessage::*request)(), unsigned period, unsigned count, unsigned timerId) {
        m_oRequest.SetTimer("/owner", period, count, timerId);
        ASSERT_EQ(0, (m_oRequest.*request)());
        ASSERT_EQ(0, Deliver());
    }
    // Expiry ids of each of `count` ticks, one list per tick.
    std::vector<std::vector<int>> Ticks(int count) {
        std::vector<std::vector<int>> ticks;
        for (int i = 0; i < count; ++i) {
            m_oTick.UpdateTimerTick();
            EXPECT_EQ(0, Deliver());
            ticks.push_back(TakeExpiries());
        }
        return ticks;
    }

    CTimeService m_oService;
    CTimeServiceMessage m_oRequest{"/owner", "/time"};
    CTimeServiceMessage m_oTick{"/time", "/time"};
};

using Ids = std::vector<std::vector<int>>;

TEST_F(TimeServiceRequests, SubscriptionsExpireAsUserMessagesWithTheTimerId) {
    Subscribe(2, 0xFFFFFFFF, 0x1234);  // count -1: without end
    Subscribe(3, 2, 0x77);
    Subscribe(1, 0, 0x55);  // count 0: no timer
    // At tick 6 0x77 goes first: 0x1234 went back in line behind it at tick 4.
    EXPECT_EQ((Ids{{}, {0x1234}, {0x77}, {0x1234}, {}, {0x77, 0x1234}, {}, {0x1234}}), Ticks(8));
}

TEST_F(TimeServiceRequests, PauseRestartAndUnsubscribe) {
    Subscribe(4, 0xFFFFFFFF, 1);
    Ticks(1);  // 3 ticks left
    Request(&CTimeServiceMessage::Pause, 0, 0, 1);
    EXPECT_EQ((Ids{{}, {}, {}, {}, {}}), Ticks(5));
    Subscribe(9, 1, 1);  // resumes with its 3 ticks, period 4 and endless count
    EXPECT_EQ((Ids{{}, {}, {1}, {}, {}, {}, {1}}), Ticks(7));
    Request(&CTimeServiceMessage::Reset, 2, 1, 1);
    EXPECT_EQ((Ids{{}, {1}, {}, {}}), Ticks(4));
    Request(&CTimeServiceMessage::Reset, 2, 0xFFFFFFFF, 7);  // unknown: started all the same
    Ticks(1);
    m_oRequest.SetTimer("/owner", 0, 0, 7);
    ASSERT_EQ(0, m_oRequest.Stop());
    ASSERT_EQ(0, Deliver());
    EXPECT_EQ((Ids{{}, {}, {}}), Ticks(3));
}

TEST_F(TimeServiceRequests, BadPeriodsAreRefusedWithoutDisturbingOtherTimers) {
    Subscribe(2, 0xFFFFFFFF, 1);
    Subscribe(0, 0xFFFFFFFF, 2);
    Subscribe(0xFFFFFFFF, 3, 3);  // period -1
    Request(&CTimeServiceMessage::Reset, 0, 1, 1);
    EXPECT_EQ((Ids{{}, {1}, {}, {1}}), Ticks(4));
}

TEST_F(TimeServiceRequests, FinalizeEndsTheServiceLoop) {
    AServiceMessage oControl("/owner", "/time", 0);
    ASSERT_EQ(0, oControl.Finalize(0));
    EXPECT_EQ(-1, Deliver());
}

TEST_F(TimeServiceRequests, SetDateMovesTheRobotClockOnly) {
    SetTimeFrequence("1000");  // no tick comes during the test
    m_oService.SetParameterList(CPortMap::GetInstance()->GetServiceParameterList("/time"));
    ASSERT_EQ(0, m_oService.Start());
    const time_t machineBefore = time(nullptr);
    ASSERT_EQ(0, m_oRequest.SetDateTime(12, 31, 23, 59, 2015, 58));
    ASSERT_EQ(0, Deliver());
    unsigned char acRecord[8] = {};
    ASSERT_EQ(0, RTC_Read(0, reinterpret_cast<char*>(acRecord), 8, 0));
    EXPECT_EQ(0, memcmp("\x04\x0C\x1F\x0F\x17\x3B", acRecord, 6));  // Thursday 2015-12-31 23:59
    EXPECT_LE(RobotNow() - k20151231_235958, 5);
    EXPECT_LE(time(nullptr) - machineBefore, 5);
    EXPECT_GE(time(nullptr), machineBefore);

    // Texts that name no date of the clock's range leave it alone.
    for (const char* text : {"993123592015.58", "123123591999.58", "1231235x2015.58", "12312359"}) {
        SCOPED_TRACE(text);
        AServiceMessage oFrame("/owner", "/time", 20);
        TimeServiceRequestBody_t* pstBody = reinterpret_cast<TimeServiceRequestBody_t*>(oFrame.GetBody());
        pstBody->m_nRequestId = eTIMESERVICE_SET_DATE;
        strncpy(reinterpret_cast<char*>(oFrame.GetBody()) + 2, text, 18);
        ASSERT_EQ(0, oFrame.Send(eMSGTYPE_FRAME_USER, 20, -1));
        ASSERT_EQ(0, Deliver());
        EXPECT_LE(RobotNow() - k20151231_235958, 5);
    }
}

TEST(TimeServiceTicker, FrequenceSetsTheTickInterval) {
    BuildTimePortMap();
    struct Case {
        const char* pcFrequence;  // null: no such parameter
        int nTicks;
        long long nAtLeastMs;
        long long nBelowMs;  // 0: no upper bound
    };
    // Sleeps are never shorter than asked; the upper bound only tells 100 ms from the default.
    const Case cases[] = {{"1", 5, 500, 4000}, {"0", 1, 1000, 0}, {"-3", 1, 1000, 0}, {nullptr, 1, 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcFrequence != nullptr ? c.pcFrequence : "(none)");
        test_support::DrainMailbox("/time");
        CTimeService oService;
        oService.SetName("/time");
        if (c.pcFrequence != nullptr) {
            SetTimeFrequence(c.pcFrequence);
            oService.SetParameterList(CPortMap::GetInstance()->GetServiceParameterList("/time"));
        }
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(0, oService.Start());
        for (int i = 0; i < c.nTicks; ++i)
            ASSERT_FALSE(test_support::ReceiveFrame("/time", kWait).empty());
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_GE(ms, c.nAtLeastMs);
        if (c.nBelowMs > 0) {
            EXPECT_LT(ms, c.nBelowMs);
        }
        EXPECT_EQ(0, oService.Finalize());
    }
    test_support::DrainMailbox("/time");
}

// "/time" activated by name in a process of its own, as the supervisor's child runs it; this
// process is the timer owner.
class TimeServiceProcess : public ::testing::Test, protected TimePortMap {
protected:
    void SetUp() override {
        SetTimeFrequence("1");
        test_support::DrainAllMailboxes();
        m_nChild = fork();
        ASSERT_GE(m_nChild, 0);
        if (m_nChild == 0) {
            char acName[] = "/time";
            char* apcNames[] = {acName};
            _exit(rprun(1, apcNames, CPortMap::GetInstance()));
        }
    }
    void TearDown() override {
        if (m_nChild <= 0)
            return;
        AServiceMessage oControl("/owner", "/time", 0);
        oControl.Finalize(0);
        int nStatus = -1;
        for (int i = 0; i < 300 && waitpid(m_nChild, &nStatus, WNOHANG) == 0; ++i)
            usleep(100000);
        if (waitpid(m_nChild, &nStatus, WNOHANG) == 0) {
            ADD_FAILURE() << "the time service did not end";
            kill(m_nChild, SIGKILL);
            waitpid(m_nChild, &nStatus, 0);
        }
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
        test_support::DrainAllMailboxes();
    }

    // Requests reach "/time" in order: once this one-shot timer expires, all earlier ones
    // were handled. The ids of the expiries that came before it.
    std::vector<int> Barrier(unsigned timerId) {
        m_oRequest.SetTimer("/owner", 1, 1, timerId);
        EXPECT_EQ(0, m_oRequest.Start());
        std::vector<int> before;
        for (int id = NextExpiry(kWait); id != static_cast<int>(timerId); id = NextExpiry(kWait)) {
            if (id < 0) {
                ADD_FAILURE() << "barrier " << timerId << " never expired";
                break;
            }
            before.push_back(id);
        }
        return before;
    }

    pid_t m_nChild = -1;
    CTimeServiceMessage m_oRequest{"/owner", "/time"};
};

TEST_F(TimeServiceProcess, DeliversExpiriesAndSetsTheDateForEveryProcess) {
    m_oRequest.SetTimer("/owner", 2, 3, 0x31);
    ASSERT_EQ(0, m_oRequest.Start());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0x31, NextExpiry(kWait));

    m_oRequest.SetTimer("/owner", 1, 0xFFFFFFFF, 0x32);
    ASSERT_EQ(0, m_oRequest.Start());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0x32, NextExpiry(kWait));
    m_oRequest.SetTimer("/owner", 0, 0, 0x32);
    ASSERT_EQ(0, m_oRequest.Stop());
    Barrier(0x33);                       // expiries of 0x32 sent before the stop may come first
    EXPECT_TRUE(Barrier(0x34).empty());  // none after it

    const time_t machineBefore = time(nullptr);
    ASSERT_EQ(0, m_oRequest.SetDateTime(12, 31, 23, 59, 2015, 58));
    Barrier(0x35);
    EXPECT_GE(RobotNow(), k20151231_235958);
    EXPECT_LE(RobotNow() - k20151231_235958, 30);
    EXPECT_GE(time(nullptr), machineBefore);
    EXPECT_LE(time(nullptr) - machineBefore, 30);
}

TEST(TimeServiceClass, IsCreatedByItsRegisteredName) {
    IService* poService = ServiceForName("CTimeService");
    ASSERT_NE(nullptr, poService);
    EXPECT_NE(nullptr, dynamic_cast<CTimeService*>(poService));
    EXPECT_EQ(-99, poService->Initialize());
    EXPECT_EQ(nullptr, poService->GetParameterValue("frequence"));
    delete poService;
}

}  // namespace
