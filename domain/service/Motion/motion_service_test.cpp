// The motion service driven through its mailbox: scripted sensor packets and events in, wheel
// commands to "/DAS" and publications to "/Navi" out.
#include "Motion/motion_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Motion/motion_service_test_support.h"

using motion_test::ClearPacket;
using motion_test::CMotionServiceBench;
using motion_test::WheelCommand_t;

namespace {

// A straight run along +x towards a wall or a stair edge; the robot advances by each wheel
// command for one 20 ms step.
struct Track_t {
    double dX = 0.0;
    int nWallX = 0;  // 0: no wall
    int nEdgeX = 0;  // 0: no edge; beyond it the floor drops

    SensorData_t Packet() const {
        const int nX = static_cast<int>(dX);
        SensorData_t stData = ClearPacket(nX, 0, 0);
        if (nWallX != 0) {
            const int nUltrasonic = std::min(250, nWallX - (nX + 160));
            stData.m_anUltrasonic[0] = stData.m_anUltrasonic[1] = static_cast<int16_t>(nUltrasonic);
            const double dBeam = (nWallX - (nX + 120)) / std::cos(52.0 * M_PI / 180.0);
            stData.m_anPSDRangemm[0] = stData.m_anPSDRangemm[1] =
                static_cast<int16_t>(std::min(300.0, dBeam));
        }
        if (nEdgeX != 0) {
            stData.m_anFloor[0] = nX + 100 > nEdgeX ? 1 : 0;
            stData.m_anFloor[1] = nX + 170 > nEdgeX ? 1 : 0;
            stData.m_anFloor[2] = nX + 100 > nEdgeX ? 1 : 0;
        }
        return stData;
    }
    WheelCommand_t Step(CMotionServiceBench& bench) {
        const WheelCommand_t stCommand = bench.Drive(Packet());
        dX += stCommand.nV * 0.02;
        return stCommand;
    }
};

constexpr int kRobotRadius = 170;

}  // namespace

TEST(MotionServiceTest, OneWheelCommandForEveryPacketWhateverHappensInIt) {
    CMotionServiceBench bench;
    bench.AnswerState();
    Track_t track;
    track.nWallX = 700;
    bench.Navi().MoveByVelocity(300, 0, 0);
    bench.Pump();
    for (int i = 0; i < 200; ++i) {
        if (i == 20)
            bench.Event(0x30, 0x10);  // a bump: the service commands itself
        if (i == 60)
            bench.Navi().SetSafeMode(2);
        if (i == 90)
            bench.Navi().MoveByJoydrive(200, 10);
        if (i == 120)
            bench.Event(0x300300, 0x100);  // a stuck wheel stops the robot
        SCOPED_TRACE(i);
        EXPECT_EQ(bench.Step(track.Packet()).size(), 1u);
    }
    EXPECT_GT(bench.GetStateRequests(), 0);
}

TEST(MotionServiceTest, VelocityRisesByTheAccelerationStepToTheTarget) {
    CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().MoveByVelocity(300, 0, 0);
    bench.Pump();
    std::vector<int> vecV;
    for (int i = 0; i < 20; ++i)
        vecV.push_back(bench.Drive(ClearPacket()).nV);
    // 900 mm/s per second: 18 mm/s per step, then the rest.
    const std::vector<int> vecExpected = {18,  36,  54,  72,  90,  108, 126, 144, 162, 180,
                                          198, 216, 234, 252, 270, 288, 300, 300, 300, 300};
    EXPECT_EQ(vecV, vecExpected);
}

TEST(MotionServiceTest, AccelerationLimitsComeFromTheParameters) {
    struct Case {
        int nV;
        int nW;
        std::vector<std::pair<int, int>> vecExpected;
    };
    // 450.5 mm/s per second: 9.01 mm/s per step; 90 degrees/s per second: 1.8 per step.
    const Case cases[] = {
        {100, 0, {{9, 0}, {18, 0}, {27, 0}}},
        {0, 30, {{0, 1}, {0, 3}, {0, 5}}},
    };
    for (const Case& c : cases) {
        CMotionServiceBench bench({{"MAX_TACC_VALUE", "450.5"}, {"MAX_RACC_VALUE", "90"}});
        bench.Navi().MoveByVelocity(c.nV, c.nW, 0);
        bench.Pump();
        std::vector<std::pair<int, int>> vecSeen;
        for (size_t i = 0; i < c.vecExpected.size(); ++i) {
            const WheelCommand_t stCommand = bench.Drive(ClearPacket());
            vecSeen.emplace_back(stCommand.nV, stCommand.nW);
        }
        EXPECT_EQ(vecSeen, c.vecExpected);
    }
}

