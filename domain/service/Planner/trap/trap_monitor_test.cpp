/*
 * Runs the monitor on two walled rooms, one of the largest size that is still small and one a cell
 * larger, and checks the codes, counts, commands and messages it gives. The fixture provides a
 * planning service with a parameter list; a test sets the counting parameters first and then makes
 * a new monitor, which reads them. Passing time is played by repeating checks, and swapping the
 * map between checks changes the region class while the counters run on. The monitor and the path
 * planner outlive a test unless destroyed, so teardown removes them and resets the service and
 * debug state.
 */
#include "Planner/trap/trap_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/navi_map_cells.h"
#include "library/path_planner.h"
#include "Planner/sector/plan_aide_for_common_sector.h"
#include "config/parameter_list.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "osal/debug.h"
#include "service/current_service.h"
#include "support/debug_records.h"

namespace {

constexpr int kWall = eNAVI_CELL_PSD | eNAVI_CELL_OBSERVED;
constexpr int kCovered = eNAVI_CELL_COVERED | eNAVI_CELL_OBSERVED;

// Covered floor of `cols` x `rows` cells from the cell corner (left, bottom), ringed by a wall one
// cell thick.
void Room(CGridMap* map, int left, int bottom, int cols, int rows) {
    for (int r = -1; r <= rows; ++r)
        for (int c = -1; c <= cols; ++c) {
            const bool bWall = r < 0 || c < 0 || r == rows || c == cols;
            map->SetCellValue(XYInt32_t{left + 100 * c, bottom + 100 * r}, bWall ? kWall : kCovered);
        }
}

XYThetaInt32_t Pose(int x, int y) {
    return XYThetaInt32_t{x, y, 4500};
}

// The monitor runs on the planning service's thread: a stand-in "/Planner" with a debug buffer
// and the parameters a test gives.
class TrapMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_oService.Open("/Planner", 65536));
        m_oService.SetParameterList(&m_oParameters);
        Room(&m_oSmall, 0, 0, 16, 23);  // 368 cells: still small
        Room(&m_oLarge, 0, 0, 9, 41);   // 369 cells: large
    }
    // The monitor and the planner are bound to maps that are members of this fixture, so both are
    // destroyed before the maps go. The service lets go of the parameter list for the same reason,
    // and a debug level changed by a test is put back.
    void TearDown() override {
        CTrapMonitor::DestroyInstance();
        CPathPlanner::DestroyInstance();
        m_oService.SetParameterList(nullptr);
        tl_poService = nullptr;
        debug_level = m_nDebugLevel;
    }
    void Set(const char* key, const char* value) { m_oParameters.AddParameter(key, value); }
    // A fresh monitor bound to `map`, reading the parameters set so far, initialised.
    CTrapMonitor* Fresh(CGridMap* map) {
        // Destroying first is what makes new parameters count: CreateInstance alone would keep the
        // limits of the present object.
        CTrapMonitor::DestroyInstance();
        CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(map);
        poMonitor->Initialize();
        return poMonitor;
    }

    test_support::CDebugBufferService m_oService;
    CParameterList m_oParameters;
    CGridMap m_oSmall{CGridMap::eGRIDMAP_CELL_1BYTE};
    CGridMap m_oLarge{CGridMap::eGRIDMAP_CELL_1BYTE};
    // Second column and third row of either room, so a test can swap the maps without moving the
    // robot.
    const XYThetaInt32_t m_stRobot = Pose(150, 250);
    // Taken while the fixture is built, before a test body can change the level.
    const int m_nDebugLevel = debug_level;
};

TEST_F(TrapMonitorTest, RegionSizeCountsTheCellsReachableFromTheRobot) {
    CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(&m_oSmall);
    EXPECT_EQ(poMonitor->CheckRegionSize(&m_stRobot), 368);
    EXPECT_EQ(NAVI_CellByte(m_oSmall.GetCellValue(XYInt32_t{150, 250})), eNAVI_CELL_PASSABLE);
    // Covered floor beyond the wall is not reachable; a gap in the wall joins it.
    m_oSmall.SetCellValue(XYInt32_t{1700, 500}, kCovered);
    EXPECT_EQ(poMonitor->CheckRegionSize(&m_stRobot), 368);
    m_oSmall.SetCellValue(XYInt32_t{1600, 500}, kCovered);
    // Opening the wall cell at x = 1600 adds that cell and the one behind it at x = 1700: 368 + 2
    // = 370.
    EXPECT_EQ(poMonitor->CheckRegionSize(&m_stRobot), 370);
    EXPECT_EQ(CTrapMonitor::CreateInstance(&m_oLarge), poMonitor);  // one monitor, rebound
    EXPECT_EQ(poMonitor->CheckRegionSize(&m_stRobot), 369);
}

