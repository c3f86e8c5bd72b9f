/*
 * Checks that the registration yields a stop planner and that the planner answers messages without
 * sending any. The fixture drains the ports around each test, so that messages left by one test
 * are not counted in the next.
 */
#include "Planner/stop_planner.h"

#include <gtest/gtest.h>

#include <memory>

#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"

using namespace planner_test;

namespace {

class StopPlannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }
    void SetUp() override { DrainAll(); }
    void TearDown() override { DrainAll(); }
};

TEST_F(StopPlannerTest, IsRegisteredAsPlannerZero) {
    PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(ePLANNER_STOP);
    ASSERT_NE(pfnFactory, nullptr);
    // The caller owns what the factory returns.
    std::unique_ptr<IPlanner> poPlanner(pfnFactory(ePLANNER_STOP));
    EXPECT_EQ(poPlanner->GetID(), ePLANNER_STOP);
    EXPECT_STREQ(poPlanner->GetName(), "STOP");
    // The type is checked too, since another planner could report the same number and name.
    EXPECT_NE(dynamic_cast<CStopPlanner*>(poPlanner.get()), nullptr);
}

TEST_F(StopPlannerTest, TakesEveryMessageAndSendsNothing) {
    CStopPlanner oStop;
    ASSERT_EQ(oStop.Initialize(), 0);
    const XYThetaInt32_t stPose = {100, 200, 300};
    PublishCommandTransfer(ePLANNER_ZZ, 0, nullptr, stPose);
    PublishResponseBehavior(1, 3, nullptr, stPose);
    std::vector<int> vecResults;
    // The count of 2 proves that both published messages reached the handler.
    EXPECT_EQ(DeliverToPlanner([&](AServiceMessage* m) { vecResults.push_back(oStop.OnMessageHandler(m)); }),
              2);
    CLocalMessage oPlanState(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, ePLANNINGSERVICE_ZZPLANENDING_COMPLETE,
                             nullptr, 0);
    // This third message skips the ports and goes straight to the handler.
    vecResults.push_back(oStop.OnMessageHandler(oPlanState.Get()));
    EXPECT_EQ(vecResults, (std::vector<int>{0, 0, 0}));
    for (const char* pcService : {"/Navi", "/Event", "/SLAM", "/Planner", "/Motion", "/BlackBox"})
        EXPECT_TRUE(TakeAll(pcService).empty()) << pcService;
    EXPECT_EQ(oStop.Finalize(), 0);
}

}  // namespace
