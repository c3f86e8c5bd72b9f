#include "Navi/map_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Navi/navi_behavior_test_support.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_map_test_support.h"
#include "osal/host.h"

namespace fs = std::filesystem;

namespace {

// The simulated robot's geometry.
const std::map<std::string, std::string> kSimGeometry = {
    {"NAVI_ROBOT_RADIUS", "170"},    {"NAVI_PSD_POSE_X", "120"},      {"NAVI_PSD_POSE_Y", "140"},
    {"NAVI_PSD_ANGLE", "52"},        {"NAVI_USS_POSE_X", "160"},      {"NAVI_USS_POSE_Y", "120"},
    {"NAVI_CLIFF_LR_POSE_X", "100"}, {"NAVI_CLIFF_LR_POSE_Y", "170"}, {"NAVI_CLIFF_C_POSE_X", "170"},
    {"NAVI_CLIFF_C_POSE_Y", "0"},
};

// The robot stands at the centre of cell (5000, 5000) facing +x; packets that should be mapped
// move the odometry only, so every mark lands relative to the same pose.
constexpr int kX = 5050;
constexpr int kY = 5050;

std::string OnHost(const std::string& robotPath) {
    char acPath[512];
    return HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath));
}

class MapBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { navi_test::SetUpNaviPortMap(); }

    void SetUp() override {
        navi_test::DrainAll();
        m_poBuilder.reset(new CMapBuilder(&m_oMap));
        m_poBuilder->Initialize();
        // The ultrasonic and door-sill counts live as long as the process: clear packets, mapped
        // far away, start every test from zero with the odometry at 0.
        SensorData_t s = navi_test::MakeSensor(-30000, -30000, 0);
        s.m_nOdometryXmm = -100;
        s.m_nOdometryYmm = 0;
        Send(s);
        s.m_nOdometryXmm = 0;
        Send(s);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        m_nOdometry = 0;
    }
    void TearDown() override {
        m_poBuilder.reset();
        navi_test::DrainAll();
        fs::remove_all(OnHost(NAVI_MAP_FOLDER));
    }

    void Deliver() {
        navi_test::DeliverToNavi([this](AServiceMessage* m) { m_poBuilder->OnMessageHandler(m); });
    }
    void Send(const SensorData_t& s) {
        navi_test::PublishSensor(s);
        Deliver();
    }
    // A packet at the robot's pose whose odometry moved 20 mm since the last one: mapped.
    SensorData_t Moving() {
        SensorData_t s = navi_test::MakeSensor(kX, kY, 0);
        m_nOdometry += 20;
        s.m_nOdometryXmm = m_nOdometry;
        s.m_nOdometryYmm = 0;
        return s;
    }
    // The same odometry as the last packet: not mapped.
    SensorData_t Standing() {
        SensorData_t s = navi_test::MakeSensor(kX, kY, 0);
        s.m_nOdometryXmm = m_nOdometry;
        s.m_nOdometryYmm = 0;
        return s;
    }
    void Request(int id, int param, const void* payload = nullptr, int length = 0) {
        navi_test::CLocalMessage oMessage(id, param, payload, length);
        m_poBuilder->OnMessageHandler(oMessage.Get());
    }
    void Event(uint32_t code, uint32_t value) {
        navi_test::PublishDasEvent(code, value);
        Deliver();
    }
    int Cell(int x, int y) { return NAVI_CellByte(m_oMap.GetCellValue(XYInt32_t{x, y})); }
    // Cells of the map that carry any of `bits`, as (x, y) corners.
    std::vector<std::pair<int, int>> CellsWith(int bits) {
        std::vector<std::pair<int, int>> cells;
        for (int y = kY - 1000; y <= kY + 1000; y += 100)
            for (int x = kX - 1000; x <= kX + 1000; x += 100)
                if ((Cell(x, y) & bits) != 0)
                    cells.push_back({x / 100 * 100, y / 100 * 100});
        return cells;
    }

    navi_map_test::CCurrentNaviService m_oService{kSimGeometry};
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    std::unique_ptr<CMapBuilder> m_poBuilder;
    int m_nOdometry = 0;
};

