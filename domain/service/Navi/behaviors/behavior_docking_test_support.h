#pragma once
// What the docking behaviour's tests share: the behaviour fed through the real mailboxes of
// "/Navi" (requests from the planner's sender, sensor packets, motion reports and DAS events as
// "/DAS" and "/Motion" publish them), packets that show the dock's beams, and the motion
// commands that reached "/Motion".
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Navi/behaviors/behavior_docking.h"
#include "Navi/behaviors/navi_behavior_fixture.h"
#include "Navi/behaviors/robot_moved.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"

namespace docking_test {

using navi_test::Frame_t;

constexpr int kNoStatus = -100;

// Receiver byte bits.
constexpr uint8_t A_NEAR = 0x01;
constexpr uint8_t A_FAR = 0x02;
constexpr uint8_t C_NEAR = 0x04;
constexpr uint8_t C_FAR = 0x08;
constexpr uint8_t B_NEAR = 0x10;
constexpr uint8_t B_FAR = 0x20;

// What one sensor packet shows: the receiver bytes 0-3, the front ultrasonic and the side
// distance ranges, the floor and the pose (the odometry heading apart).
struct Look_t {
    uint8_t anReceiver[4] = {0, 0, 0, 0};
    short nS1 = 250;
    short nS2 = 250;
    short nP1 = 250;
    short nP2 = 250;
    bool bCliff = false;
    int nX = 1000;
    int nY = 0;
    int nTheta = 0;
    int nOdometryTheta = 0;
    int nOdometryCreepMm = 0;  // added to the odometry's x
};

inline Look_t Receivers(uint8_t r0, uint8_t r1, uint8_t r2 = 0, uint8_t r3 = 0) {
    Look_t stLook;
    stLook.anReceiver[0] = r0;
    stLook.anReceiver[1] = r1;
    stLook.anReceiver[2] = r2;
    stLook.anReceiver[3] = r3;
    return stLook;
}

inline Look_t Ranges(Look_t look, short s1, short s2, short p1 = 250, short p2 = 250) {
    look.nS1 = s1;
    look.nS2 = s2;
    look.nP1 = p1;
    look.nP2 = p2;
    return look;
}

// A motion command as its words: the motion number and the i32 words of its payload.
struct Command_t {
    int nMotion;
    std::vector<int> vecWords;
    bool operator==(const Command_t& other) const {
        return nMotion == other.nMotion && vecWords == other.vecWords;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Command_t& command) {
    os << "motion " << command.nMotion << " {";
    for (int nWord : command.vecWords)
        os << ' ' << nWord;
    return os << " }";
}

inline Command_t Stop(int ms) {
    return {eMOTION_STOP, {ms, 1}};
}
inline Command_t Velocity(int v, int w, int flag = 1) {
    return {eMOTION_MOVE_BY_VELOCITY, {v, w, flag}};
}
// The search's turns: no time-out, the door-sill motion disabled.
inline Command_t Rotate(int angle, int speed, int avoidance) {
    return {eMOTION_REL_ROTATE, {speed, angle, 0, avoidance, eDISABLE_DOORSILL}};
}
// The search's absolute moves: skip initial turn 0, no side choice, slow approach 1.
inline Command_t MoveTo(int x, int y, int speed, int avoidance, int spare, int timeOut) {
    return {eMOTION_ABS_MOVE, {speed, 45, x, y, avoidance, spare, 0, timeOut, 1}};
}

// The words a command test compares: the i32 fields of each motion's layout.
inline Command_t Decode(const Frame_t& frame) {
    const int nWords = frame.nParam == eMOTION_STOP               ? 2
                       : frame.nParam == eMOTION_MOVE_BY_VELOCITY ? 3
                       : frame.nParam == eMOTION_REL_ROTATE       ? 5
                       : frame.nParam == eMOTION_ABS_MOVE         ? 9
                       : frame.nParam == eMOTION_LINE_FOLLOWING   ? 13
                                                                  : 0;
    Command_t stCommand{frame.nParam, {}};
    for (int i = 0; i < nWords; ++i)
        stCommand.vecWords.push_back(frame.Word(static_cast<size_t>(4 * i)));
    return stCommand;
}

// The motion commands that reached "/Motion" since the last call.
inline std::vector<Command_t> Motions() {
    std::vector<Command_t> vecCommands;
    for (const Frame_t& stFrame : navi_test::TakeAll("/Motion", eMOTIONSERVICE_MOTION_COMMAND))
        vecCommands.push_back(Decode(stFrame));
    return vecCommands;
}

// A sensor packet showing `look`. Every packet moves the odometry as far as counts as motion,
// so the stuck watch stays quiet unless a test holds it.
inline SensorData_t Packet(const Look_t& look, bool holdOdometry = false) {
    static int s_nOdometryX = 0;
    if (!holdOdometry)
        s_nOdometryX += NAVI_MOVED_DISTANCE_MM;
    SensorData_t stSensor = navi_test::MakeSensor(look.nX, look.nY, look.nTheta);
    stSensor.m_nOdometryXmm = s_nOdometryX + look.nOdometryCreepMm;
    stSensor.m_nOdometryTheta = look.nOdometryTheta;
    memcpy(stSensor.m_anDockingSignal, look.anReceiver, 4);
    stSensor.m_anUltrasonic[0] = look.nS1;
    stSensor.m_anUltrasonic[1] = look.nS2;
    stSensor.m_anPSDRangemm[0] = look.nP1;
    stSensor.m_anPSDRangemm[1] = look.nP2;
    if (look.bCliff)
        stSensor.m_anFloor[1] = 0x1;
    return stSensor;
}

class DockingFixture : public CBehaviorFixture<CBehaviorDocking, eNAVIGATION_BEHAVIOR_DOCKING> {
protected:
    void SetUp() override {
        ResetSilentWindows();
        CBehaviorFixture::SetUp();
    }

