// Events of "/DAS" as the motion service takes them.
#include "Motion/motion_event_handler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Motion/motion_service.h"
#include "Motion/motion_service_test_support.h"

using motion_test::CFakeMotion;
using motion_test::CFakeMotionOverride;
using motion_test::ClearPacket;
using motion_test::CMotionServiceBench;

namespace {

bool Contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// Each row gets a fresh bench that drives at 300 before the event arrives. A fault must show
// twice, as a stop command and as a lower speed on the next step; a notice must show neither.
TEST(MotionEventHandlerTest, FaultsStopTheRobotNoticesDoNot) {
    struct Case {
        uint32_t nCode;
        uint32_t nBits;
        bool bStops;
    };
    // Rows that share a code differ in their bits, so the code alone does not decide: 0x300300
    // stops with 0x100 or 0x200 but not with 0x100000 or 0x200000, and 12 stops with 4 or 8 but
    // not with 0.
    const Case cases[] = {
        {0x300300, 0x100, true},
        {0x300300, 0x200, true},
        {0x300300, 0x100000, false},
        {0x300300, 0x200000, false},
        {0x10000001, 1, true},
        {0x10000001, 0, false},
        {0x10000001, 0x10000000, false},
        {0x20000002, 2, true},
        {0x20000002, 0, false},
        {0x20000002, 0x20000000, false},
        {12, 4, true},
        {12, 8, true},
        {12, 0, false},
        {0xF000, 0x1000, true},
        {0xF000, 0x2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nCode << " " << c.nBits);
        CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().MoveByVelocity(300, 0, 0);
        bench.Pump();
        // The ramp has to reach 300 first, otherwise the speed check below could not tell a stop
        // from a start still under way.
        for (int i = 0; i < 20; ++i)
            bench.Drive(ClearPacket());
        // The result is dropped on purpose: commands from the start-up must not be mistaken for
        // the reaction to the event.
        bench.TakeSelfCommands();
        bench.Event(c.nCode, c.nBits);
        EXPECT_EQ(Contains(bench.TakeSelfCommands(), eMOTION_STOP), c.bStops);
        const int nV = bench.Drive(ClearPacket()).nV;
        if (c.bStops)
            EXPECT_LT(nV, 300);
        else
            EXPECT_EQ(nV, 300);
    }
}

// The first request is already out when the bench is built. Two more follow within 100 unanswered
// steps, and after the answer another 200 steps must leave the count at 3.
TEST(MotionEventHandlerTest, StateRequestIsRepeatedUntilAnswered) {
    CMotionServiceBench bench;
    EXPECT_EQ(bench.GetStateRequests(), 1);
    for (int i = 0; i < 100; ++i)
        bench.Drive(ClearPacket());
    EXPECT_EQ(bench.GetStateRequests(), 3);
    bench.AnswerState();
    for (int i = 0; i < 200; ++i)
        bench.Drive(ClearPacket());
    EXPECT_EQ(bench.GetStateRequests(), 3);
    EXPECT_TRUE(bench.Service().GetContext().AllClear());
}

// The left wheel's flag and the motion are checked apart: the flag follows the event in all three
// rows, while the motion starts only when a velocity move is interrupted.
TEST(MotionEventHandlerTest, WheelDropStartsTheWheelDropMotionExceptUnderStopAndJoystick) {
    struct Case {
        int nMotion;
        bool bStarts;
    };
    for (const Case& c :
         {Case{eMOTION_MOVE_BY_VELOCITY, true}, Case{eMOTION_STOP, false}, Case{eMOTION_JOY_DRIVE, false}}) {
        SCOPED_TRACE(c.nMotion);
        CMotionServiceBench bench;
        bench.AnswerState();
        // The stop row sends no command at all, so it tests the robot as it stands after the state
        // answer.
        if (c.nMotion == eMOTION_MOVE_BY_VELOCITY)
            bench.Navi().MoveByVelocity(100, 0, 0);
        if (c.nMotion == eMOTION_JOY_DRIVE)
            bench.Navi().MoveByJoydrive(100, 0);
        bench.Pump();
        bench.TakeSelfCommands();
        bench.Event(0x30, 0x1000000);
        EXPECT_EQ(Contains(bench.TakeSelfCommands(), eMOTION_WHEEL_DROP), c.bStarts);
        EXPECT_TRUE(bench.Service().GetContext().m_bWheelDropLeft);
        // The second event carries the opposite bit and must clear the flag again, also where no
        // motion was started.
        bench.Event(0x30, 0x2000000);
        EXPECT_FALSE(bench.Service().GetContext().m_bWheelDropLeft);
    }
}

// Wall following is replaced by a scripted motion, so the speed at the moment of the bump is known
// and does not depend on the real wall follower.
TEST(MotionEventHandlerTest, BumpStartsTheBumpingMotionOnceTheStateIsKnown) {
    struct Case {
        const char* pcName;
        bool bAnswered;
        int nSpotMode;
        uint32_t nBits;
        bool bStarts;
    };
    // Rows one and two differ only in the state answer, rows three and four only in the spot mode,
    // so each pair isolates one condition.
    const Case cases[] = {
        {"front bump", true, 0, 0x10, true},
        {"before the state answer", false, 0, 0x10, false},
        {"SLAM bump in spot mode", true, 1, 0x200, false},
        {"SLAM bump", true, 0, 0x200, true},
        {"acceleration bump while slow", true, 0, 0x1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        // Declared before the bench, so it is destroyed after it and the override stays in place
        // for the bench's whole life.
        CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
        // 30 is the speed that the last row counts as slow, where bit 0x1000 must not start the
        // motion.
        CFakeMotion::Script(eMOTION_WALL_FOLLOWING).nV = 30;
        CMotionServiceBench bench;
        if (c.bAnswered)
            bench.AnswerState();
        bench.Navi().SetSpotMode(c.nSpotMode);
        bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
        bench.Pump();
        bench.Drive(ClearPacket());
        bench.TakeSelfCommands();
        bench.Event(0x30, c.nBits);
        EXPECT_EQ(Contains(bench.TakeSelfCommands(), eMOTION_BUMPING), c.bStarts);
    }
}

// Wheels that stall without a bump (a base plate under the shell) met an obstacle the way the
// robot drove: the bumping motion backs off from it as from a bump there.
TEST(MotionEventHandlerTest, AStallWithoutABumpBacksOffTheWayTheRobotCame) {
    struct Case {
        const char* pcName;
        int nV;  // of the motion the stall interrupts
        uint32_t nBits;
        int nBackOffSign;  // of the first wheel command
    };
    // The two stall rows carry the same bits, so only the direction of the interrupted motion can
    // explain the opposite signs: +30 gives -1 and -30 gives +1.
    const Case cases[] = {
        {"front bump", 30, 0x10, -1},
        {"stall driving forward", 30, 0x10100, -1},
        {"stall backing", -30, 0x10100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        CFakeMotionOverride oOrdinary(eMOTION_WALL_FOLLOWING);
        CFakeMotion::Script(eMOTION_WALL_FOLLOWING).nV = c.nV;
        CMotionServiceBench bench;
        bench.AnswerState();
        bench.Navi().FollowWall(100, 200, 2, 0, 0, false, 1);
        bench.Pump();
        bench.Drive(ClearPacket());
        bench.TakeSelfCommands();
        bench.Event(0x30, c.nBits);
        // Without the bumping motion the speeds read below would belong to another motion, so a
        // failure ends the test here.
        ASSERT_TRUE(Contains(bench.TakeSelfCommands(), eMOTION_BUMPING));
        // The first move of the back-off, within its first steps.
        int nV = 0;
        // Steps that still give 0 are skipped, and the loop ends at the first speed that is not 0.
        for (int i = 0; i < 10 && nV == 0; ++i)
            nV = bench.Drive(ClearPacket()).nV;
        // The difference of the two comparisons is the sign: -100 gives 0 - 1 = -1. If the robot
        // never moved it is 0, which matches no row.
        EXPECT_EQ(c.nBackOffSign, (nV > 0) - (nV < 0)) << nV;
    }
}

// The effective level goes from 1 to the configured 2 on carpet and back to 1 after it, so the
// level set by command must survive the carpet.
TEST(MotionEventHandlerTest, CarpetRaisesTheSafeLevel) {
    CMotionServiceBench bench({{"CARPET_TURN_DISTANCE_LEVEL", "2"}});
    bench.Navi().SetSafeMode(1);
    bench.Pump();
    EXPECT_EQ(bench.Service().GetContext().m_oSafeMode.GetEffective(), 1);
    bench.Event(0x8000080, 0x80);
    EXPECT_EQ(bench.Service().GetContext().m_oSafeMode.GetEffective(), 2);
    EXPECT_EQ(bench.Service().GetContext().m_stRobotState.m_nCarpet, 1);
    bench.Event(0x8000080, 0x8000000);
    EXPECT_EQ(bench.Service().GetContext().m_oSafeMode.GetEffective(), 1);
}

// The state request is left unanswered here, so unlike a bump, a motor fault must start its motion
// before the state is known.
TEST(MotionEventHandlerTest, MotorFaultStartsTheMotorErrorMotion) {
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(100, 0, 0);
    bench.Pump();
    bench.TakeSelfCommands();
    bench.Event(0xF000, 0x4000);
    EXPECT_TRUE(Contains(bench.TakeSelfCommands(), eMOTION_MOTOR_ERROR));
}
