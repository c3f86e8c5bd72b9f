#include "Motion/motion_motor_error.h"

#include <gtest/gtest.h>

#include <vector>

#include "Motion/motion_service.h"
#include "Motion/motion_service_test_support.h"
#include "Motion/motion_test_robot_test_support.h"

using motion_test::ClearPacket;
using motion_test::CMotionDriver;

namespace {

constexpr uint32_t kMotorFault = 0xF000;

void Event(CMotionDriver& driver, uint32_t code, uint32_t bits) {
    const std::unique_ptr<AServiceMessage> poEvent = motion_test::MakeEvent(code, bits);
    int v = CMotionDriver::UNWRITTEN;
    int w = CMotionDriver::UNWRITTEN;
    EXPECT_EQ(eMOTION_STATE_RUNNING,
              driver.Motion().OnMessageHandler(poEvent.get(), &driver.RobotState(), &v, &w));
    EXPECT_EQ(CMotionDriver::UNWRITTEN, v);
    EXPECT_EQ(CMotionDriver::UNWRITTEN, w);
}

// Turns alternately left and right in phases of 101 steps; a phase without a new fault ends the
// motion (6); a fault in each of the first three phases fails it at the end of the fourth (12).
TEST(MotionMotorError, EndsAfterAFaultFreeTurnAndFailsAfterRepeatedFaults) {
    const struct {
        const char* pcName;
        std::vector<int> vecFaultPhases;  // phases with a fault event in their middle
        uint32_t nBits;
        int nSteps;
        int nState;
    } cases[] = {
        {"no further fault", {}, 0x4000, 101, eMOTION_STATE_EMERGENCYMOTION_COMPLETE},
        {"a fault in the first phase", {0}, 0x8000, 202, eMOTION_STATE_EMERGENCYMOTION_COMPLETE},
        {"faults in three phases", {0, 1, 2}, 0xC000, 404, eMOTION_STATE_EMERGENCYMOTION_FAIL},
        {"faults in the first and third phase", {0, 2}, 0x4000, 202, eMOTION_STATE_EMERGENCYMOTION_COMPLETE},
        {"other encoder events", {0, 1, 2}, 0x3000, 101, eMOTION_STATE_EMERGENCYMOTION_COMPLETE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcName);
        CMotionDriver driver(new CMotionMotorError(eMOTION_MOTOR_ERROR));
        EXPECT_STREQ("MotorErrorMotion", driver.Motion().GetName());
        EXPECT_EQ(1, driver.Motion().IsEmergencyMotion());
        driver.Sender().DoMotorErrorMotion();
        driver.Command();
        int nState = eMOTION_STATE_RUNNING;
        int nSteps = 0;
        while (nState == eMOTION_STATE_RUNNING && nSteps < 1000) {
            const int nPhase = nSteps / 101;
            if (nSteps % 101 == 50) {
                for (int nFaultPhase : c.vecFaultPhases) {
                    if (nFaultPhase == nPhase)
                        Event(driver, kMotorFault, c.nBits);
                }
            }
            nState = driver.Step(ClearPacket());
            ++nSteps;
            ASSERT_EQ(0, driver.V());
            ASSERT_EQ(nPhase % 2 == 0 ? 60 : -60, driver.W()) << "step " << nSteps;
        }
        EXPECT_EQ(c.nSteps, nSteps);
        EXPECT_EQ(c.nState, nState);
        EXPECT_EQ(CMotionMotorError::PHASE_IDLE, static_cast<CMotionMotorError&>(driver.Motion()).GetPhase());
    }
}

// Through the service: a motor fault event starts the motion, which turns for the phase length
// and speed of its parameter keys and hands back to the interrupted motion.
TEST(MotionMotorError, StartedByTheServiceWithItsParameterKeys) {
    motion_test::CMotionServiceBench bench(
        {{"MOTORERRORMOTION_TIME_SEC", "1"}, {"MOTORERRORMOTION_SPEED", "45"}});
    bench.AnswerState();
    bench.Navi().MoveByVelocity(100, 0, 0);
    bench.Pump();
    for (int i = 0; i < 10; ++i)
        bench.Drive(ClearPacket());
    bench.TakeMotionStates();
    bench.Event(kMotorFault, 0x4000);
    int nTurning = 0;
    int nSteps = 0;
    bool bEnded = false;
    while (!bEnded && nSteps < 200) {
        const motion_test::WheelCommand_t stWheel = bench.Drive(ClearPacket());
        ++nSteps;
        // The profile ramps to the turn speed (truncating on the way).
        nTurning += stWheel.nW >= 43 && stWheel.nW <= 45 && stWheel.nV == 0 ? 1 : 0;
        for (const auto& oState : bench.TakeMotionStates())
            bEnded = bEnded || (oState.first == eMOTION_MOTOR_ERROR && oState.second == 6);
    }
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(51, nSteps);
    EXPECT_GT(nTurning, 30);
    EXPECT_EQ(eMOTION_MOVE_BY_VELOCITY, bench.Service().GetContext().CurrentNumber());
}

}  // namespace
