/*
 * Drives a CHomingPointer with sensor packets, events and requests and checks the poses, ways and
 * published states that result. The base fixture builds the service and the pointer, and its
 * helpers wrap one packet or one request per call. Docking tests first align the process-wide
 * packet windows, since these carry over from test to test. HomingResetTest adds an explored map
 * and a known robot pose, so that Reset can plan real ways and the new frame can be worked out by
 * hand.
 */
#include "Navi/homing_pointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Navi/navi_behavior_test_support.h"
#include "library/navi_map_cells.h"
#include "library/navi_map_test_support.h"
#include "library/path_planner.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

namespace {

constexpr int kUnset = HOMING_POSE_UNSET;

class HomingPointerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { navi_test::SetUpNaviPortMap(); }

    void SetUp() override { Make({}); }
    void TearDown() override {
        // The pointer goes before the service it was initialized under. The planner is shared
        // beyond a single test, so it is destroyed here to keep its state from reaching the next
        // one.
        m_poPointer.reset();
        m_poService.reset();
        CPathPlanner::DestroyInstance();
        navi_test::DrainAll();
    }
    // Can be called again inside a test to change the parameters: the old pointer is released
    // before its service is replaced, and the new service must exist before Initialize, which asks
    // for the current service's name.
    void Make(const std::map<std::string, std::string>& parameters) {
        m_poPointer.reset();
        m_poService.reset(new navi_map_test::CCurrentNaviService(parameters));
        m_poPointer.reset(new CHomingPointer(&m_oMap));
        m_poPointer->Initialize();
        navi_test::DrainAll();
    }

    void Deliver() {
        navi_test::DeliverToNavi([this](AServiceMessage* m) { m_poPointer->OnMessageHandler(m); });
    }
    // One call is one packet and moves all three docking windows on by one. The defaults are
    // quiet: no beams, and 250 mm, which lies above the 140 mm limit for AutoDocking.
    void Sensor(int x, int y, int theta, uint32_t docking = 0, int ultrasonic = 250) {
        SensorData_t s = navi_test::MakeSensor(x, y, theta);
        for (int i = 0; i < 4; ++i)
            s.m_anDockingSignal[i] = static_cast<uint8_t>(docking >> (8 * i));
        s.m_anUltrasonic[0] = s.m_anUltrasonic[1] = static_cast<int16_t>(ultrasonic);
        navi_test::PublishSensor(s);
        Deliver();
    }
    // Calls the handler directly instead of going through the queue. The operation is the message
    // parameter: 0 absolute, 1 relative to the robot, 2 reset all, 3 reset the topmost.
    void HomingRequest(int operation, int index, int x, int y, int theta) {
        const NavigationHomingPointData_t stData = {index, {x, y, theta}};
        navi_test::CLocalMessage oMessage(eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT, operation, &stData,
                                          sizeof(stData));
        m_poPointer->OnMessageHandler(oMessage.Get());
    }
    XYThetaInt32_t Pose(int i) { return m_poPointer->GetHomingPose()[i]; }
    std::vector<int> AutoDockingStates() {
        std::vector<int> vecStates;
        for (const navi_test::Frame_t& f :
             navi_test::TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_AUTODOCKING))
            vecStates.push_back(f.nParam);
        return vecStates;
    }
    // The docking windows (20, 50 and 100 packets) run from program start, all from the same
    // packet: feeding quiet packets until "AutoDocking" is published puts all three at a start.
    void AlignDockingWindows() {
        // Removes states published earlier, so the loop stops at a fresh one. That packet ends all
        // three windows together because 100 is five times 20 and twice 50.
        AutoDockingStates();
        for (int i = 0; i < 100; ++i) {
            Sensor(0, 0, 0);
            if (!AutoDockingStates().empty())
                return;
        }
        FAIL() << "no AutoDocking within 100 packets";
    }

    // Declared before the pointer, and so destroyed after it, because CHomingPointer keeps the
    // map's address without owning it.
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    std::unique_ptr<navi_map_test::CCurrentNaviService> m_poService;
    std::unique_ptr<CHomingPointer> m_poPointer;
};

