// The checks of the control step, observed through the service: the commands it sends itself,
// its wheel commands and the robot-state record.
#include "Motion/motion_safety_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Motion/motion_service.h"
#include "Motion/motion_service_test_support.h"

using motion_test::CFakeMotion;
using motion_test::CFakeMotionOverride;
using motion_test::ClearPacket;
using motion_test::CMotionServiceBench;

namespace {

// Used on the list of motion numbers that the service commanded to itself, so the result is how
// often one motion was asked for; 0 when the list is empty.
int Count(const std::vector<int>& values, int value) {
    return static_cast<int>(std::count(values.begin(), values.end(), value));
}

// Starts from a clear packet at position x and overwrites the three floor words. The arguments are
// bit masks of eFloorBit_t, not distances: 1 is a cliff, 2 a door sill, 5 a cliff together with
// the deep bit.
SensorData_t Floor(int left, int centre, int right, int x = 0) {
    SensorData_t stData = ClearPacket(x);
    stData.m_anFloor[0] = static_cast<int16_t>(left);
    stData.m_anFloor[1] = static_cast<int16_t>(centre);
    stData.m_anFloor[2] = static_cast<int16_t>(right);
    return stData;
}

}  // namespace

// Each case sends the same single cliff packet during wall following and differs only in what the
// service was told beforehand. The first case is the reference; each of the others takes away one
// condition, so a failure points to that condition.
TEST(MotionSafetyChecksTest, CliffStartsTheCliffMotionOnlyWithAllClear) {
    struct Case {
        const char* pcName;
        bool bAnswered;
        uint32_t nEventCode;  // 0: none
        uint32_t nEventBits;
        bool bStarts;
    };
    const Case cases[] = {
        {"all clear", true, 0, 0, true},
        {"state not answered yet", false, 0, 0, false},
        {"lifted", true, 0x4000040, 0x40, false},
        {"on the charger contacts", true, 0xC2000000, 0x2000000, false},
        {"left wheel stuck", true, 0x300300, 0x100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
        CMotionServiceBench bench;
        if (c.bAnswered)
            bench.AnswerState();
        if (c.nEventCode != 0)
            bench.Event(c.nEventCode, c.nEventBits);
        bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
        bench.Pump();
        // Taking the list also empties it, so commands caused by the preparation are not counted
        // with those of the cliff packet.
        bench.TakeSelfCommands();
        bench.Drive(Floor(0, 1, 0));
        EXPECT_EQ(Count(bench.TakeSelfCommands(), eMOTION_CLIFF), c.bStarts ? 1 : 0);
    }
}

// The same packet kind is tried against different running motions. The cliff bit (1) starts the
// cliff motion from joy drive and bumping but not from stop, velocity drive or wheel drop. The
// deep bit alone (4) is enough for joy drive and bumping, but not for wall following.
TEST(MotionSafetyChecksTest, CliffCheckLeavesStopVelocityAndWheelDropAloneAndKnowsTheDeepCliffBit) {
    struct Case {
        int nMotion;
        int nCentre;
        bool bStarts;
    };
    const Case cases[] = {
        {eMOTION_STOP, 1, false},       {eMOTION_MOVE_BY_VELOCITY, 1, false},
        {eMOTION_WHEEL_DROP, 1, false}, {eMOTION_JOY_DRIVE, 1, true},
        {eMOTION_JOY_DRIVE, 4, true},   {eMOTION_WALL_FOLLOWING, 4, false},
        {eMOTION_BUMPING, 4, true},     {eMOTION_BUMPING, 1, true},
        // A running cliff motion: a cliff restarts it, the deep bit alone (dark floor) does not.
        {eMOTION_CLIFF, 5, true},       {eMOTION_CLIFF, 1, true},
        {eMOTION_CLIFF, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nMotion << " " << c.nCentre);
        // The fakes are declared before the bench, so they are destroyed after it and the service
        // never outlives a motion it may still hold.
        CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
        CFakeMotionOverride oWheelDrop(eMOTION_WHEEL_DROP);
        CFakeMotionOverride oBumping(eMOTION_BUMPING);
        CFakeMotionOverride oCliff(eMOTION_CLIFF);
        for (int nEmergency : {eMOTION_WHEEL_DROP, eMOTION_BUMPING, eMOTION_CLIFF})
            CFakeMotion::Script(nEmergency).nEmergency = 1;
        CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
        // Wall following already runs from the command above, so it needs nothing more. Wheel drop
        // has its own sender call with arguments; the others go out as a bare command number.
        if (c.nMotion == eMOTION_WHEEL_DROP)
            bench.Navi().DoWheelDropMotion(true, false, 2, 1);
        else if (c.nMotion != eMOTION_WALL_FOLLOWING)
            bench.Navi().SendMessage(eMOTIONSERVICE_MOTION_COMMAND, c.nMotion, 0, -1);
        bench.Pump();
        // Without this check a case that expects no cliff command could pass merely because the
        // wanted motion had never started.
        ASSERT_EQ(bench.Service().GetContext().CurrentNumber(), c.nMotion);
        bench.TakeSelfCommands();
        bench.Drive(Floor(0, c.nCentre, 0));
        EXPECT_EQ(Count(bench.TakeSelfCommands(), eMOTION_CLIFF), c.bStarts ? 1 : 0);
    }
}

// A sill stays in view for several packets, so the check must react to its appearance and not to
// each packet: five packets with the bit give one command, and after a clear packet the right
// sensor gives the second.
TEST(MotionSafetyChecksTest, OneDoorSillOneDoorSillMotion) {
    CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
    CFakeMotionOverride oSill(eMOTION_DOORSILL);
    CFakeMotion::Script(eMOTION_DOORSILL).nEmergency = 1;
    CFakeMotion::Script(eMOTION_DOORSILL).nState = eMOTION_STATE_EMERGENCYMOTION_COMPLETE;
    CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
    bench.Pump();
    // Thirty packets outlast the wait after a stop, which the next test finds to end at packet 26;
    // a shorter run could suppress the first command.
    for (int i = 0; i < 30; ++i)
        bench.Drive(ClearPacket());
    bench.TakeSelfCommands();
    for (int i = 0; i < 5; ++i)
        bench.Drive(Floor(2, 0, 0));
    EXPECT_EQ(Count(bench.TakeSelfCommands(), eMOTION_DOORSILL), 1);
    bench.Drive(ClearPacket());
    bench.Drive(Floor(0, 0, 2));
    EXPECT_EQ(Count(bench.TakeSelfCommands(), eMOTION_DOORSILL), 1);
}

// After a stop the sill bit is ignored for 25 packets and acted on at the 26th, about half a
// second at 50 packets a second. With a mop attached the first packet already counts.
TEST(MotionSafetyChecksTest, NoDoorSillMotionJustAfterAStopUnlessAMopIsAttached) {
    for (int nMop : {0, 1}) {
        SCOPED_TRACE(nMop);
        CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
        CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().SetMopAttachmentCondition(nMop);
        bench.Navi().Stop(300, 1);
        bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
        bench.Pump();
        bench.TakeSelfCommands();
        // Stays -1 if no command comes within 40 packets, which matches neither expected value and
        // so fails the test.
        int nFirst = -1;
        for (int i = 1; i <= 40 && nFirst < 0; ++i) {
            bench.Drive(Floor(2, 0, 0));
            if (Count(bench.TakeSelfCommands(), eMOTION_DOORSILL) > 0)
                nFirst = i;
        }
        EXPECT_EQ(nFirst, nMop ? 1 : 26);
    }
}

// The state is left unanswered on purpose of the setup: the cliff motion is commanded directly
// here, so the cliff check is not needed. A capacity of 0 is the request to empty the ring; it
// goes out once, and the next step passes the real capacity.
TEST(MotionSafetyChecksTest, CliffRingOfTheCliffMotionIsEmptiedTheFirstTimeItRuns) {
    CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
    CFakeMotionOverride oCliff(eMOTION_CLIFF);
    CFakeMotion::Script(eMOTION_CLIFF).nEmergency = 1;
    CFakeMotion::Script(eMOTION_CLIFF).nCliffAnswer = 5;
    CMotionServiceBench bench;
    bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
    bench.Navi().DoCliffMotion(2, nullptr, true, {0, 0}, eMOTION_WALL_FOLLOWING, 1);
    bench.Pump();
    bench.Drive(ClearPacket());
    EXPECT_EQ(CFakeMotion::Script(eMOTION_CLIFF).nLastCliffCapacity, 0);
    bench.Drive(ClearPacket());
    EXPECT_EQ(CFakeMotion::Script(eMOTION_CLIFF).nLastCliffCapacity, CLIFF_MAP_CAPACITY);
}

// An edge of one kind at x = 0 and one of the other kind at x = 30 make a door frame. Finding it
// while driving forward must not start anything; only turning without forward speed does.
TEST(MotionSafetyChecksTest, TurningOnTheSpotAtADoorFrameStartsTheCliffMotion) {
    CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
    motion_test::FakeMotionScript_t& stScript = CFakeMotion::Script(eMOTION_WALL_FOLLOWING);
    CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
    bench.Pump();
    stScript.nV = 100;
    bench.Drive(Floor(0, 0x10, 0, 0));
    for (int nX = 5; nX < 30; nX += 5)
        bench.Drive(ClearPacket(nX));
    bench.TakeSelfCommands();
    bench.Drive(Floor(0, 0x08, 0, 30));
    EXPECT_EQ(bench.Service().GetContext().m_stRobotState.m_nDoorFrameFound, 1);
    EXPECT_EQ(Count(bench.TakeSelfCommands(), eMOTION_CLIFF), 0);
    stScript.nV = 0;
    stScript.nW = 30;
    // The checks run before the motion's step, so the first packet only brings the new speeds 0
    // and 30 into the context and the second is the first whose checks can see them.
    bench.Drive(ClearPacket(30));
    bench.Drive(ClearPacket(30));
    EXPECT_EQ(Count(bench.TakeSelfCommands(), eMOTION_CLIFF), 1);
}

// Both passes differ only in the traction bit of the floor words, so the limit of 90 in the first
// and the full 300 in the second show that the bit decides.
TEST(MotionSafetyChecksTest, SlippingAfterAFloorSensorBumpLimitsTheSpeed) {
    for (int nFloorBits : {0x40, 0}) {
        SCOPED_TRACE(nFloorBits);
        CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
        CFakeMotionOverride oBump(eMOTION_BUMPING);
        CFakeMotion::Script(eMOTION_WALL_FOLLOWING).nV = 300;
        CFakeMotion::Script(eMOTION_BUMPING).nEmergency = 1;
        CFakeMotion::Script(eMOTION_BUMPING).nV = 300;
        CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
        bench.Pump();
        SensorData_t stPacket = Floor(nFloorBits, nFloorBits, nFloorBits);
        stPacket.m_anAcceleration[2] = 980000;
        for (int i = 0; i < 100; ++i)
            bench.Drive(stPacket);
        bench.Event(0x30, 0x10000);
        ASSERT_EQ(bench.Service().GetContext().CurrentNumber(), eMOTION_BUMPING);
        int nTop = 0;
        int nLast = 0;
        for (int i = 0; i < 60; ++i) {
            nLast = bench.Drive(stPacket).nV;
            nTop = std::max(nTop, nLast);
        }
        // The highest value proves that the limit holds from the first packet after the bump, the
        // last one that it is still in force, and that the speed really reaches it, after 60.
        EXPECT_EQ(nTop, nFloorBits ? 90 : 300);
        EXPECT_EQ(nLast, nFloorBits ? 90 : 300);
    }
}
