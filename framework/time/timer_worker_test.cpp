#include "time/timer_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/port_map.h"
#include "message/time_service_message.h"
#include "time/time_test_support.h"
#include "worker/worker.h"

namespace {

TEST(TimerWorker, SendsTickRequestsToTheTimeServiceUntilFinalized) {
    BuildTimePortMap();
    DrainMailbox("/time");
    CWorker oWorker("/TimerWorkTest", new CTimerWorker(), 0, 32);
    const int nInterval = 1;
    ASSERT_EQ(0, oWorker.DoWork(reinterpret_cast<const char*>(&nInterval), sizeof(nInterval)));
    const int nTimeId = CPortMap::GetInstance()->GetServiceId("/time");
    for (int i = 0; i < 3; ++i) {
        std::vector<signed char> frame;
        ASSERT_TRUE(ReceiveFrame("/time", &frame, 10000)) << "tick " << i;
        AServiceMessage oFrame(frame.data(), static_cast<int>(frame.size()));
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
    DrainMailbox("/time");
}

}  // namespace