TEST_F(HomingPointerTest, StartsWithEveryPoseUnset) {
    for (int i = 0; i < HOMING_POSE_COUNT; ++i)
        EXPECT_EQ(Pose(i).nXmm, kUnset);
    for (int i = 0; i < HOMING_WAY_COUNT; ++i)
        EXPECT_EQ(m_poPointer->GetWayPointCount(i), 0);
}

TEST_F(HomingPointerTest, HomingPointRequestsSetAndResetPoses) {
    Sensor(1000, 0, 9000);
    struct Step {
        int nOperation;
        int nIndex;
        XYThetaInt32_t stArgument;
        std::vector<int> vecSetX;  // x of poses 0 to 3 afterwards
    };
    // The steps build on each other: each row lists the state left by all the rows before it, so a
    // row cannot be moved or removed without reworking those that follow.
    const Step steps[] = {
        {0, 0, {100, 200, 300}, {100, kUnset, kUnset, kUnset}},
        {0, 2, {-5, -6, -7}, {100, kUnset, -5, kUnset}},
        {1, 3, {100, 50, 500}, {100, kUnset, -5, 950}},  // relative to the robot at (1000, 0), 90 degrees
        {0, 4, {1, 1, 1}, {100, kUnset, -5, 950}},       // no such pose: ignored
        {0, -1, {1, 1, 1}, {100, kUnset, -5, 950}},
        {3, 0, {0, 0, 0}, {kUnset, kUnset, -5, 950}},  // topmost: the first set of 0 to 2
        {3, 0, {0, 0, 0}, {kUnset, kUnset, kUnset, 950}},
        {3, 0, {0, 0, 0}, {kUnset, kUnset, kUnset, 950}},  // the start point is never topmost
        {0, 1, {7, 8, 9}, {kUnset, 7, kUnset, 950}},
        {2, 0, {0, 0, 0}, {kUnset, kUnset, kUnset, kUnset}},
    };
    for (const Step& s : steps) {
        HomingRequest(s.nOperation, s.nIndex, s.stArgument.nXmm, s.stArgument.nYmm, s.stArgument.nTheta);
        for (int i = 0; i < HOMING_POSE_COUNT; ++i)
            EXPECT_EQ(Pose(i).nXmm, s.vecSetX[i])
                << "operation " << s.nOperation << " index " << s.nIndex << " pose " << i;
    }
    // The table compares x only; this request checks the rest. Facing +y at (1000, 0), 100 forward
    // gives y = 100, the 50 to the left changes x alone, and the heading is 9000 + 500.
    HomingRequest(1, 0, 100, 50, 500);
    EXPECT_EQ(Pose(0).nYmm, 100);
    EXPECT_EQ(Pose(0).nTheta, 9500);
}

TEST_F(HomingPointerTest, LeavingTheChargerForgetsEveryPose) {
    for (int i = 0; i < HOMING_POSE_COUNT; ++i)
        HomingRequest(0, i, 10 * i, 0, 0);
    // Any parameter other than 0 counts as being on the contacts. Pose 3 was set to x = 30 and
    // must survive this event, then go with the others on the next one.
    navi_test::PublishDasEvent(eDASEVENT_CHARGER, 0x2000000);  // on the contacts: kept
    Deliver();
    EXPECT_EQ(Pose(3).nXmm, 30);
    navi_test::PublishDasEvent(eDASEVENT_CHARGER, 0);
    Deliver();
    for (int i = 0; i < HOMING_POSE_COUNT; ++i)
        EXPECT_EQ(Pose(i).nXmm, kUnset);
}