TEST_F(TrapMonitorTest, FirstCheckAfterInitializeIsNotReported) {
    // Both rooms are tried because a first check leaves different counts: small 1 and large 1 in
    // the small room, small 0 and large 1 in the large one.
    for (CGridMap* poMap : {&m_oSmall, &m_oLarge}) {
        CTrapMonitor* poMonitor = Fresh(poMap);
        EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
        EXPECT_EQ(poMonitor->CheckException(&m_stRobot),
                  poMap == &m_oSmall ? eTRAP_MONITOR_SMALL_REGION : eTRAP_MONITOR_LARGE_REGION);
        poMonitor->Initialize();
        EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
    }
}

TEST_F(TrapMonitorTest, MapWithoutNodesIsAnEmptySmallRegion) {
    CGridMap oEmpty(CGridMap::eGRIDMAP_CELL_1BYTE);
    CTrapMonitor* poMonitor = Fresh(&oEmpty);
    // The two direct calls raise no counter, so the CheckException after them is still the first.
    // The map is cleared between calls because a flood marks the robot's cell, and the map would
    // no longer be without nodes.
    EXPECT_EQ(poMonitor->CheckEscapeTrapForCleaning(&m_stRobot), 0);
    oEmpty.ClearMap();
    EXPECT_EQ(poMonitor->CheckRegionSize(&m_stRobot), 0);
    oEmpty.ClearMap();
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
    oEmpty.ClearMap();
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_SMALL_REGION);
}

TEST_F(TrapMonitorTest, SmallRegionTimesOutOnThe36thCheckInARow) {
    CTrapMonitor* poMonitor = Fresh(&m_oSmall);
    EXPECT_EQ(poMonitor->GetResponsePeriod(), 5);
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
    // Checks 2 to 35 stay below the limit, with 35 * 5 = 175 of 180 seconds; the one after the
    // loop reaches it.
    for (int nCheck = 2; nCheck <= 35; ++nCheck)
        ASSERT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_SMALL_REGION) << nCheck;
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_TIMEOUT_SMALL_REGION);
    // A large region in between starts the small-region count again.
    poMonitor->Initialize();
    for (int nCheck = 1; nCheck <= 20; ++nCheck)
        poMonitor->CheckException(&m_stRobot);
    poMonitor->SetGridMap(&m_oLarge);
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_LARGE_REGION);
    poMonitor->SetGridMap(&m_oSmall);
    // The 20 small checks before the large one no longer count. Had that count run on, it would
    // reach 36 at the 16th pass of this loop and time out there.
    for (int nCheck = 1; nCheck <= 35; ++nCheck)
        ASSERT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_SMALL_REGION) << nCheck;
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_TIMEOUT_SMALL_REGION);
}

TEST_F(TrapMonitorTest, LargeRegionTimeOutCountsEveryCheckSinceInitialize) {
    CTrapMonitor* poMonitor = Fresh(&m_oSmall);
    for (int nCheck = 1; nCheck <= 60; ++nCheck) {
        // Check 30 splits the small findings into two runs of 29, or 145 seconds each, so neither
        // reaches 180. Check 60 is just the second large finding, yet it times out at 60 * 5 = 300
        // because the small checks counted as well.
        const bool bLarge = nCheck == 30 || nCheck == 60;
        poMonitor->SetGridMap(bLarge ? &m_oLarge : &m_oSmall);
        int nExpected = eTRAP_MONITOR_SMALL_REGION;
        if (nCheck == 1)
            nExpected = eTRAP_MONITOR_FIRST_CHECK;
        else if (nCheck == 30)
            nExpected = eTRAP_MONITOR_LARGE_REGION;
        else if (nCheck == 60)
            nExpected = eTRAP_MONITOR_TIMEOUT_LARGE_REGION;
        ASSERT_EQ(poMonitor->CheckException(&m_stRobot), nExpected) << nCheck;
    }
}

TEST_F(TrapMonitorTest, TimeOutOnTheFirstCheckWinsOverTheFirstCheckReport) {
    // A single check of 300 seconds already meets both limits, 180 and 300, and the time-outs are
    // tested before the first-check report.
    Set("TRAP_PERIODIC_RESPONSE_SECOND", "300");
    EXPECT_EQ(Fresh(&m_oSmall)->CheckException(&m_stRobot), eTRAP_MONITOR_TIMEOUT_SMALL_REGION);
    EXPECT_EQ(Fresh(&m_oLarge)->CheckException(&m_stRobot), eTRAP_MONITOR_TIMEOUT_LARGE_REGION);
}