// A Motion.xml of zeros gave a robot "working" that never moved: without acceleration every
// command stays 0. The service refuses to start, saying why.
TEST(MotionServiceTest, AnAccelerationThatIsNotAbove0StopsTheStart) {
    struct Case {
        const char* pcLinear;
        const char* pcAngular;
        int nResult;
    } const cases[] = {
        {"0", "0", -1},      {"0", "180", -1},    {"900", "0", -1},
        {"-900", "180", -1}, {"fast", "180", -1}, {"900", "180", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pcLinear) + " " + c.pcAngular);
        testing::internal::CaptureStdout();
        int nResult = 0;
        {
            CMotionServiceBench bench({{"MAX_TACC_VALUE", c.pcLinear}, {"MAX_RACC_VALUE", c.pcAngular}});
            nResult = bench.StartResult();
        }
        const std::string strOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(strOutput.find("the robot cannot move with an acceleration that is not above 0") !=
                      std::string::npos,
                  c.nResult != 0)
            << strOutput;
    }
}

TEST(MotionServiceTest, StopsBeforeAWallAndReportsTheStop) {
    CMotionServiceBench bench;
    bench.AnswerState();
    Track_t track;
    track.nWallX = 1500;
    bench.Navi().MoveByVelocity(300, 0, 0);
    bench.Pump();
    bench.TakeMotionStates();
    int nTop = 0;
    int nFallStartsAt = -1;
    std::vector<std::pair<int, int>> vecStates;
    for (int i = 0; i < 400; ++i) {
        const WheelCommand_t stCommand = track.Step(bench);
        if (stCommand.nV < nTop && nFallStartsAt < 0)
            nFallStartsAt = static_cast<int>(track.dX);
        nTop = std::max(nTop, stCommand.nV);
        for (const auto& oState : bench.TakeMotionStates())
            vecStates.push_back(oState);
        ASSERT_LT(track.dX + kRobotRadius, track.nWallX) << "touched the wall at step " << i;
    }
    EXPECT_EQ(nTop, 300);
    // The fall starts once the ultrasonic range is below 200 mm.
    EXPECT_GE(nFallStartsAt + 160, track.nWallX - 200 - 10);
    ASSERT_FALSE(vecStates.empty());
    EXPECT_EQ(vecStates.front(), std::make_pair(1, 8));
    EXPECT_EQ(bench.Drive(track.Packet()).nV, 0);
}

TEST(MotionServiceTest, StopsOnTheFirstCliffBit) {
    for (int nFlag : {0, 1}) {
        SCOPED_TRACE(nFlag);
        CMotionServiceBench bench;
        bench.AnswerState();
        Track_t track;
        track.nEdgeX = 1200;
        bench.Navi().MoveByVelocity(300, 0, nFlag);
        bench.Pump();
        bench.TakeMotionStates();
        int nLastV = 0;
        bool bSeen = false;
        for (int i = 0; i < 300; ++i) {
            const SensorData_t stPacket = track.Packet();
            const WheelCommand_t stCommand = track.Step(bench);
            const auto vecStates = bench.TakeMotionStates();
            if (!bSeen && stPacket.m_anFloor[1] != 0) {
                bSeen = true;
                EXPECT_LT(stCommand.nV, nLastV) << "braking starts with the first cliff packet";
                ASSERT_FALSE(vecStates.empty());
                EXPECT_EQ(vecStates.front(), std::make_pair(1, 8));
            }
            EXPECT_GE(stCommand.nV, 0);
            nLastV = stCommand.nV;
            // The wheels sit on the robot's y axis: they must stay on the floor.
            ASSERT_LT(track.dX, track.nEdgeX) << "wheels over the edge at step " << i;
        }
        EXPECT_TRUE(bSeen);
        EXPECT_EQ(nLastV, 0);
    }
}

