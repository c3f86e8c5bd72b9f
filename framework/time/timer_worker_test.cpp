#include "time/timer_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/port_map.h"
#include "message/time_service_message.h"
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

}  // namespace