TEST_F(TrapMonitorTest, CountingKeysAreReadOnceAtCreation) {
    Set("TRAP_PERIODIC_RESPONSE_SECOND", "7");
    Set("TRAP_SMALLREGION_CELLCOUNTMAX", "369");
    CTrapMonitor* poMonitor = Fresh(&m_oLarge);
    EXPECT_EQ(poMonitor->GetResponsePeriod(), 7);
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
    EXPECT_EQ(poMonitor->CheckException(&m_stRobot), eTRAP_MONITOR_SMALL_REGION);  // 369 is small now
    Set("TRAP_PERIODIC_RESPONSE_SECOND", "9");
    // Binding a map to the living monitor does not read the keys again, so 7 stays; only the new
    // object below sees 9.
    EXPECT_EQ(CTrapMonitor::CreateInstance(&m_oLarge)->GetResponsePeriod(), 7);
    EXPECT_EQ(Fresh(&m_oLarge)->GetResponsePeriod(), 9);
}

TEST_F(TrapMonitorTest, EscapeCommandValuesByRegionClass) {
    CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(&m_oSmall);
    // -1 and 2 are the first-check and cleaning-escape codes, not region classes, so they keep the
    // defaults in the second table as well.
    for (int nClass : {-1, 0, 1, 2}) {
        EXPECT_EQ(poMonitor->GetDistToWall(nClass), 20) << nClass;
        EXPECT_EQ(poMonitor->GetDesiredV(nClass), 200) << nClass;
    }
    Set("TRAP_DISTTOWALL_SMALLREGION_MM", "30");
    Set("TRAP_DISTTOWALL_LARGEREGION_MM", "40");
    Set("TRAP_DESIREDVELOCITY_SMALLREGION_MMS", "150");
    Set("TRAP_DESIREDVELOCITY_LARGEREGION_MMS", "250");
    const int anExpected[][3] = {{-1, 20, 200}, {0, 30, 150}, {1, 40, 250}, {2, 20, 200}};
    for (const auto& c : anExpected) {
        EXPECT_EQ(poMonitor->GetDistToWall(c[0]), c[1]) << c[0];
        EXPECT_EQ(poMonitor->GetDesiredV(c[0]), c[2]) << c[0];
    }
    // Read anew at every call.
    Set("TRAP_DISTTOWALL_LARGEREGION_MM", "45");
    EXPECT_EQ(poMonitor->GetDistToWall(1), 45);
}

