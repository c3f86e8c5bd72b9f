/*
 * Drives the joystick motion directly with built command and sensor messages, without the motion
 * service around it. A small helper owns the motion and keeps the speeds of its last step, so a
 * test sends a command, feeds packets and compares the speeds. The expected step counts follow
 * from the ramp, counter and hold constants of the motion and must change with them.
 */
#include "Motion/motion_joy_drive.h"

#include <gtest/gtest.h>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;
using motion_test::MakeCommand;
using motion_test::MakeSensor;

namespace {

struct Joystick_t {
    CMotionJoyDrive oMotion{eMOTION_JOY_DRIVE};
    int nV = 0;
    int nW = 0;

    Joystick_t() { oMotion.Initialize(); }
    // The command gets scratch outputs, so nV and nW still hold the last sensor step's speeds.
    void Command(int v, int w) {
        int nScratchV = 0;
        int nScratchW = 0;
        oMotion.OnMessageHandler(MakeCommand(eMOTION_JOY_DRIVE, {v, w}).get(), nullptr, &nScratchV,
                                 &nScratchW);
    }
    void Step(const SensorData_t& packet) {
        EXPECT_EQ(oMotion.OnMessageHandler(MakeSensor(packet).get(), nullptr, &nV, &nW), 0);
    }
    // Steps until (v, w) is reached; the number of steps, or -1 after 100.
    int StepsTo(int v, int w) {
        for (int i = 1; i <= 100; ++i) {
            Step(ClearPacket());
            if (nV == v && nW == w)
                return i;
        }
        return -1;
    }
};

}  // namespace

// 30 degrees/s is 3000 hundredths, and 3000 / 120 makes 25 steps. 300 / 9 is 33.3, so the 34th
// step is a shorter one that lands on 300.
TEST(MotionJoyDriveTest, RampsTakeTheirSteps) {
    Joystick_t stTurn;
    stTurn.Command(0, 30);
    EXPECT_EQ(stTurn.StepsTo(0, 30), 25);
    Joystick_t stAhead;
    stAhead.Command(300, 0);
    EXPECT_EQ(stAhead.StepsTo(300, 0), 34);
    // Letting go of the stick stops at once.
    stAhead.Command(0, 0);
    stAhead.Step(ClearPacket());
    EXPECT_EQ(stAhead.nV, 0);
}

TEST(MotionJoyDriveTest, ReverseAndTurnsKeepTheDoorSillMotionOut) {
    struct Case {
        int nV;
        int nW;
        int nMask;
    };
    // A turn sets the mask in either direction, also while driving forward.
    for (const Case& c : {Case{200, 0, 0}, Case{-100, 0, 0x08}, Case{0, 20, 0x08}, Case{200, -20, 0x08}}) {
        Joystick_t stJoy;
        stJoy.Command(c.nV, c.nW);
        EXPECT_EQ(stJoy.oMotion.GetDisabledEmergencyMotion(), c.nMask) << c.nV << " " << c.nW;
    }
}

TEST(MotionJoyDriveTest, SlowsNearAnObstacleAndBacksOffWhenTooClose) {
    Joystick_t stJoy;
    stJoy.Command(300, 0);
    stJoy.StepsTo(300, 0);
    SensorData_t stSlow = ClearPacket();
    stSlow.m_anUltrasonic[1] = 190;
    // 190 is below the slow-down distance of 200 but not below the stop distance of 150. Two such
    // readings change nothing; the third divides 300 by 3.
    for (int i = 0; i < 2; ++i) {
        stJoy.Step(stSlow);
        EXPECT_EQ(stJoy.nV, 300);
    }
    stJoy.Step(stSlow);
    EXPECT_EQ(stJoy.nV, 100);
    // The slow-down holds for 100 steps after the last slow reading.
    for (int i = 0; i < 99; ++i)
        stJoy.Step(ClearPacket());
    EXPECT_EQ(stJoy.nV, 100);
    stJoy.Step(ClearPacket());
    EXPECT_EQ(stJoy.nV, 300);

    SensorData_t stNear = ClearPacket();
    // 140 is below 150, and the second reading in a row starts the back-off with a single step at
    // -300.
    stNear.m_anUltrasonic[0] = 140;
    stJoy.Step(stNear);
    EXPECT_GT(stJoy.nV, 0);
    stJoy.Step(stNear);
    EXPECT_EQ(stJoy.nV, -300);
    // 1000 ms at -100, then driving again.
    int nBackSteps = 0;
    for (int i = 0; i < 60; ++i) {
        stJoy.Step(ClearPacket());
        if (stJoy.nV == -100)
            ++nBackSteps;
    }
    // 1000 ms is 50 steps, and the step that ends the back-off still gives -100. The remaining 9
    // of the 60 steps drive forward again.
    EXPECT_EQ(nBackSteps, 51);
    EXPECT_GT(stJoy.nV, 0);
}

// Both sensors report far less than their stop distances. 40 steps are enough for the ramp, which
// needs 23 to reach -200.
TEST(MotionJoyDriveTest, ReverseNeverBacksOff) {
    Joystick_t stJoy;
    stJoy.Command(-200, 0);
    SensorData_t stNear = ClearPacket();
    stNear.m_anUltrasonic[0] = 50;
    stNear.m_anPSDRangemm[1] = 20;
    for (int i = 0; i < 40; ++i)
        stJoy.Step(stNear);
    EXPECT_EQ(stJoy.nV, -200);
}

TEST(MotionJoyDriveTest, StopDistanceFollowsTheUltrasonicStates) {
    struct Case {
        const char* pcName;
        int nStateLeft;
        int nStateRight;
        int nSteps;  // readings before the range
        int nRange;
        bool bBacksOff;
    };
    // Each range is chosen to separate two distances: 190 is beyond 150 but within 200, and 130 is
    // within 150 but beyond 120. The 20 readings beforehand exceed the 15 that switch to the third
    // distance.
    const Case cases[] = {
        {"first distance", 0, 0, 0, 149, true},
        {"beyond the first", 0, 0, 0, 160, false},
        {"second distance while a state is 2", 2, 2, 0, 190, true},
        {"third distance after long one-sided readings", 1, 0, 20, 130, false},
        {"third distance reached", 1, 0, 20, 110, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        Joystick_t stJoy;
        stJoy.Command(200, 0);
        SensorData_t stPacket = ClearPacket();
        stPacket.m_anUltrasonic[2] = static_cast<int16_t>(c.nStateLeft);
        stPacket.m_anUltrasonic[3] = static_cast<int16_t>(c.nStateRight);
        for (int i = 0; i < c.nSteps; ++i)
            stJoy.Step(stPacket);
        stPacket.m_anUltrasonic[0] = static_cast<int16_t>(c.nRange);
        bool bBackedOff = false;
        for (int i = 0; i < 3; ++i) {
            stJoy.Step(stPacket);
            // The result is latched because -300 lasts one step; the third reading already gives
            // -100.
            bBackedOff = bBackedOff || stJoy.nV == -300;
        }
        EXPECT_EQ(bBackedOff, c.bBacksOff);
    }
}
