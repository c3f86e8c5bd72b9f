/*
 * Drives the Stop motion directly, without the service or its mailboxes, and checks the ramp, the
 * handling of short and missing times, and completion at standstill. Each test initialises a fresh
 * motion, optionally sends a command, then feeds clear sensor packets. The robot state may be null
 * because the handler does not use it.
 */
#include "Motion/motion_stop.h"

#include <gtest/gtest.h>

#include <vector>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;
using motion_test::MakeCommand;
using motion_test::MakeSensor;

namespace {

// Steps the motion from (v, w) until it reports 7 (at most 40 steps): the v of each step.
std::vector<int> StopFrom(CMotionStop& stop, int v, int w, int* steps) {
    const auto poSensor = MakeSensor(ClearPacket());
    std::vector<int> vecV;
    RobotStateData_t stState = {};
    // v and w carry each result into the next step. *steps ends at 41 if the motion never
    // completes.
    for (*steps = 1; *steps <= 40; ++*steps) {
        const int nState = stop.OnMessageHandler(poSensor.get(), &stState, &v, &w);
        vecV.push_back(v);
        if (nState == eMOTION_STATE_COMPLETE)
            break;
    }
    return vecV;
}

}  // namespace

TEST(MotionStopTest, Stop300From300Loses40PerStep) {
    CMotionStop oStop(eMOTION_STOP);
    oStop.Initialize();
    int nV = 0;
    int nW = 0;
    // The zeros passed here do not shape the ramp; the decrement comes from the 300 passed with
    // the first packet. Half of 300 ms is 7.5 steps of 20 ms, hence 40 per step, and the last 20
    // drops straight to 0.
    oStop.OnMessageHandler(MakeCommand(eMOTION_STOP, {300, 1}).get(), nullptr, &nV, &nW);
    int nSteps = 0;
    const std::vector<int> vecV = StopFrom(oStop, 300, 0, &nSteps);
    const std::vector<int> vecExpected = {260, 220, 180, 140, 100, 60, 20, 0};
    EXPECT_EQ(vecV, vecExpected);
}

TEST(MotionStopTest, StopTimes) {
    struct Case {
        int nTimeMs;  // -1: no command since Initialize
        int nV;
        int nW;
        int nExpectedFirstV;
        int nExpectedFirstW;
    };
    // Results are truncated: 60 - 2.4 = 57.6 is seen as 57.
    const Case cases[] = {
        {0, 300, 0, 260, 0},       // 0 ms takes 150 ms
        {1, 300, 0, 260, 0},       // 1 ms too
        {1000, 300, 60, 288, 57},  // 500 ms: 12 and 2.4 per step
        {-1, 300, 60, 280, 54},    // before any command: 20 and 6 per step
        {1000, 10, 0, 9, 0},       // a decrement below 1 becomes 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTimeMs);
        CMotionStop oStop(eMOTION_STOP);
        oStop.Initialize();
        int nV = c.nV;
        int nW = c.nW;
        // Without a command the decrements set by Initialize apply.
        if (c.nTimeMs >= 0)
            oStop.OnMessageHandler(MakeCommand(eMOTION_STOP, {c.nTimeMs, 1}).get(), nullptr, &nV, &nW);
        oStop.OnMessageHandler(MakeSensor(ClearPacket()).get(), nullptr, &nV, &nW);
        EXPECT_EQ(nV, c.nExpectedFirstV);
        EXPECT_EQ(nW, c.nExpectedFirstW);
    }
}

TEST(MotionStopTest, StandingRobotCompletesOnTheFirstStep) {
    CMotionStop oStop(eMOTION_STOP);
    oStop.Initialize();
    int nV = 0;
    int nW = 0;
    oStop.OnMessageHandler(MakeCommand(eMOTION_STOP, {300, 1}).get(), nullptr, &nV, &nW);
    // Both decrements come out as 0, so the first packet already completes the motion.
    EXPECT_EQ(oStop.OnMessageHandler(MakeSensor(ClearPacket()).get(), nullptr, &nV, &nW),
              eMOTION_STATE_COMPLETE);
    EXPECT_EQ(oStop.GetDisabledEmergencyMotion(), 0x3B);
    EXPECT_STREQ(oStop.GetName(), "Stop");
}