TEST_F(TrapMonitorTest, CleaningEscapeIsAReachableCellBesideUnexploredFloor) {
    CTrapMonitor* poMonitor = Fresh(&m_oSmall);
    EXPECT_EQ(poMonitor->MonitorWhenCleaning(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
    // Without an escape no target point may be drawn.
    EXPECT_TRUE(test_support::ReadDebugRecords("/Planner", "MB").empty());

    // Two openings: the upper one is found first, rows being searched from the top.
    m_oSmall.SetCellValue(XYInt32_t{700, 400}, eNAVI_CELL_OBSERVED);
    // This cell belongs to the top wall, just above the last floor row at y = 2200, while the
    // other opening lies inside the room at y = 400.
    m_oSmall.SetCellValue(XYInt32_t{1200, 2300}, eNAVI_CELL_UNEXPLORED);
    poMonitor->Initialize();
    EXPECT_EQ(poMonitor->MonitorWhenCleaning(&m_stRobot), eTRAP_MONITOR_ESCAPED_CLEANING);
    const auto vecRecords = test_support::ReadDebugRecords("/Planner", "MB");
    ASSERT_EQ(vecRecords.size(), 1u);
    const XYInt32_t stTarget = {1200, 2300};
    EXPECT_EQ(vecRecords[0].vecPayload,
              BytesOf(CMbDrawPoint(&stTarget, 1, eSECTOR_DRAW_ID_TRAP_ESCAPE_TARGET, 50, 255, 0, 0)));
    // An escape is not a check: the next check is still the first one.
    m_oSmall.SetCellValue(XYInt32_t{1200, 2300}, kWall);
    // With both cells put back there is no opening left. The counters are still 0 from Initialize
    // because the escape returned before CheckException.
    m_oSmall.SetCellValue(XYInt32_t{700, 400}, kCovered);
    EXPECT_EQ(poMonitor->MonitorWhenCleaning(&m_stRobot), eTRAP_MONITOR_FIRST_CHECK);
}

TEST_F(TrapMonitorTest, HomingEscapeIsAReachableGoal) {
    CTrapMonitor* poMonitor = Fresh(&m_oSmall);
    const XYThetaInt32_t stInside = Pose(1450, 2150);
    const XYThetaInt32_t stOutside = Pose(2050, 250);
    // Reaching the inside goal ends the call before a counter is raised, so the first call with
    // the outside goal is the first check.
    EXPECT_EQ(poMonitor->MonitorWhenHoming(&m_stRobot, &stInside), eTRAP_MONITOR_ESCAPED_HOMING);
    EXPECT_EQ(poMonitor->MonitorWhenHoming(&m_stRobot, &stOutside), eTRAP_MONITOR_FIRST_CHECK);
    EXPECT_EQ(poMonitor->MonitorWhenHoming(&m_stRobot, &stOutside), eTRAP_MONITOR_SMALL_REGION);
    // A robot standing in a node the map does not hold yet: its cell joins the map before the
    // flood, which then reaches the room along a covered corridor through the wall.
    for (int x = -1000; x <= -100; x += 100)
        m_oSmall.SetCellValue(XYInt32_t{x, 500}, kCovered);
    // The corridor's cell at x = -100 replaces one of the left wall, and this pose is 50 mm beyond
    // the corridor's far end at x = -1000.
    const XYThetaInt32_t stBeside = Pose(-1050, 550);
    EXPECT_EQ(poMonitor->CheckEscapeTrapForHoming(&stBeside, &stInside), 1);
    EXPECT_EQ(poMonitor->CheckEscapeTrapForHoming(&m_stRobot, &stOutside), 0);
}

TEST_F(TrapMonitorTest, ChecksReportAtDebugLevelInfo) {
    Set("TRAP_PERIODIC_RESPONSE_SECOND", "60");  // small region out at 3 checks, large at 5
    CTrapMonitor* poMonitor = Fresh(&m_oSmall);
    debug_level = eDEBG_INFO;
    struct Step {
        CGridMap* poMap;
        int nResult;
        const char* pcText;
    } steps[] = {
        {&m_oSmall, eTRAP_MONITOR_FIRST_CHECK,
         "[CTrapMonitor] Trap Region : Small(Count: 1)\n"
         "*** 1st CTrapMonitor::CheckException right after TrapMonitor Initialized\n"},
        {&m_oLarge, eTRAP_MONITOR_LARGE_REGION,
         "[CTrapMonitor] Trap Region : Small >> Large\n[CTrapMonitor] Trap Region : Large(Count: 2)\n"},
        {&m_oSmall, eTRAP_MONITOR_SMALL_REGION, "[CTrapMonitor] Trap Region : Small(Count: 1)\n"},
        {&m_oSmall, eTRAP_MONITOR_SMALL_REGION, "[CTrapMonitor] Trap Region : Small(Count: 2)\n"},
        {&m_oSmall, eTRAP_MONITOR_TIMEOUT_SMALL_REGION,
         "\n*** [CTrapMonitor] Escape Failed: TIME_OUT(SmallRegion) !! ***\n"},
        {&m_oLarge, eTRAP_MONITOR_TIMEOUT_LARGE_REGION,
         "[CTrapMonitor] Trap Region : Small >> Large\n"
         "\n*** [CTrapMonitor] Escape Failed: TIME_OUT(LargeRegion)!! ***\n"},
    };
    // The steps share one monitor, so the counts carry over. The small count runs 1, 0, 1, 2, 3
    // and times out at 3 * 60 = 180. That time-out returns before the large count is raised,
    // leaving it at 4; the last step makes it 5, and 5 * 60 = 300 times out.
    for (const Step& s : steps) {
        poMonitor->SetGridMap(s.poMap);
        testing::internal::CaptureStdout();
        EXPECT_EQ(poMonitor->MonitorWhenCleaning(&m_stRobot), s.nResult);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("[CTrapMonitor] Monitor @Cleaning..\n") + s.pcText);
    }
    poMonitor->SetGridMap(&m_oSmall);
    m_oSmall.SetCellValue(XYInt32_t{1200, 2300}, eNAVI_CELL_UNEXPLORED);
    const XYThetaInt32_t stGoal = Pose(550, 550);
    // A cleaning escape adds its target to the output, while a homing escape prints nothing beyond
    // its heading line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(poMonitor->MonitorWhenCleaning(&m_stRobot), eTRAP_MONITOR_ESCAPED_CLEANING);
    EXPECT_EQ(poMonitor->MonitorWhenHoming(&m_stRobot, &stGoal), eTRAP_MONITOR_ESCAPED_HOMING);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "[CTrapMonitor] Monitor @Cleaning..\n\n*** [CTrapMonitor] Trap Escaped !! *** Target: (1200, 2300) \n"
        "[CTrapMonitor] Monitor @Homing..\n");

    // The opening is still in the map, so this call takes the same path that printed the escape
    // above; the empty output shows that the level silences it.
    debug_level = eDEBG_WARN;
    testing::internal::CaptureStdout();
    poMonitor->MonitorWhenCleaning(&m_stRobot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TrapMonitorTest, DestroyWithoutInstanceDoesNothing) {
    // The first call leaves a null instance and the second deletes that null, which C++ defines as
    // doing nothing. Creation afterwards starts afresh.
    CTrapMonitor::DestroyInstance();
    CTrapMonitor::DestroyInstance();
    CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(&m_oSmall);
    EXPECT_EQ(poMonitor->CheckRegionSize(&m_stRobot), 368);
}

}  // namespace