    // The silent-window count is shared by every docking object: a scratch docking sees the
    // dock for one group of six windows, which leaves it at zero.
    static void ResetSilentWindows() {
        CBehaviorDocking oScratch(eNAVIGATION_BEHAVIOR_DOCKING, nullptr);
        ASSERT_EQ(oScratch.Initialize(), 0);
        oScratch.InitBehaviorDocking(1);
        for (int i = 0; i < 6 * 7; ++i) {
            SensorData_t stSensor = Packet(Receivers(C_FAR, C_FAR));
            navi_test::CLocalMessage oMessage(eDASSERVICE_PUBLISH_SENSORDATA, 0, &stSensor,
                                              static_cast<int>(sizeof(stSensor)));
            oScratch.OnMessageHandler(oMessage.Get());
        }
        oScratch.Finalize();
        navi_test::DrainAll();
    }

    // Hands what reached "/Navi" to the behaviour: the status of the one frame expected there.
    int Deliver() {
        std::vector<int> vecStatus;
        navi_test::DeliverToNavi(
            [&](AServiceMessage* message) { vecStatus.push_back(m_oBehavior.OnMessageHandler(message)); });
        EXPECT_EQ(vecStatus.size(), 1u);
        return vecStatus.empty() ? kNoStatus : vecStatus.back();
    }
    int Request(int mode) {
        CNavigationServiceMessage oPlanner("/Planner", "/Navi");
        EXPECT_EQ(oPlanner.Docking(mode), 0);
        return Deliver();
    }
    int Sensor(const Look_t& look = Look_t(), bool holdOdometry = false) {
        navi_test::PublishSensor(Packet(look, holdOdometry));
        return Deliver();
    }
    // `count` packets; the status of the last, every earlier one must be RUNNING.
    int Sensors(int count, const Look_t& look = Look_t()) {
        int nStatus = kNoStatus;
        for (int i = 0; i < count; ++i) {
            nStatus = Sensor(look);
            if (i + 1 < count) {
                EXPECT_EQ(nStatus, eBEHAVIOR_STATUS_RUNNING) << "packet " << i + 1;
            }
        }
        return nStatus;
    }
    // One signal window of seven packets: the status of its closing packet.
    int Window(const Look_t& look = Look_t()) { return Sensors(7, look); }
    int Report(int motion, int state) {
        navi_test::PublishMotionState(motion, state);
        return Deliver();
    }
    int Event(uint32_t code, uint32_t bits) {
        navi_test::PublishDasEvent(code, bits);
        return Deliver();
    }
    // Packets until the back move (after rubbing, if any) has stopped: their number, and every
    // command they sent.
    int RunBackMove(std::vector<Command_t>* commands) {
        for (int i = 1; i <= 1000; ++i) {
            Sensor();
            for (const Command_t& stCommand : Motions()) {
                commands->push_back(stCommand);
                if (stCommand == Stop(300))
                    return i;
            }
        }
        ADD_FAILURE() << "the back move did not stop";
        return 0;
    }
};

}  // namespace docking_test