using Cells = std::vector<std::pair<int, int>>;

TEST_F(MapBuilderTest, StandingStillClearsTheFootprintButMarksNothing) {
    m_oMap.SetCellValue(XYInt32_t{kX, kY}, 0x21);
    m_oMap.SetCellValue(XYInt32_t{kX + 100, kY}, 0x81);
    SensorData_t s = Standing();
    s.m_anPSDRangemm[0] = 60;
    s.m_anUltrasonic[0] = s.m_anUltrasonic[1] = 60;
    for (int i = 0; i < 5; ++i)
        Send(s);
    EXPECT_EQ(Cell(kX, kY), 0x03);
    EXPECT_EQ(Cell(kX + 100, kY), 0x83);
    EXPECT_TRUE(CellsWith(0x18).empty());
    // Turning by 5 degrees is enough to map.
    s.m_nOdometryTheta = 500;
    Send(s);
    EXPECT_EQ(CellsWith(0x08), (Cells{{5200, 5200}}));
}

TEST_F(MapBuilderTest, SideDistanceSensorsMarkTheirHitAndTheFreeBeam) {
    struct Case {
        int nTheta;
        int nLeft;
        int nRight;
        Cells vecObstacles;
    };
    const Case cases[] = {
        {0, 60, 250, {{5200, 5200}}},
        {0, 250, 60, {{5200, 4800}}},
        {0, 80, 80, {{5200, 4800}, {5200, 5200}}},
        {0, 81, 200, {}},
        {9000, 60, 250, {{4800, 5200}}},
        {18000, 250, 60, {{4800, 5200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTheta * 1000 + c.nLeft);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        SensorData_t s = Moving();
        s.m_nPoseTheta = c.nTheta;
        s.m_anPSDRangemm[0] = static_cast<int16_t>(c.nLeft);
        s.m_anPSDRangemm[1] = static_cast<int16_t>(c.nRight);
        Send(s);
        EXPECT_EQ(CellsWith(eNAVI_CELL_PSD), c.vecObstacles);
        for (const auto& p : c.vecObstacles)
            EXPECT_EQ(Cell(p.first, p.second) & 0x01, 0x01);
    }
    // The free beam of the last 250 mm reading, 200 mm out: observed only.
    EXPECT_EQ(Cell(4850, 4750), 0x01);
}

TEST_F(MapBuilderTest, UltrasonicEchoesMarkFromTheThirdMappedPacket) {
    struct Case {
        const char* pcName;
        int nLeft;
        int nRight;
        bool bLongRange;
        Cells vecMarked;
    };
    const Case cases[] = {
        {"left 70", 70, 250, false, {{5200, 5100}}},
        {"right 70", 250, 70, false, {{5200, 4900}}},
        {"both 100", 100, 100, false, {{5300, 4900}, {5300, 5000}, {5300, 5100}}},
        {"both 230", 230, 230, false, {}},
        {"both 230, long range", 230, 230, true, {{5300, 4900}, {5300, 5000}, {5300, 5100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        Send(Moving());  // clear readings: the counts start again
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        Request(eNAVIGATIONSERVICE_REQUEST_LONGRANGEMAPPING, c.bLongRange ? 1 : 0);
        SensorData_t s = Moving();
        s.m_anUltrasonic[0] = static_cast<int16_t>(c.nLeft);
        s.m_anUltrasonic[1] = static_cast<int16_t>(c.nRight);
        Send(s);
        Send(Standing());  // not mapped: does not count
        s = Moving();
        s.m_anUltrasonic[0] = static_cast<int16_t>(c.nLeft);
        s.m_anUltrasonic[1] = static_cast<int16_t>(c.nRight);
        Send(s);
        EXPECT_TRUE(CellsWith(eNAVI_CELL_USS).empty());
        s.m_nOdometryXmm = m_nOdometry += 20;
        Send(s);
        Cells vecMarked = CellsWith(eNAVI_CELL_USS);
        if (c.bLongRange)  // 230 mm further ahead: one cell further
            for (auto& p : vecMarked)
                p.first -= 100;
        EXPECT_EQ(vecMarked, c.vecMarked);
    }
}

TEST_F(MapBuilderTest, CliffFlagsCollectedBetweenMappedPacketsMarkAhead) {
    SensorData_t s = Standing();
    s.m_anFloor[0] = 0x01;  // left cliff while standing: only remembered
    Send(s);
    EXPECT_TRUE(CellsWith(eNAVI_CELL_CLIFF).empty());
    Send(Moving());
    EXPECT_EQ(CellsWith(eNAVI_CELL_CLIFF), (Cells{{5200, 5100}, {5200, 5200}, {5200, 5300}, {5200, 5400}}));
    // The flags were used: the next mapped packet marks nothing new.
    Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
    Send(Moving());
    EXPECT_TRUE(CellsWith(eNAVI_CELL_CLIFF).empty());
    s = Moving();
    s.m_anFloor[1] = 0x05;  // centre: cliff (the sill bit is not set)
    Send(s);
    Cells vecCentre;
    for (int y = 4700; y <= 5300; y += 100)
        vecCentre.push_back({5300, y});
    EXPECT_EQ(CellsWith(eNAVI_CELL_CLIFF), vecCentre);
}

TEST_F(MapBuilderTest, DoorSillIsMarkedOnceAtTheStartOfItsRun) {
    struct Case {
        bool bMop;
        int nValue;
        int nNearX;
    };
    const Case cases[] = {{false, 0x05, 5100}, {true, 0x41, 5300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bMop);
        Send(Moving());
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        Event(eDASEVENT_MOP, c.bMop ? 0x1000000 : 0);
        SensorData_t s = Moving();
        s.m_anFloor[2] = 0x02;
        Send(s);
        Cells vecExpected;
        for (int x : {c.nNearX, c.nNearX + 100})
            for (int y = 4800; y <= 5200; y += 100)
                vecExpected.push_back({x, y});
        std::sort(vecExpected.begin(), vecExpected.end(), [](auto& a, auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        const int nBit = c.bMop ? eNAVI_CELL_VIRTUAL : eNAVI_CELL_DOORSILL;
        EXPECT_EQ(CellsWith(nBit), vecExpected);
        EXPECT_EQ(Cell(c.nNearX + 100, 5200), c.nValue);
        // The sill stays under the sensor: no second mark.
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        for (int i = 0; i < 3; ++i) {
            s.m_nOdometryXmm = m_nOdometry += 20;
            Send(s);
        }
        EXPECT_TRUE(CellsWith(nBit).empty());
    }
    Event(eDASEVENT_MOP, 0);
}

TEST_F(MapBuilderTest, BumpMarksTheCellAheadUnlessOnASill) {
    Send(Moving());
    Event(eDASEVENT_BUMPER, 0x10);
    EXPECT_EQ(CellsWith(eNAVI_CELL_BUMP), (Cells{{5300, 5000}}));
    EXPECT_EQ(Cell(5300, 5000), 0x81);
    Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
    SensorData_t s = Standing();
    s.m_anFloor[1] = 0x02;
    Send(s);
    Event(eDASEVENT_BUMPER, 0x10);
    EXPECT_TRUE(CellsWith(eNAVI_CELL_BUMP).empty());
}

TEST_F(MapBuilderTest, WheelsStalledAtASillWithoutABumpKeepItOutAsAVirtualWall) {
    // A table's base plate passes under the shell: the floor sensors read it as a sill and the
    // wheels stall at its edge with no bumper pressed. That sill cannot be climbed. In carpet
    // mode the floor sensors' sill is the carpet's edge.
    struct Case {
        const char* pcName;
        uint32_t nBits;
        bool bSill;
        bool bCarpet;
        bool bKeptOut;
    };
    const Case cases[] = {
        {"stall at a sill", 0x10100, true, false, true},
        {"stall, wheel current alone", 0x100, true, false, true},
        {"front bump with stall at a sill", 0x10110, true, false, false},
        {"rear bump with stall at a sill", 0x10120, true, false, false},
        {"front bump at a sill", 0x10, true, false, false},
        {"stall on open floor", 0x10100, false, false, false},
        {"stall at a carpet's edge", 0x10100, true, true, false},
    };
    Cells vecKeptOut;
    for (int y = 4800; y <= 5200; y += 100)
        for (int x : {5300, 5400})
            vecKeptOut.push_back({x, y});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        Request(eNAVIGATIONSERVICE_REQUEST_CARPETMODE, c.bCarpet ? 1 : 0);
        SensorData_t s = Moving();
        s.m_anFloor[1] = c.bSill ? 0x02 : 0;
        Send(s);
        Event(eDASEVENT_BUMPER, c.nBits);
        EXPECT_EQ(CellsWith(eNAVI_CELL_VIRTUAL), c.bKeptOut ? vecKeptOut : Cells{});
        // Off a sill the stall is marked as a bump, ahead, as before.
        EXPECT_EQ(CellsWith(eNAVI_CELL_BUMP), c.bSill ? Cells{} : (Cells{{5300, 5000}}));
        // Off the sill again, so that the next case's sill starts a new run of readings.
        Send(Moving());
    }
    Request(eNAVIGATIONSERVICE_REQUEST_CARPETMODE, 0);
}

TEST_F(MapBuilderTest, ABumpGrazingTheFollowedWallMarksNothingAhead) {
    // Rounding a wardrobe's corner into a narrow gap, the robot grazes the corner with its side:
    // the side sensor sees the wall beside, nothing lies ahead, and a mark 270 mm ahead would
    // land in the middle of the gap.
    struct Case {
        const char* pcName;
        int nMotionState;  // 1: following a wall on the right, 3: no wall
        int nSide;         // right side distance sensor, mm
        int nUltrasonic;   // left front ultrasonic sensor, mm
        bool bMark;
    };
    const Case cases[] = {
        {"grazing the followed wall", 1, 100, 250, false},
        {"something ahead within the mapping distance", 1, 100, 60, true},
        {"the side sensor sees no wall", 1, 300, 250, true},
        {"following no wall", 3, 100, 250, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        navi_test::PublishMotionState(12, c.nMotionState);
        Deliver();
        SensorData_t s = Moving();
        s.m_anPSDRangemm[1] = c.nSide;
        s.m_anUltrasonic[0] = c.nUltrasonic;
        Send(s);
        Event(eDASEVENT_BUMPER, 0x10);
        EXPECT_EQ(CellsWith(eNAVI_CELL_BUMP), (c.bMark ? Cells{{5300, 5000}} : Cells{}));
    }
}

TEST_F(MapBuilderTest, WallFollowingLeavesAVirtualWallBesideTheRobot) {
    struct Case {
        int nMotionState;
        int nNearSide;
        Cells vecWall;
    };
    const Case cases[] = {
        {2, 0, {{5000, 5200}, {5100, 5200}, {5200, 5200}}},  // wall on the left
        {1, 1, {{5000, 4800}, {5100, 4800}, {5200, 4800}}},  // wall on the right
        {3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMotionState);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        navi_test::PublishMotionState(12, c.nMotionState);
        Deliver();
        SensorData_t s = Moving();
        s.m_anPSDRangemm[c.nNearSide] = 100;
        Send(s);
        EXPECT_EQ(CellsWith(eNAVI_CELL_VIRTUAL), c.vecWall);
    }
    // The other side not clear either: no wall is drawn.
    Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
    navi_test::PublishMotionState(12, 2);
    Deliver();
    SensorData_t s = Moving();
    s.m_anPSDRangemm[0] = 100;
    s.m_anUltrasonic[1] = 140;
    Send(s);
    EXPECT_TRUE(CellsWith(eNAVI_CELL_VIRTUAL).empty());
}

TEST_F(MapBuilderTest, TurningOnTheSpotDrawsNoVirtualWall) {
    // At a narrow gap's mouth the robot turns on the spot with the far jamb ahead of its wall
    // side: that jamb is no wall beside the robot, and a wall drawn there would shut the gap.
    struct Case {
        const char* pcName;
        int nStep;  // mm of odometry since the last mapped packet
        int nTurn;  // hundredths of a degree
        bool bWall;
    };
    const Case cases[] = {
        {"driving along the wall", 20, 0, true},
        {"driving on a curve", 20, 600, true},
        {"turning on the spot", 0, 600, false},
        {"turning on the spot with a slip", 5, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        navi_test::PublishMotionState(12, 1);
        Deliver();
        m_nOdometry += c.nStep;
        SensorData_t s = navi_test::MakeSensor(kX, kY, 0);
        s.m_nOdometryXmm = m_nOdometry;
        s.m_nOdometryYmm = 0;
        s.m_nOdometryTheta = c.nTurn;
        s.m_anPSDRangemm[1] = 100;
        Send(s);
        EXPECT_EQ(!CellsWith(eNAVI_CELL_VIRTUAL).empty(), c.bWall);
        // Back to heading 0 without a mapped packet in between: the next case starts alike.
        s.m_nOdometryTheta = 0;
        s.m_nOdometryXmm = m_nOdometry += 20;
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        navi_test::PublishMotionState(12, 3);
        Deliver();
        Send(s);
    }
}

TEST_F(MapBuilderTest, DrivingAtHalfATurnIsNoTurnOnTheSpot) {
    // Along a wall at a heading of 180 degrees the heading's noise flips it from one end of its
    // range to the other in every packet while the robot drives on 7 mm a packet: it did not turn.
    navi_test::PublishMotionState(12, 1);
    Deliver();
    Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
    SensorData_t s = navi_test::MakeSensor(kX, kY, 0);
    s.m_anPSDRangemm[1] = 100;
    for (int i = 0; i < 6; ++i) {
        s.m_nOdometryXmm = m_nOdometry -= 7;
        s.m_nOdometryYmm = 0;
        s.m_nOdometryTheta = i % 2 == 0 ? 17995 : -17995;
        Send(s);
    }
    EXPECT_FALSE(CellsWith(eNAVI_CELL_VIRTUAL).empty());
}

TEST_F(MapBuilderTest, AVirtualWallAheadStopsShortOfFloorTheRobotCovered) {
    // Ahead, the robot came through a doorway (covered floor); a cell only seen stays a wall, and
    // beside the robot, where its side distance sensor sees the wall, the wall is drawn over
    // covered floor too.
    const int kCovered = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;
    m_oMap.SetCellValue(XYInt32_t{5050, 5250}, kCovered);
    m_oMap.SetCellValue(XYInt32_t{5150, 5250}, kCovered);
    m_oMap.SetCellValue(XYInt32_t{5250, 5250}, eNAVI_CELL_OBSERVED);
    navi_test::PublishMotionState(12, 2);
    Deliver();
    SensorData_t s = Moving();
    s.m_anUltrasonic[0] = 200;
    s.m_anPSDRangemm[0] = 100;
    Send(s);
    EXPECT_EQ(CellsWith(eNAVI_CELL_VIRTUAL), (Cells{{5000, 5200}, {5200, 5200}}));
    EXPECT_EQ(Cell(5000, 5200), kCovered | eNAVI_CELL_VIRTUAL);
    EXPECT_EQ(Cell(5100, 5200), kCovered);
}

TEST_F(MapBuilderTest, AnObstacleSeenOnlyAheadDrawsNoVirtualWall) {
    // Following a wardrobe on its right into a narrow gap's mouth, the robot's right front
    // ultrasonic sensor reads the far jamb ahead while its right side distance sensor sees
    // nothing beside: a wall drawn beside the robot there lands in the gap and shuts it for good.
    struct Case {
        const char* pcName;
        int nUltrasonic;  // right front ultrasonic sensor, mm
        int nSide;        // right side distance sensor, mm
        Cells vecWall;
    };
    const Cells kWall = {{5000, 4800}, {5100, 4800}, {5200, 4800}};
    const Case cases[] = {
        {"the side sensor sees the wall beside", 250, 100, kWall},
        {"both sensors read near", 62, 100, kWall},
        {"only the ultrasonic sensor reads near", 62, 300, {}},
        {"the side sensor just too far", 62, 150, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        Request(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0);
        navi_test::PublishMotionState(12, 1);
        Deliver();
        SensorData_t s = Moving();
        s.m_anUltrasonic[1] = c.nUltrasonic;
        s.m_anPSDRangemm[1] = c.nSide;
        Send(s);
        EXPECT_EQ(CellsWith(eNAVI_CELL_VIRTUAL), c.vecWall);
    }
}

TEST_F(MapBuilderTest, EveryPointOfABusyPacketIsDrawn) {
    // Long free beams, all three cliffs and a sill: far more than 64 points in one packet.
    SensorData_t s = Moving();
    s.m_anPSDRangemm[0] = s.m_anPSDRangemm[1] = 1500;
    s.m_anFloor[0] = 0x03;
    s.m_anFloor[1] = 0x01;
    s.m_anFloor[2] = 0x01;
    Send(s);
    EXPECT_EQ(CellsWith(eNAVI_CELL_CLIFF).size(), 15u);
    EXPECT_EQ(CellsWith(eNAVI_CELL_DOORSILL).size(), 10u);
    // The last free point of the right beam, about 1.45 m out at -52 degrees.
    EXPECT_EQ(Cell(5050 + 120 + 892, 5050 - 140 - 1142) & 0x01, 0x01);
}

TEST_F(MapBuilderTest, GeneratorsWriteWhatFitsAndNothingBeyond) {
    SensorData_t s = Moving();
    s.m_anPSDRangemm[0] = 60;  // beam points at 0 and 50 mm and the hit; the right beam: 5 points
    struct Case {
        const char* pcName;
        std::function<int(MapBuilderPoint_t*, int)> fnGenerate;
        int nAll;
    };
    CMapBuilder& b = *m_poBuilder;
    const Case cases[] = {
        {"psd", [&](MapBuilderPoint_t* p, int n) { return b.GeneratePSDObstaclePoint(&s, p, n); }, 8},
        {"virtual",
         [&](MapBuilderPoint_t* p, int n) {
             SensorData_t w = s;
             w.m_anUltrasonic[0] = 100;
             return b.GenerateVirtualObstaclePoint(&w, p, n, CMapBuilder::eWALLFOLLOW_LEFT);
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        MapBuilderPoint_t astPoints[16];
        for (MapBuilderPoint_t& p : astPoints)
            p = MapBuilderPoint_t{-1, -1, -1};
        EXPECT_EQ(c.fnGenerate(astPoints, 16), c.nAll);
        for (MapBuilderPoint_t& p : astPoints)
            p = MapBuilderPoint_t{-1, -1, -1};
        EXPECT_EQ(c.fnGenerate(astPoints, c.nAll - 1), c.nAll - 1);
        EXPECT_EQ(astPoints[c.nAll - 1].nKind, -1);
        EXPECT_EQ(c.fnGenerate(astPoints, 0), 0);
    }
}

TEST_F(MapBuilderTest, MappingOffLeavesTheMapAlone) {
    m_oMap.SetCellValue(XYInt32_t{kX, kY}, 0x21);
    navi_test::CLocalMessage oOff(eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE, 0, nullptr, 0);
    m_poBuilder->OnMessageHandler(oOff.Get());
    SensorData_t s = Moving();
    s.m_anPSDRangemm[0] = 60;
    Send(s);
    Event(eDASEVENT_BUMPER, 0x10);
    EXPECT_EQ(Cell(kX, kY), 0x21);
    EXPECT_EQ(m_oMap.GetNumberofNode(), 1);
    m_poBuilder->SetMappingEnable(1);
    Send(Moving());
    EXPECT_EQ(Cell(kX, kY), 0x03);
}

TEST_F(MapBuilderTest, EditsClearsAndRotations) {
    CNavigationServiceMessage oPlanner("/Planner", "/Navi");
    XYInt32_t astCells[3] = {{1050, 1050}, {1150, 1050}, {-950, 50}};
    ASSERT_EQ(oPlanner.SendMapEdit(astCells, 0x41, 3), 0);
    Deliver();
    for (const XYInt32_t& p : astCells)
        EXPECT_EQ(Cell(p.nXmm, p.nYmm), 0x41);
    m_oMap.SetCellValue(XYInt32_t{2050, 50}, 0x29);
    ASSERT_EQ(oPlanner.RequestClearCellValue(0x40, 0), 0);
    Deliver();
    EXPECT_EQ(Cell(1050, 1050), 0x01);
    EXPECT_EQ(Cell(2050, 50), 0x29);
    const XYThetaFloat32_t stTurn = {0, 0, 90};
    Request(eNAVIGATIONSERVICE_REQUEST_ROTATEMAP, 0, &stTurn, sizeof(stTurn));
    EXPECT_EQ(Cell(-50, 2050), 0x29);
    EXPECT_EQ(Cell(2050, 50), 0);
    ASSERT_EQ(oPlanner.ClearMap(), 0);
    Deliver();
    EXPECT_EQ(m_oMap.GetNumberofNode(), 0);
}

TEST_F(MapBuilderTest, SaveWritesTheWholeBufferAndLoadRestoresIt) {
    CNavigationServiceMessage oApp("/Planner", "/Navi");
    m_oMap.SetCellValue(XYInt32_t{1050, -2050}, 0x85);
    ASSERT_EQ(oApp.SendMapSave("/usr/data/map/reuse.map"), 0);
    ASSERT_EQ(oApp.SendMapSave("kitchen.map"), 0);  // a bare name lies in the map folder
    Deliver();
    for (const char* pcName : {"reuse.map", "kitchen.map"}) {
        const std::string strFile = OnHost(std::string(NAVI_MAP_FOLDER) + "/" + pcName);
        ASSERT_TRUE(fs::exists(strFile)) << strFile;
        EXPECT_EQ(fs::file_size(strFile), static_cast<uintmax_t>(CGridMap::StandardMapSize(1)));
        EXPECT_EQ(fs::file_size(strFile), static_cast<uintmax_t>(m_oMap.GetSizeofMapData()));
    }
    m_oMap.ClearMap();
    ASSERT_EQ(oApp.SendMapLoad("/usr/data/map/reuse.map", 0), 0);
    Deliver();
    EXPECT_EQ(Cell(1050, -2050), 0x85);
}

TEST_F(MapBuilderTest, LoadRefusesFilesOfAnotherSizeAndCreatesNone) {
    CNavigationServiceMessage oApp("/Planner", "/Navi");
    fs::create_directories(OnHost(NAVI_MAP_FOLDER));
    const std::string strShort = OnHost(std::string(NAVI_MAP_FOLDER) + "/short.map");
    std::ofstream(strShort, std::ios::binary) << std::string(CGridMap::StandardMapSize(1) - 1, '\0');
    m_oMap.SetCellValue(XYInt32_t{50, 50}, 0x09);
    ASSERT_EQ(oApp.SendMapLoad("/usr/data/map/short.map", 0), 0);
    ASSERT_EQ(oApp.SendMapLoad("/usr/data/map/missing.map", 0), 0);
    Deliver();
    EXPECT_EQ(Cell(50, 50), 0x09);
    EXPECT_FALSE(fs::exists(OnHost(std::string(NAVI_MAP_FOLDER) + "/missing.map")));
}

TEST_F(MapBuilderTest, NamesOutsideTheMapFolderAreRefused) {
    const char* const apcRefused[] = {
        "/usr/data/blackbox/last_unexpected_info.txt",
        "/usr/data/map/../htdocs/setup.net.sh",
        "../../etc/passwd",
        "/usr/data/map",
        "/usr/data/map/",
        "/usr/data/mapx/a.map",
        "/tmp/a.map",
        "",
    };
    CNavigationServiceMessage oApp("/Planner", "/Navi");
    // A folder beside the map folder that a save must not reach.
    const std::string strBlackBox = OnHost("/usr/data/blackbox");
    const bool bMadeBlackBox = !fs::exists(strBlackBox);
    fs::create_directories(strBlackBox);
    const size_t nBlackBoxFiles =
        std::distance(fs::directory_iterator(strBlackBox), fs::directory_iterator());
    for (const char* pcName : apcRefused) {
        SCOPED_TRACE(pcName);
        char acPath[300];
        EXPECT_EQ(CMapBuilder::GetMapFilePath(pcName, acPath, sizeof(acPath)), -1);
        ASSERT_EQ(oApp.SendMapSave(pcName), 0);
        ASSERT_EQ(oApp.SendMapLoad(pcName, 0), 0);
        Deliver();
    }
    EXPECT_FALSE(fs::exists(strBlackBox + "/last_unexpected_info.txt"));
    EXPECT_EQ(
        static_cast<size_t>(std::distance(fs::directory_iterator(strBlackBox), fs::directory_iterator())),
        nBlackBoxFiles);
    EXPECT_FALSE(fs::exists(OnHost("/usr/data/htdocs/setup.net.sh")));
    EXPECT_FALSE(fs::exists(OnHost("/tmp/a.map")));
    EXPECT_FALSE(fs::exists(OnHost(NAVI_MAP_FOLDER)));
    if (bMadeBlackBox)
        fs::remove(strBlackBox);
    const char* const apcAccepted[][2] = {
        {"a.map", "/usr/data/map/a.map"},
        {"/usr/data/map/./b.map", "/usr/data/map/b.map"},
        {"/usr//data/map/c.map", "/usr/data/map/c.map"},
        {"sub/d.map", "/usr/data/map/sub/d.map"},
    };
    for (const auto& a : apcAccepted) {
        char acPath[300];
        ASSERT_EQ(CMapBuilder::GetMapFilePath(a[0], acPath, sizeof(acPath)), 0) << a[0];
        EXPECT_STREQ(acPath, a[1]);
    }
}

TEST_F(MapBuilderTest, MapLoggingSendsTheWholeBufferToTheBlackBox) {
    m_oMap.SetCellValue(XYInt32_t{50, 50}, 0x09);
    Request(eNAVIGATIONSERVICE_REQUEST_MAPLOGGING, 0);
    const std::vector<navi_test::Frame_t> vecFrames = navi_test::TakeAll("/BlackBox", eBLACKBOX_LOG);
    ASSERT_EQ(vecFrames.size(), 1u);
    const std::vector<unsigned char>& p = vecFrames[0].vecPayload;
    ASSERT_GE(p.size(), 24u);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 4), "BULK");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data() + 4)), "MAPDATA");
    EXPECT_EQ(vecFrames[0].Word(20), m_oMap.GetSizeofMapData());
    EXPECT_EQ(p.size(), 24u + static_cast<size_t>(m_oMap.GetSizeofMapData()));
}

}  // namespace