TEST_F(HomingPointerTest, DockBeamsSetTheCentreAndSignalHomingPoints) {
    struct Case {
        const char* pcName;
        uint32_t nWord;
        int nPackets;  // at the start of a window, then quiet packets to its end
        int nWindow;
        bool bCentre;
        bool bSignal;
    };
    // Centre needs two sightings in 20 packets and signal three in 50. A near centre beam counts
    // for both, so three of them set both points, while the two in the first row stay below the
    // signal limit.
    const Case cases[] = {
        {"two centre packets", 0x00000400, 2, 20, true, false},
        {"one centre packet", 0x04000000, 1, 20, false, false},
        {"three near beams", 0x00010000, 3, 50, false, true},
        {"two near beams", 0x00000010, 2, 50, false, false},
        {"far beams only", 0x00000002, 10, 50, false, false},
        {"three near centre packets", 0x00000004, 3, 50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        HomingRequest(2, 0, 0, 0, 0);
        // The reset request clears poses but not the packet windows, so each case still has to be
        // brought to a window start before its sightings are counted.
        AlignDockingWindows();
        for (int i = 0; i < c.nWindow; ++i)
            Sensor(3000 + i, -2000, 4500, i < c.nPackets ? c.nWord : 0);
        EXPECT_EQ(Pose(eHOMING_POINT_CENTER).nXmm != kUnset, c.bCentre);
        EXPECT_EQ(Pose(eHOMING_POINT_SIGNAL).nXmm != kUnset, c.bSignal);
        if (c.bSignal) {
            EXPECT_EQ(Pose(eHOMING_POINT_SIGNAL).nXmm, 3000 + c.nWindow - 1);  // the pose at the window's end
            EXPECT_EQ(Pose(eHOMING_POINT_SIGNAL).nYmm, -2000);
            EXPECT_EQ(Pose(eHOMING_POINT_SIGNAL).nTheta, 4500);
        }
    }
}

TEST_F(HomingPointerTest, AutoDockingIsPublishedEveryHundredPackets) {
    struct Case {
        int nPackets;
        uint32_t nWord;
        int nUltrasonic;
        int nState;
    };
    // Six matching packets are the least that publishes 1, so five give 0. A reading of 140 fails
    // because the limit is exclusive, and 0x0010 has only one of the two beams required.
    const Case cases[] = {
        {6, 0x0110, 100, 1},
        {5, 0x0110, 100, 0},
        {6, 0x0110, 140, 0},  // not close enough
        {6, 0x0010, 100, 0},  // one beam only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPackets * 1000 + c.nUltrasonic);
        AlignDockingWindows();
        // The first 99 packets must publish nothing; the single packet after the loop completes
        // the window, and its state reflects the sightings at the window's beginning.
        for (int i = 0; i < 99; ++i)
            Sensor(0, 0, 0, i < c.nPackets ? c.nWord : 0, i < c.nPackets ? c.nUltrasonic : 250);
        EXPECT_TRUE(AutoDockingStates().empty());
        Sensor(0, 0, 0);
        EXPECT_EQ(AutoDockingStates(), std::vector<int>{c.nState});
    }
}

TEST_F(HomingPointerTest, MapRotationTurnsPosesAndWayPoints) {
    HomingRequest(0, 0, 1000, 0, 0);
    HomingRequest(0, 3, 0, -2000, 1000);
    // A turn by +90 degrees takes (1000, 0) to (0, 1000) and (0, -2000) to (2000, 0), while each
    // heading drops by 9000.
    const XYThetaFloat32_t stTurn = {0, 0, 90};
    navi_test::CLocalMessage oRotate(eNAVIGATIONSERVICE_REQUEST_ROTATEMAP, 0, &stTurn, sizeof(stTurn));
    m_poPointer->OnMessageHandler(oRotate.Get());
    EXPECT_EQ(Pose(0).nXmm, 0);
    EXPECT_EQ(Pose(0).nYmm, 1000);
    EXPECT_EQ(Pose(0).nTheta, -9000);
    EXPECT_EQ(Pose(3).nXmm, 2000);
    EXPECT_EQ(Pose(3).nYmm, 0);
    EXPECT_EQ(Pose(3).nTheta, 1000 - 9000);
    EXPECT_EQ(Pose(1).nXmm, kUnset);
    // A pure shift on top of the turn: (0, 1000) plus (100, -50) is (100, 950). The second request
    // works on the result of the first.
    const XYThetaFloat32_t stShift = {100, -50, 0};
    navi_test::CLocalMessage oShift(eNAVIGATIONSERVICE_REQUEST_ROTATEMAP, 0, &stShift, sizeof(stShift));
    m_poPointer->OnMessageHandler(oShift.Get());
    EXPECT_EQ(Pose(0).nXmm, 100);
    EXPECT_EQ(Pose(0).nYmm, 950);
}

// A homing point with a way: the robot at (1000, 0) facing +y, the homing point 1 m ahead, on a
// map explored around both.
class HomingResetTest : public HomingPointerTest {
protected:
    void SetUp() override {
        // With the origin at (0, 0) the frame's shift is simply the robot's position, so a point
        // (x, y) becomes (y, 1000 - x) in the new frame. The angle of 30 degrees affects the start
        // point only.
        Make({{"ORIGIN_X_MM", "0"}, {"ORIGIN_Y_MM", "0"}, {"ORIGIN_ANGLE_DEG", "30"}});
        m_oMap.FillRectangle(Rectangular_t{0, 2000, 2000, -1000}, 3, CGridMap::eGRIDMAP_OPERATOR_SET);
        Sensor(1000, 0, 9000);
    }
    int WayCount(int i) { return m_poPointer->GetWayPointCount(i); }
    XYInt32_t Way(int i, int k) { return m_poPointer->GetWayPoints(i)[k]; }
};

TEST_F(HomingResetTest, PosesKeepTheirPlaceRelativeToTheRobotInTheNewFrame) {
    // By that rule the point (1000, 1000) becomes (1000, 0), and the cell centre (1050, 1050)
    // becomes (1050, -50). The pose keeps its exact position, while the way ends at a cell centre.
    HomingRequest(0, 0, 1000, 1000, 500);
    m_poPointer->Reset();
    EXPECT_EQ(Pose(0).nXmm, 1000);
    EXPECT_EQ(Pose(0).nYmm, 0);
    EXPECT_EQ(Pose(0).nTheta, 500 - 9000);
    ASSERT_EQ(WayCount(0), 2);  // the robot's position, then the one way point of a straight run
    EXPECT_EQ(Way(0, 0).nXmm, 0);
    EXPECT_EQ(Way(0, 0).nYmm, 0);
    EXPECT_EQ(Way(0, 1).nXmm, 1050);  // the goal's cell centre (1050, 1050) in the new frame
    EXPECT_EQ(Way(0, 1).nYmm, -50);
    EXPECT_EQ(Pose(3).nXmm, 0);
    EXPECT_EQ(Pose(3).nYmm, 0);
    EXPECT_EQ(Pose(3).nTheta, 3000);
    // The robot's cell was made passable by the plan.
    EXPECT_EQ(m_oMap.GetCellValue(XYInt32_t{1000, 0}), 2);
}

TEST_F(HomingResetTest, PointsWithoutAWayAreDroppedAndRefusedOnesKeptWithoutWay) {
    HomingRequest(0, 0, 1500, 1500, 0);
    HomingRequest(0, 1, 1500, 500, 0);
    HomingRequest(0, 2, 500, 1500, 0);
    // Point 0 walled in: no way; point 1 on an obstacle: refused; point 2 reachable.
    m_oMap.FillRectangle(Rectangular_t{1300, 1700, 1700, 1300}, 9, CGridMap::eGRIDMAP_OPERATOR_SET);
    m_oMap.SetCellValue(XYInt32_t{1500, 1500}, 3);
    m_oMap.SetCellValue(XYInt32_t{1500, 500}, 0x81);
    m_poPointer->Reset();
    EXPECT_EQ(Pose(0).nXmm, kUnset);
    EXPECT_EQ(WayCount(0), 0);
    EXPECT_EQ(Pose(1).nXmm, 500);  // R(-90)((1500, 500) - (1000, 0)) = (500, -500)
    EXPECT_EQ(Pose(1).nYmm, -500);
    EXPECT_EQ(WayCount(1), 0);
    EXPECT_EQ(Pose(2).nXmm, 1500);
    EXPECT_EQ(Pose(2).nYmm, 500);
    // At least the robot's position and one path point. It also shows that dropping point 0 and
    // refusing point 1 does not stop the loop before point 2.
    EXPECT_GE(WayCount(2), 2);
}

TEST_F(HomingResetTest, AnEmptyMapLeavesTheHomingDataAlone) {
    HomingRequest(0, 0, 1000, 1000, 500);
    HomingRequest(0, 3, 7, 8, 9);
    // With nothing in the map there is no rectangle to plan in, and Reset returns before its first
    // change. Pose 3 therefore keeps x = 7 instead of moving to the origin.
    m_oMap.ClearMap();
    m_poPointer->Reset();
    EXPECT_EQ(Pose(0).nXmm, 1000);
    EXPECT_EQ(Pose(0).nYmm, 1000);
    EXPECT_EQ(Pose(3).nXmm, 7);
}

TEST_F(HomingResetTest, WithoutOriginParametersTheSystemOriginIsUsed) {
    // Replaces the fixture's parameters by none. The new pointer has no homing points, so Reset
    // only sets the start point from the defaults, 180 degrees being stored as 18000.
    Make({});
    Sensor(1000, 0, 9000);
    m_poPointer->Reset();
    EXPECT_EQ(Pose(3).nXmm, 550);
    EXPECT_EQ(Pose(3).nYmm, 50);
    EXPECT_EQ(Pose(3).nTheta, 18000);
}

TEST_F(HomingResetTest, LongWaysGrowTheArraysAndKeepEarlierWays) {
    // A zigzag corridor of 60 lanes: a way of 100 points (the most a plan gives).
    m_oMap.ClearMap();
    std::vector<std::string> rows;
    for (int lane = 0; lane < 60; ++lane) {
        rows.push_back(".......");
        // Each lane is followed by a wall with a single gap, at the right end after even lanes and
        // at the left end after odd ones, so the way must run through every lane in full.
        rows.push_back(lane % 2 == 0 ? "######." : ".######");
    }
    // Closes the gap below the last lane. With 120 rows of 100 mm the goal in the top row has its
    // centre at y = 12000 - 50 = 11950.
    rows.back() = "#######";
    rows.front()[0] = 'G';
    navi_map_test::DrawMap(&m_oMap, rows, XYInt32_t{0, 0});
    // The robot at the left end of the lowest lane, facing +x: the new frame is the old one
    // shifted by (-50, -150).
    Sensor(50, 150, 0);
    const XYInt32_t stGoal = {50, 100 * static_cast<int>(rows.size()) - 50};
    HomingRequest(0, 0, 650, 150, 0);  // a short way first
    HomingRequest(0, 1, stGoal.nXmm, stGoal.nYmm, 0);
    m_poPointer->Reset();
    EXPECT_EQ(WayCount(0), 2);
    EXPECT_EQ(Way(0, 1).nXmm, 600);
    EXPECT_EQ(Way(0, 1).nYmm, 0);
    // The robot's position plus the full path exceeds the initial 100 entries, so the arrays grow
    // while way 0 is already stored.
    ASSERT_EQ(WayCount(1), CPathPlanner::MAX_PATH_POINTS + 1);
    EXPECT_EQ(Pose(1).nXmm, stGoal.nXmm - 50);
    EXPECT_EQ(Pose(1).nYmm, stGoal.nYmm - 150);
    // 150 fits the 200 entries already there, while 250 goes beyond the maximum and is refused.
    // Way 0 must come through both calls unchanged.
    EXPECT_EQ(m_poPointer->ReallocateHomingData(150), 0);
    EXPECT_EQ(m_poPointer->ReallocateHomingData(250), -1);
    EXPECT_EQ(Way(0, 1).nXmm, 600);
    // The homing command draws the ways home into the map as covered cells.
    m_oMap.ClearMap();
    navi_test::CLocalMessage oHoming(eNAVIGATIONSERVICE_REQUEST_COMMANDTRANSFER, 3, nullptr, 0);
    m_poPointer->OnMessageHandler(oHoming.Get());
    EXPECT_EQ(m_oMap.GetCellValue(XYInt32_t{350, 50}), 3);    // the short way
    EXPECT_EQ(m_oMap.GetCellValue(XYInt32_t{350, 350}), 3);   // the long way's third lane
    EXPECT_EQ(m_oMap.GetCellValue(XYInt32_t{1050, 350}), 0);  // beyond the lanes' ends
}

}  // namespace
