// Sector escaping: runs the trap-escape behaviour under the trap monitor until the robot has
// escaped or the escape has run out of time.
#include <algorithm>
#include <vector>

#include "Planner/sector/plan_aide_for_common_sector.h"
#include "Planner/sector/sector_state_machine.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/behavior_numbers.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "osal/debug.h"

CStateSectorEscaping* CStateSectorEscaping::m_poState = nullptr;
int32_t CStateSectorEscaping::m_nPreviousTrapLevel = -1;
int32_t CStateSectorEscaping::m_nEscapesFruitless = 0;
int32_t CStateSectorEscaping::m_nCoveredAtEscape = 0;
const char* const CStateSectorEscaping::m_pcNameState = "Escaping";
const char* const CStateSectorEscaping::m_pcNameEvent[eESCAPING_MAX + 1] = {
    "ESCAPING_TRAPOCCURRED", "ESCAPING_ESCAPETRAP", "ESCAPING_MAX"};

// Also serves as the transition into this state: an existing instance is kept and only its event
// changes, so the static counters and the shared record carry on.
CStateSectorEscaping* CStateSectorEscaping::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateSectorEscaping();
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateSectorEscaping::DestroyInstance() {
    // Deleting null does nothing, so a repeated call is harmless. When this is the last sector
    // state alive, the base destructor frees the shared planner record too.
    delete m_poState;
    m_poState = nullptr;
}

void CStateSectorEscaping::SetEvent(int event) {
    StoreEvent(event, eESCAPING_MAX, "\n[CStateSectorEscaping::SetEvent] Invalid !!! - %d\n");
}

AStateSector* CStateSectorEscaping::Run(AServiceMessage* message) {
    // Must come before the switch, since the handlers get no message and read only what this call
    // stored in the plan data.
    CheckResponse(message);
    switch (m_nEvent) {
        case eESCAPING_TRAPOCCURRED:
            return EventTrapOccurred();
        case eESCAPING_ESCAPETRAP:
            return EventEscapingTrap();
        default:
            NAVI_Print("[CStateSectorEscaping] Unknown Event -%d!!\n", m_nEvent);
            return this;
    }
}

int CStateSectorEscaping::CountCoveredFloor(CGridMap* map) {
    Rectangular_t stRect{};
    if (map == nullptr || !map->GetGridMapRect(&stRect))
        return 0;
    const int c = map->GetSizeCellMM();
    int nCount = 0;
    // The cells at x = left + k c below right, a row at a time.
    const int64_t nCols =
        std::max<int64_t>(0, (static_cast<int64_t>(stRect.nRightXmm) - stRect.nLeftXmm + c - 1) / c);
    // The column count rounds up and the right edge is exclusive. With left 0, right 1050 and 100
    // mm cells it is (1050 + 99) / 100 = 11, for x = 0 to 1000; with right 1000 it is 10, ending
    // at x = 900. An empty or inverted rectangle gives 0, hence an empty row and no loop. The
    // 64-bit arithmetic keeps the subtraction from overflowing.
    std::vector<int> vecRow(static_cast<size_t>(nCols));
    XYInt32_t stLast = {0, 0};
    for (int y = stRect.nBottomYmm; y < stRect.nTopYmm && nCols > 0; y += c) {
        map->GetRowValues(XYInt32_t{stRect.nLeftXmm, y}, static_cast<int>(nCols), vecRow.data());
        for (int value : vecRow) {
            const int v = NAVI_CellByte(value);
            if ((v & eNAVI_CELL_COVERED) != 0 && !NAVI_IsPlannerObstacle(v, NAVI_CELL_THRESHOLD_OBSTACLE))
                ++nCount;
        }
        // The last cell of this row, which the map's cursor is set back to after the loop.
        stLast = XYInt32_t{static_cast<int32_t>(stRect.nLeftXmm + (nCols - 1) * c), y};
    }
    // The map's cursor where reading cell by cell leaves it.
    if (nCols > 0 && stRect.nTopYmm > stRect.nBottomYmm)
        map->GetCellValue(stLast);
    return nCount;
}

AStateSector* CStateSectorEscaping::EventTrapOccurred() {
    // Compared with the count stored when the last escape ended. With 1200 cells then, 1249 now
    // keeps the series of fruitless escapes and 1250 ends it.
    const int nCovered = CountCoveredFloor(Data().poGridMap);
    // The stored count means something only after an escape, hence the test for a running series.
    // This has to precede the limit check, so that enough new floor still earns another escape
    // when the limit is already reached.
    if (m_nEscapesFruitless > 0 && nCovered >= m_nCoveredAtEscape + ESCAPE_PROGRESS_CELLS)
        ForgetEscapes();
    // Each escape adds one, so without progress the first three traps are escaped and the fourth
    // ends the run here.
    if (m_nEscapesFruitless >= ESCAPES_FRUITLESS_MAX) {
        NAVI_PrintAt(eDEBG_ERROR,
                     "[CStateSectorEscaping::EventTrapOccurred] %d escapes in a row covered fewer than %d "
                     "new cells: one round\n",
                     m_nEscapesFruitless, ESCAPE_PROGRESS_CELLS);
        return EventTrapOneRound();
    }
    // The monitor is initialised once for each trap, here; restarts within the same escape skip
    // this step.
    CTrapMonitor::CreateInstance(Data().poGridMap)->Initialize();
    const XYThetaInt32_t stRobot = Data().stRobotPose;
    CPlanAideForCommonSector().DrawCircle(stRobot, eSECTOR_DRAW_ID_TRAP_START);
    m_poBlackBoxServiceMessage->LogPose("TrapStateStarts", stRobot, "%s",
                                        Planner().bFakeMap != 0 ? "Homing Searching" : "SB cleaning");
    return DriveTrapEscape(eTRAP_MONITOR_FIRST_CHECK);
}

