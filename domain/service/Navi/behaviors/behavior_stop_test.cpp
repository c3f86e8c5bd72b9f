/*
 * Drives the stop behaviour through its message handler and checks the status it returns together
 * with the frames that reach "/Motion". The port map has to be set up and the behaviour
 * initialised before the first message. TakeAll empties the queue, so each check sees only the
 * frames sent since the previous one.
 */
#include "Navi/behaviors/behavior_stop.h"

#include <gtest/gtest.h>

#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

using namespace navi_test;

namespace {

TEST(StopBehaviorTest, CommandStopsTheRobotAndCompletesAtOnce) {
    SetUpNaviPortMap();
    CBehaviorStop oStop(eNAVIGATION_BEHAVIOR_STOP, nullptr);
    ASSERT_EQ(oStop.Initialize(), 0);
    EXPECT_STREQ(oStop.GetName(), "STOP");

    // Both origins are tried, so a fixed origin in the stop request would fail on the second pass.
    for (int nOrigin : {1, 0}) {
        const int32_t nDatum = nOrigin;
        CLocalMessage oCommand(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, eNAVIGATION_BEHAVIOR_STOP, &nDatum, 4);
        EXPECT_EQ(oStop.OnMessageHandler(oCommand.Get()), eBEHAVIOR_STATUS_COMPLETE);
        std::vector<Frame_t> vecMotion = TakeAll("/Motion");
        ASSERT_EQ(vecMotion.size(), 2u);
        EXPECT_EQ(vecMotion[0].nId, eMOTIONSERVICE_SET_SPOTMODE);
        EXPECT_EQ(vecMotion[0].nParam, 0);
        EXPECT_EQ(vecMotion[1].nId, eMOTIONSERVICE_MOTION_COMMAND);
        EXPECT_EQ(vecMotion[1].nParam, eMOTION_STOP);
        // Word takes a byte offset: 0 is the stop time in milliseconds, 4 the origin. The 300
        // repeats kStopTimeMs, which is local to the behaviour's source, so change both together.
        EXPECT_EQ(vecMotion[1].Word(0), 300);
        EXPECT_EQ(vecMotion[1].Word(4), nOrigin);
    }

    // Left active, it answers every other message with nothing to report.
    const SensorData_t stSensor = MakeSensor(11, 22, 33);
    CLocalMessage oSensor(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor, 80);
    EXPECT_EQ(oStop.OnMessageHandler(oSensor.Get()), eBEHAVIOR_STATUS_NONE);
    EXPECT_EQ(oStop.GetRobotPose()->nXmm, 11);
    const int32_t anReport[2] = {eMOTION_STOP, eMOTION_STATE_COMPLETE};
    CLocalMessage oReport(eMOTIONSERVICE_PUBLISH_MOTIONSTATE, 0, anReport, 8);
    EXPECT_EQ(oStop.OnMessageHandler(oReport.Get()), eBEHAVIOR_STATUS_NONE);
    EXPECT_TRUE(TakeAll("/Motion").empty());
    EXPECT_EQ(oStop.GetData()->anData[0], 0);
}

}  // namespace