TEST(MotionServiceTest, StopRampsDownWithinItsTime) {
    CMotionServiceBench bench;
    bench.Navi().MoveByVelocity(300, 0, 0);
    bench.Pump();
    while (bench.Drive(ClearPacket()).nV < 300) {
    }
    bench.Navi().Stop(300, 1);
    bench.Pump();
    std::vector<int> vecV;
    for (int i = 0; i < 14; ++i)
        vecV.push_back(bench.Drive(ClearPacket()).nV);
    // The Stop motion takes 40 mm/s per step off (300 ms: 150 ms to rest); the profile follows
    // at 18 mm/s per step while the target is above 0 and brakes at 36 once it is 0, never
    // passing through standstill into reverse.
    const std::vector<int> vecExpected = {282, 264, 246, 228, 210, 192, 174, 138, 102, 66, 30, 0, 0, 0};
    EXPECT_EQ(vecV, vecExpected);
}

TEST(MotionServiceTest, SafeLevelCapsForwardSpeedOnly) {
    struct Case {
        int nLevel;
        int nDockingSignal;
        int nV;
        int nExpected;
    };
    const Case cases[] = {
        {0, 0, 400, 400}, {1, 0, 400, 300},   {2, 0, 400, 250},
        {3, 0, 400, 200}, {3, 1, 400, 400},  // in sight of the dock the level-3 cap does not hold
        {4, 0, 400, 400}, {2, 0, -400, -400}, {3, 0, -400, -400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "level " << c.nLevel << " dock " << c.nDockingSignal << " v " << c.nV);
        CMotionServiceBench bench;
        bench.Navi().SetSafeMode(c.nLevel);
        bench.Navi().MoveByVelocity(c.nV, 0, 0);
        bench.Pump();
        SensorData_t stPacket = ClearPacket();
        stPacket.m_anDockingSignal[0] = static_cast<uint8_t>(c.nDockingSignal);
        int nV = 0;
        for (int i = 0; i < 60; ++i)
            nV = bench.Drive(stPacket).nV;
        EXPECT_EQ(nV, c.nExpected);
    }
}

TEST(MotionServiceTest, JoystickFollowsTheRemoteAndSlowsNearObstacles) {
    CMotionServiceBench bench;
    bench.AnswerState();
    bench.Navi().MoveByJoydrive(300, 0);
    bench.Pump();
    int nV = 0;
    for (int i = 0; i < 40; ++i)
        nV = bench.Drive(ClearPacket()).nV;
    EXPECT_EQ(nV, 300);
    bench.Navi().MoveByJoydrive(300, 30);
    bench.Pump();
    WheelCommand_t stCommand = {};
    for (int i = 0; i < 40; ++i)
        stCommand = bench.Drive(ClearPacket());
    EXPECT_EQ(stCommand.nV, 300);
    EXPECT_EQ(stCommand.nW, 30);

    // An obstacle at 180 mm: a third of the speed.
    SensorData_t stNear = ClearPacket();
    stNear.m_anUltrasonic[0] = 180;
    for (int i = 0; i < 40; ++i)
        stCommand = bench.Drive(stNear);
    EXPECT_EQ(stCommand.nV, 100);
    EXPECT_EQ(stCommand.nW, 10);

    // Closer than 150 mm: the robot backs away.
    stNear.m_anUltrasonic[0] = 140;
    int nLowest = 0;
    for (int i = 0; i < 40; ++i)
        nLowest = std::min(nLowest, bench.Drive(stNear).nV);
    EXPECT_LT(nLowest, 0);
}

TEST(MotionServiceTest, DockingSignalRaisesTheLevelAndIsReportedGone98StepsLater) {
    CMotionServiceBench bench;
    SensorData_t stSeen = ClearPacket();
    stSeen.m_anDockingSignal[1] = 0x04;  // receiver 1, centre beam near
    bench.Drive(stSeen);
    EXPECT_EQ(bench.Service().GetContext().m_oSafeMode.GetEffective(), 3);
    auto vecReports = bench.TakeReports();
    ASSERT_EQ(vecReports.size(), 1u);
    EXPECT_EQ(vecReports[0].nId, 0x209);
    EXPECT_EQ(vecReports[0].nFirst, 1);
    for (int i = 1; i < 98; ++i)
        bench.Drive(ClearPacket());
    EXPECT_TRUE(bench.TakeReports().empty());
    bench.Drive(ClearPacket());
    vecReports = bench.TakeReports();
    ASSERT_EQ(vecReports.size(), 1u);
    EXPECT_EQ(vecReports[0].nId, 0x209);
    EXPECT_EQ(vecReports[0].nFirst, 0);
    EXPECT_EQ(bench.Service().GetContext().m_oSafeMode.GetEffective(), 0);
}