AStateSector* CStateSectorEscaping::EventEscapingTrap() {
    // Responses of other behaviours, such as a late one from the drive before the trap, must not
    // reach the monitor or restart the escape.
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_TRAP))
        return this;
    // Only these two statuses cause action. For the others the state returns itself without
    // touching nContinue or the end code, so they stay as the last SetState left them.
    switch (Data().nCondition) {
        case eBEHAVIOR_STATUS_PERIODIC_RESPONSE:
            return DriveTrapEscape(
                CTrapMonitor::CreateInstance(Data().poGridMap)->MonitorWhenCleaning(&Data().stRobotPose));
        case eBEHAVIOR_STATUS_EXCEPTION:
            // The escape starts again, but the monitor keeps counting, as the zigzag planner's
            // restart does: an escape that fails at the same bump every lap would otherwise
            // restart its time-out every lap and never end.
            NAVI_Print("[CStateSectorEscaping::EventEscapingTrap] eBEHAVIOR_STATUS_EXCEPTIPON ***\n");
            return DriveTrapEscape(eTRAP_MONITOR_FIRST_CHECK);
        default:
            return this;
    }
}

// Both the handlers and the monitor's verdicts come through here. The three final levels leave the
// escape; the region levels may send a new command and then wait for the next response.
AStateSector* CStateSectorEscaping::DriveTrapEscape(int level) {
    switch (level) {
        case eTRAP_MONITOR_ESCAPED_CLEANING:
            return EventEscapedTrap();
        case eTRAP_MONITOR_TIMEOUT_SMALL_REGION:
            return EventTrapTimeOut();
        case eTRAP_MONITOR_TIMEOUT_LARGE_REGION:
            return EventTrapOneRound();
        case eTRAP_MONITOR_FIRST_CHECK:
        case eTRAP_MONITOR_SMALL_REGION:
        case eTRAP_MONITOR_LARGE_REGION:
            break;
        default:
            NAVI_PrintAt(eDEBG_ERROR, "[CStateSectorEscaping] Invalid Trap Status! - %d\n", level);
            break;
    }
    // A new command only when the region class changes; the first of an escape always goes out.
    if (level == eTRAP_MONITOR_FIRST_CHECK || level != m_nPreviousTrapLevel) {
        NAVI_Print("\n[CStateSectorEscaping] Behavior Trap : %d -> %d\n", m_nPreviousTrapLevel, level);
        // Wall distance and speed depend on the region class, the response period does not. After
        // a first check, the verdicts small, small, large send commands for the first small and
        // for the large one; the second small sends nothing.
        CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(Data().poGridMap);
        m_poNavigationServiceMessage->TrapEscape(poMonitor->GetDistToWall(level),
                                                 poMonitor->GetDesiredV(level),
                                                 poMonitor->GetResponsePeriod(), Planner().bFakeMap != 0);
        // Stored only when a command goes out, so later verdicts are compared with what the robot
        // was last told to do.
        m_nPreviousTrapLevel = level;
    }
    // Setting the event moves the first call on from ESCAPING_TRAPOCCURRED, so the next message
    // goes to EventEscapingTrap and does not initialise the monitor again.
    return SetState(CreateInstance(eESCAPING_ESCAPETRAP), 0, eSECTOR_END_WAIT);
}

AStateSector* CStateSectorEscaping::EventEscapedTrap() {
    // Every escape counts as fruitless at first; EventTrapOccurred clears the series at the next
    // trap if enough floor was covered in between.
    ++m_nEscapesFruitless;
    m_nCoveredAtEscape = CountCoveredFloor(Data().poGridMap);
    m_poNavigationServiceMessage->StopBehavior(1);
    LogTrapEnds(-1);
    // nContinue is 1, so sub-sector planning runs at once without waiting for another message.
    return SetState(CStateSubSectorPlanning::CreateInstance(CStateSubSectorPlanning::eSSP_TRAPESCAPED), 1,
                    eSECTOR_END_WAIT);
}

AStateSector* CStateSectorEscaping::EventTrapTimeOut() {
    m_poNavigationServiceMessage->StopBehavior(1);
    LogTrapEnds(eSECTOR_END_TRAP_TIMEOUT);
    // The state stays the same and nContinue is 0: the machine stops here and the end code tells
    // the outer states why.
    return SetState(this, 0, eSECTOR_END_TRAP_TIMEOUT);
}

// Reached in two ways: by the monitor's time-out in a large region, and by EventTrapOccurred when
// too many escapes brought no new floor.
AStateSector* CStateSectorEscaping::EventTrapOneRound() {
    m_poNavigationServiceMessage->StopBehavior(1);
    LogTrapEnds(eSECTOR_END_ONE_ROUND);
    return SetState(this, 0, eSECTOR_END_ONE_ROUND);
}

void CStateSectorEscaping::LogTrapEnds(int kind) {
    const bool bHoming = Planner().bFakeMap != 0;
    // The text for an escape that succeeded; EventEscapedTrap passes -1, which matches neither end
    // code below.
    const char* pcText = bHoming ? "Homing Searching" : "SB Cleaning";
    if (kind == eSECTOR_END_TRAP_TIMEOUT)
        pcText = bHoming ? "Homing Searching (timeout)" : "SB Cleaning (timeout)";
    else if (kind == eSECTOR_END_ONE_ROUND)
        pcText = bHoming ? "Homing Searching (oneround)" : "SB Cleaning (oneround)";
    m_poBlackBoxServiceMessage->LogPose("TrapStateEnds", Data().stRobotPose, "%s", pcText);
}
