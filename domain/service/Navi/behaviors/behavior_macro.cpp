/*
 * Steers the robot through a taught area in parallel lanes, one FollowLine order at a time. A
 * command stores the rectangle, the directions and, on request, the outline of covered cells; the
 * first usable sensor packet after it anchors the reference line at the robot's pose. Later
 * packets test whether the run is over and, once motion reports have brought the state to
 * complete, shift the reference line by one spacing, find the lane's end and order the lane. The
 * steps hand on their results through members, so their order matters: lane count, then lane code,
 * then lane ends, then the clean test.
 */
#include "Navi/behaviors/behavior_macro.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/behavior_zigzag.h"
#include "Navi/behaviors/lane_drawing.h"
#include "library/navi_map_cells.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_data.h"
#include "library/grid_map.h"
#include "osal/debug.h"

REGISTER_BEHAVIOR(CBehaviorMacro, eNAVIGATION_BEHAVIOR_MACRO);

const char* const CBehaviorMacro::m_pcNameBehavior = "MACRO";

namespace {

constexpr int kLaneSpacingMM = 200;
constexpr int kLeftMarginMM = 100;
constexpr int kRightMarginMM = 190;
constexpr int kDefaultVelocity = 300;
constexpr int kHeadingThreshold = 180;
constexpr int kDefaultCellMM = 100;
// Travels in the coordinate that GetNearestGoal returns, so ExecuteZigzag must compare against it
// before doing arithmetic with the goal.
constexpr int kNoGoal = 0x7fffffff;
// The robot may drift this far from its lane before the run counts as over.
constexpr int kMaxLaneDistanceMM = 2 * kLaneSpacingMM;
// Cells beyond the rectangle before the robot counts as having left the area.
constexpr int kOutOfAreaCells = 3;
// The area is judged again every this many sensor packets.
constexpr int kCarpetCheckPackets = 500;
// More door-sill cells than this make the area carpet.
constexpr int kCarpetSillCells = 6;
// Checked in 64 bits before the cell count is cast to int and used as the size of the outline
// buffer.
constexpr int kMaxOutlinePoints = 0x1fffffff;

// Sides of the rectangle that have had their one extra lane at the margin; shared by every run.
int s_nExtraLaneLeft = 0;
int s_nExtraLaneRight = 0;
int s_nExtraLaneTop = 0;
int s_nExtraLaneBottom = 0;

}  // namespace

// Puts lane settings and map-dependent values back to their defaults. The outline is left alone
// here; Finalize drops it.
int CBehaviorMacro::Initialize() {
    CGridMap* poMap = GetGridMap();
    const bool bMapReady = poMap != nullptr && poMap->GetGridMapInfo() != nullptr;
    // An existing macro map is kept when Initialize runs again. Its cells need two bytes because
    // MACRO_OUTSIDE, 0x7fff, does not fit into one.
    if (!m_poMacroMap) {
        // Without a navigation map the macro map takes the standard geometry.
        m_poMacroMap = bMapReady ? std::make_unique<CGridMap>(poMap, CGridMap::eGRIDMAP_CELL_2BYTE)
                                 : std::make_unique<CGridMap>(CGridMap::eGRIDMAP_CELL_2BYTE);
    }
    m_stSensorData = {};
    m_nCurrentBehaviorParam = eZZ_DIRECTION_PLUS_X;
    m_nStartParity = 1;
    m_nLaneSpacing = kLaneSpacingMM;
    m_nLeftMargin = kLeftMarginMM;
    m_nRightMargin = kRightMarginMM;
    m_nVelocity = NAVI_GetParameterInt("NAVI_ZZ_VELOCITY", kDefaultVelocity);
    m_nAvoidanceMode = eAVOIDANCEMODE_KEEP_RIGHT;
    m_nHeadingThreshold = kHeadingThreshold;
    // The cell size is the step of the scan loops, so it must stay above zero: a step of zero
    // would never reach the end of a loop.
    m_nCellSizeMM = bMapReady && poMap->GetSizeCellMM() > 0 ? poMap->GetSizeCellMM() : kDefaultCellMM;
    m_bReferenceLineMode = false;
    m_bCarpet = false;
    m_nCarpetCount = 0;
    m_oLaneDrawing = CLaneDrawing();
    return ABehavior::Initialize();
}

// Outline, count and macro map go together. With the count at zero, a later command that does not
// collect a new outline falls back to reference line mode.
int CBehaviorMacro::Finalize() {
    m_poMacroMap.reset();
    m_vecMacroPoints.clear();
    m_vecMacroPoints.shrink_to_fit();
    m_nNoMacroMaxPoints = 0;
    return ABehavior::Finalize();
}

// Reduces the base class status to two values: whatever is not complete is passed on as running.
int CBehaviorMacro::OnMessageHandler(AServiceMessage* message) {
    const int nStatus = ABehavior::OnMessageHandler(message);
    return nStatus == eBEHAVIOR_STATUS_COMPLETE ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorMacro::HandleCommandBehavior(AServiceMessage* message) {
    StartBehaviorMacro(message);
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorMacro::HandlePublishMotionState(AServiceMessage* message) {
    NotifyMotionStateChange(message);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Of the three handlers here, this is the one that can report completion, since lanes are advanced
// and judged on sensor packets.
int CBehaviorMacro::HandlePublishDASSensorData(AServiceMessage* message) {
    return ExecuteBehaviorMacro(message);
}

// Takes over the request without moving the robot. With bFlag set it captures a new outline;
// otherwise the outline of an earlier command stays and just the rectangle and directions change.
// Returns -1 before any member is touched when the map has too many cells.
int CBehaviorMacro::StartBehaviorMacro(AServiceMessage* message) {
    // A short frame leaves the missing fields zero.
    NavigationAreaBehaviorData_t stRequest = {};
    // The copy length is the smallest of the declared length, the payload capacity and the
    // structure size, so the copy neither reads past the payload nor writes past stRequest. A zero
    // or negative length copies nothing.
    int nLength = message->GetMessagePayloadLength();
    if (message->GetPayloadCapacity() < nLength)
        nLength = message->GetPayloadCapacity();
    if (nLength > static_cast<int>(sizeof(stRequest)))
        nLength = sizeof(stRequest);
    if (nLength > 0 && message->GetPayload() != nullptr)
        memcpy(&stRequest, message->GetPayload(), static_cast<size_t>(nLength));
    if (stRequest.bFlag != 0) {
        CGridMap* poMap = GetGridMap();
        // Widened before multiplying, so the product cannot wrap in 32 bits and slip under the
        // limit. Without a map the count is 0 and the outline stays empty.
        const int64_t nCells = poMap == nullptr ? 0
                                                : static_cast<int64_t>(poMap->GetNumberofNode()) *
                                                      poMap->GetNumberofCellinNode();
        if (nCells > kMaxOutlinePoints) {
            DEBG_AssertFailed("0", __func__, __LINE__);
            return -1;
        }
        m_nNoMacroMaxPoints = 0;
        // One entry for each map cell is the room offered to the scan. Just the first
        // m_nNoMacroMaxPoints entries are outline points afterwards; the rest remain (0, 0) and
        // must not be read as points.
        m_vecMacroPoints.assign(static_cast<size_t>(nCells), XYInt32_t{0, 0});
        GetMacroAreaPoints(poMap, stRequest.stArea, m_vecMacroPoints.data(), static_cast<int>(nCells),
                           &m_nNoMacroMaxPoints);
        // Uses the rectangle from the request because m_stRect still holds the previous one at
        // this point.
        FillObstaclesOuterPolygonMacroArea(poMap, stRequest.stArea, m_vecMacroPoints.data(),
                                           m_nNoMacroMaxPoints);
        NAVI_Print("[StartBehaviorMacro] Got m_nNoMacroMaxPoints [%d]\n", m_nNoMacroMaxPoints);
    } else {
        NAVI_Print("[StartBehaviorMacro] Already MacroArea Copied\n");
    }
    // Without outline points there is nothing to search against, so lanes are measured from the
    // rectangle's sides instead.
    m_bReferenceLineMode = m_vecMacroPoints.empty() || m_nNoMacroMaxPoints <= 0;

    const int nStartDirection = stRequest.anParam[1];
    m_nCurrentBehaviorParam = stRequest.anParam[0];
    m_nLanesDriven = 0;
    // Clears a completion left by an earlier run. The first lane does not wait for a motion report
    // anyway, because m_nLanesDriven is 0.
    m_nCurrentMotionState = eMOTION_STATE_RUNNING;
    // The reference line depends on the robot's pose, which is taken from the next usable sensor
    // packet.
    m_bParameterPending = true;
    m_stRect = stRequest.stArea;
    // The parity fixes the sense of the first lane, and either axis is accepted. A plus start
    // gives 0, so lane 1 has (1 + 0) % 2 = 1 and runs in the plus sense; a minus start gives (1 +
    // 1) % 2 = 0. Other values keep the former parity.
    if (nStartDirection == eZZ_DIRECTION_PLUS_X || nStartDirection == eZZ_DIRECTION_PLUS_Y)
        m_nStartParity = 0;
    else if (nStartDirection == eZZ_DIRECTION_MINUS_X || nStartDirection == eZZ_DIRECTION_MINUS_Y)
        m_nStartParity = 1;
    NAVI_Print("[CBehaviorMacro::StartZigzagBehavior] m_stMacroRect (%d, %d) -> (%d, %d)\n",
               m_stRect.nLeftXmm, m_stRect.nBottomYmm, m_stRect.nRightXmm, m_stRect.nTopYmm);
    NAVI_Print("[CBehaviorMacro::StartZigzagBehavior] nZZDirection: %d, nZZStartDirection: %d(%d)\n",
               m_nCurrentBehaviorParam, nStartDirection, m_nStartParity);
    return 0;
}

// Just records the state. The next sensor packet acts on it, when ExecuteZigzag compares it with
// eMOTION_STATE_COMPLETE.
int CBehaviorMacro::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nCurrentMotionState = oReport.GetMotionState();
    NAVI_Print("[CBehaviorMacro::NotifyMotionStateChange] m_nCurrentMotionState_%d\n", m_nCurrentMotionState);
    return 0;
}

// Anchors the lanes to the current pose, so it runs after CopyRobotPose and before the first
// distance test.
void CBehaviorMacro::SetMacroBehaviorParam() {
    m_nStartPositionForZigzag = {m_pstRobotPose->nXmm, m_pstRobotPose->nYmm};
    // One spacing back, so that the first lane runs through the robot's position.
    switch (m_nCurrentBehaviorParam) {
        case eZZ_DIRECTION_PLUS_X:
            // With the robot at x = 1000 and a spacing of 200 the line is set to 800;
            // ExecuteZigzag adds 200 before the first lane, which then lies at 1000.
            m_nReferenceLine = m_nStartPositionForZigzag.nXmm - m_nLaneSpacing;
            break;
        case eZZ_DIRECTION_MINUS_X:
            m_nReferenceLine = m_nStartPositionForZigzag.nXmm + m_nLaneSpacing;
            break;
        case eZZ_DIRECTION_PLUS_Y:
            m_nReferenceLine = m_nStartPositionForZigzag.nYmm - m_nLaneSpacing;
            break;
        case eZZ_DIRECTION_MINUS_Y:
            m_nReferenceLine = m_nStartPositionForZigzag.nYmm + m_nLaneSpacing;
            break;
        // An unknown direction leaves the line as it was. GetDistanceToRefLine then answers 0 and
        // no lane is started, so the behaviour just keeps running.
        default:
            break;
    }
    NAVI_Print("[CBehaviorMacro::SetZigzagBehaviorParam] m_nStartPositionForZigzag.x,y: %d,%d\n",
               m_nStartPositionForZigzag.nXmm, m_nStartPositionForZigzag.nYmm);
    NAVI_Print("[CBehaviorMacro::SetZigzagBehaviorParam] m_nCurrentBehaviorParam_%d,m_nReferenceLine_%d\n",
               m_nCurrentBehaviorParam, m_nReferenceLine);
}

// One step for each sensor packet: take the pose, anchor the lanes if a command is pending, test
// for the end, refresh the carpet verdict, then let the axis of the current direction advance.
int CBehaviorMacro::ExecuteBehaviorMacro(AServiceMessage* message) {
    const SensorData_t* pstSensor = CopyRobotPose(message);
    if (pstSensor == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    m_stSensorData = *pstSensor;
    // Must precede the end test: measured against the line of an earlier run, the robot could seem
    // too far away and the new run would finish at once.
    if (m_bParameterPending) {
        SetMacroBehaviorParam();
        m_bParameterPending = false;
    }
    if (IsMacroBHVREnded()) {
        ClearZZLineDrawing();
        NAVI_Print("[ExecuteBehaviorMacro] Macro Behavior Ended!!\n");
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    // Incremented first and compared with >, so counts 1 to 500 pass and the next packet triggers
    // the scan and restarts the count. Until the first scan the area counts as not carpet.
    if (++m_nCarpetCount > kCarpetCheckPackets) {
        m_nCarpetCount = 0;
        m_bCarpet = IsCarpetMacroArea();
    }
    // ExecuteZigzag answers 0 while a lane runs or has just been ordered; the return below turns
    // that into running.
    int nResult = eBEHAVIOR_STATUS_RUNNING;
    if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_X || m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_X)
        nResult = ExecuteZigzagToX(m_nCurrentBehaviorParam);
    else if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_Y ||
             m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_Y)
        nResult = ExecuteZigzagToY(m_nCurrentBehaviorParam);
    return nResult == eBEHAVIOR_STATUS_COMPLETE ? eBEHAVIOR_STATUS_COMPLETE : eBEHAVIOR_STATUS_RUNNING;
}

// X names the axis along which the lanes advance; the lanes themselves run parallel to y, hence
// true.
int CBehaviorMacro::ExecuteZigzagToX(int direction) {
    return ExecuteZigzag(direction, true);
}

int CBehaviorMacro::ExecuteZigzagToY(int direction) {
    return ExecuteZigzag(direction, false);
}

// Shared step for both axes. The area test runs on each call, even during a lane; the rest waits
// until the current lane is finished. The lane is ordered last, after room, goal and clean tests
// have passed.
int CBehaviorMacro::ExecuteZigzag(int direction, bool alongY) {
    const int nAlong = alongY ? m_pstRobotPose->nYmm : m_pstRobotPose->nXmm;
    const int nLow = alongY ? m_stRect.nBottomYmm : m_stRect.nLeftXmm;
    const int nHigh = alongY ? m_stRect.nTopYmm : m_stRect.nRightXmm;
    // With 100 mm cells and the top at 2000, a robot on a y lane must be above 2300 before the
    // outline is consulted. Both tests must agree, because the outline may reach beyond the
    // rectangle. Drift across the lane is handled by IsMacroBHVREnded.
    const int nBeyond = kOutOfAreaCells * m_nCellSizeMM;
    if ((nAlong > nHigh + nBeyond || nAlong < nLow - nBeyond) &&
        CheckOutOfRangeForMacroPointsArea(GetGridMap(), m_stRect, m_vecMacroPoints.data(),
                                          m_nNoMacroMaxPoints,
                                          XYInt32_t{m_pstRobotPose->nXmm, m_pstRobotPose->nYmm}) == 1) {
        if (alongY)
            NAVI_Print(
                "[CBehaviorMacro::ExecuteZigzagToX] Y-boundary exceeded to macro area during wall "
                "following, exception finished !!!!\n");
        else
            NAVI_Print(
                "[CBehaviorMacro::ExecuteZigzagToY] X boundary exceeded to macro area during wall "
                "following, exception finished !!!!\n");
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    // The first lane starts at once; later ones wait for a state of eMOTION_STATE_COMPLETE or
    // above.
    if (m_nLanesDriven > 0 && m_nCurrentMotionState < eMOTION_STATE_COMPLETE)
        return 0;

    const bool bPositive = alongY ? direction == eZZ_DIRECTION_PLUS_X : direction == eZZ_DIRECTION_PLUS_Y;
    const int nStep = bPositive ? 1 : -1;
    m_nReferenceLine += nStep * m_nLaneSpacing;
    // May pull m_nReferenceLine back to the margin before the side, so the line's final position
    // is known only after this call.
    const bool bNewLine =
        alongY ? CanNewLineBeGeneratedAlongXAxis(nStep) : CanNewLineBeGeneratedAlongYAxis(nStep);
    if (!bNewLine) {
        ClearZZLineDrawing();
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    // Counted before the lane code is set, because the code follows from the parity of this count.
    // The searches for the lane's end read the code in turn.
    ++m_nLanesDriven;
    SetLaneCodeAndMode(alongY);

    if (m_bReferenceLineMode)
        GetStartDestPosFromReferenceLine(&m_stStartPos, &m_stDestPos);
    else
        GetStartDestPosFromMacroPoints(&m_stStartPos, &m_stDestPos);
    // The coordinate across the lane is the reference line itself, so the marker can appear just
    // in the one along it. It is caught before IsReferenceLineCleaned, whose subtraction could
    // overflow with 0x7fffffff.
    if ((alongY ? m_stDestPos.nYmm : m_stDestPos.nXmm) == kNoGoal) {
        if (alongY)
            NAVI_Print(
                "[BehaviorMacro::ExecuteZigzagToX] m_stDestPos.nYmm == 0x7fffffff, "
                "eBEHAVIOR_STATUS_COMPLETE\n");
        else
            NAVI_Print(
                "[BehaviorMacro::ExecuteZigzagToY] m_stDestPos.nXmm == 0x7fffffff, "
                "eBEHAVIOR_STATUS_COMPLETE\n");
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    // A lane that is already clean ends the whole run; it is not skipped in favour of the next
    // one.
    if (IsReferenceLineCleaned()) {
        if (alongY)
            NAVI_Print("*** BehaviorMacro::ExecuteZigzagToX Ref. line Cleaned ***\n");
        else
            NAVI_Print("*** BehaviorMacro::ExecuteZigzagToY Ref. line Cleaned ***\n");
        ClearZZLineDrawing();
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    DrawZZLine(m_stStartPos.nXmm, m_stStartPos.nYmm, m_stDestPos.nXmm, m_stDestPos.nYmm);
    // The right margin is passed before the left one.
    m_poMotionMessage->FollowLine(m_stStartPos.nXmm, m_stStartPos.nYmm, m_stDestPos.nXmm, m_stDestPos.nYmm,
                                  m_nRightMargin, m_nLeftMargin, m_nVelocity, m_nAvoidanceMode, 1, 0,
                                  m_nHeadingThreshold, true, 1, false);
    // Set here rather than left to the next report: the old completed state would make the
    // following sensor packet start another lane immediately.
    m_nCurrentMotionState = eMOTION_STATE_RUNNING;
    return 0;
}

// Consecutive lanes run in opposite senses; obstacles are passed on the side of the next lane.
void CBehaviorMacro::SetLaneCodeAndMode(bool alongY) {
    // With start parity 0 the lanes give 1, 0, 1, 0: plus, minus, plus, minus.
    const int nParity = (m_nLanesDriven + m_nStartParity) % 2;
    const bool bAdvancePositive =
        m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_X || m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_Y;
    bool bKeepLeft = false;
    if (alongY) {
        m_nLaneCode = nParity == 1 ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_MINUS_Y;
        // Advancing in +x while driving in +y, the next lane is on the robot's right and KEEP_LEFT
        // is chosen; on the way back in -y it is on the left and KEEP_RIGHT is chosen.
        bKeepLeft = bAdvancePositive ? nParity == 1 : nParity == 0;
    } else {
        m_nLaneCode = nParity == 1 ? eZZ_DIRECTION_PLUS_X : eZZ_DIRECTION_MINUS_X;
        // Mirrored against the case above: driving in +x with lanes advancing in +y, the next lane
        // is on the left.
        bKeepLeft = bAdvancePositive ? nParity == 0 : nParity == 1;
    }
    m_nAvoidanceMode = bKeepLeft ? eAVOIDANCEMODE_KEEP_LEFT : eAVOIDANCEMODE_KEEP_RIGHT;
}

// The axis in the name is the one the lanes advance along, so this serves lanes parallel to y.
bool CBehaviorMacro::CanNewLineBeGeneratedAlongXAxis(int step) {
    return CanNewLineBeGenerated(step, true);
}

bool CBehaviorMacro::CanNewLineBeGeneratedAlongYAxis(int step) {
    return CanNewLineBeGenerated(step, false);
}

// Lanes end at the side of the rectangle ahead; a last lane is laid at the margin before it.
bool CBehaviorMacro::CanNewLineBeGenerated(int step, bool alongY) {
    // One and a half cells, multiplied before dividing so that the half is not lost: 100 mm gives
    // 150.
    const int nMargin = m_nCellSizeMM * 3 / 2;
    const char* pcName = alongY ? "CanNewLineBeGeneratedAlongXAxis" : "CanNewLineBeGeneratedAlongYAxis";
    const bool bPositive = step > 0;
    // References to the shared counters, picked by axis and sense, so assignments below change the
    // file-level values. For lanes advancing in +x the right side is ahead and the left one
    // behind.
    int& nBehindCount = alongY ? (bPositive ? s_nExtraLaneLeft : s_nExtraLaneRight)
                               : (bPositive ? s_nExtraLaneBottom : s_nExtraLaneTop);
    int& nAheadCount = alongY ? (bPositive ? s_nExtraLaneRight : s_nExtraLaneLeft)
                              : (bPositive ? s_nExtraLaneTop : s_nExtraLaneBottom);
    const int nSide = alongY ? (bPositive ? m_stRect.nRightXmm : m_stRect.nLeftXmm)
                             : (bPositive ? m_stRect.nTopYmm : m_stRect.nBottomYmm);
    // Distance still free before the side ahead. It turns negative once the line has passed that
    // side.
    const int nRoom = bPositive ? nSide - m_nReferenceLine : m_nReferenceLine - nSide;
    // Advancing away from a side gives that side its extra lane back for a later run in the other
    // sense.
    nBehindCount = 0;
    if (nRoom >= nMargin) {
        nAheadCount = 0;
        return true;
    }
    // Right side at 1000, margin 150: a line at 1000 has room 0 and is moved to 850 for the extra
    // lane. The next call sees 1050, finds the count at 1 and refuses. A lane accepted earlier had
    // at least the margin left, so the extra one does not fall behind it.
    if (nAheadCount == 0) {
        nAheadCount = 1;
        m_nReferenceLine = bPositive ? nSide - nMargin : nSide + nMargin;
        if (alongY)
            NAVI_Print("[CBehaviorMacro::%s] One more again m_nRefLine = %s, m_nRefLine (%d)\n", pcName,
                       bPositive ? "RightXmm - 300mm" : "LeftXmm + 300mm", m_nReferenceLine);
        else
            NAVI_Print("[CBehaviorMacro::%s] One more again m_nRefLine = %s, m_nRefLine (%d)\n", pcName,
                       bPositive ? "TopYmm - 300mm" : "BottomYmm + 300mm", m_nReferenceLine);
        return true;
    }
    // Cleared on refusal, so that the next run towards this side may lay its extra lane again.
    nAheadCount = 0;
    if (alongY)
        NAVI_Print(
            "[CBehaviorMacro::%s] New line cannot be generated, %s < nCellSize (%d < %d)\n", pcName,
            bPositive ? "(m_stRect.nRightXmm - m_nReferenceLine)" : "(m_nReferenceLine - m_stRect.nLeftXmm)",
            nRoom, nMargin);
    else
        NAVI_Print(
            "[CBehaviorMacro::%s] New line cannot be generated, %s < nCellSize (%d < %d)\n", pcName,
            bPositive ? "(m_stRect.nTopYmm -m_nReferenceLine)" : "(m_nReferenceLine - m_stRect.nBottomYmm)",
            nRoom, nMargin);
    return false;
}

// Lane ends for a run without an outline. The start takes the robot's position along the lane but
// the reference line across it, so it need not be where the robot stands.
void CBehaviorMacro::GetStartDestPosFromReferenceLine(XYThetaInt32_t* start, XYThetaInt32_t* dest) {
    const int c = m_nCellSizeMM;
    if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_X || m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_X) {
        *start = {m_nReferenceLine, m_pstRobotPose->nYmm, 0};
        // With 100 mm cells, top 2000 and bottom 0, an upward lane ends at 1850 and a downward one
        // at 250: one and a half cells are kept at the upper end, two and a half at the lower.
        const int nEndY = m_nLaneCode == eZZ_DIRECTION_PLUS_Y ? m_stRect.nTopYmm - c * 3 / 2
                                                              : m_stRect.nBottomYmm + c * 5 / 2;
        *dest = {m_nReferenceLine, nEndY, 0};
    } else {
        *start = {m_pstRobotPose->nXmm, m_nReferenceLine, 0};
        const int nEndX = m_nLaneCode == eZZ_DIRECTION_PLUS_X ? m_stRect.nRightXmm - c * 3 / 2
                                                              : m_stRect.nLeftXmm + c * 5 / 2;
        *dest = {nEndX, m_nReferenceLine, 0};
    }
    NAVI_Print("CBehaviorMacro::GetStartDestPosFromReferenceLine] nstPosOfStart,Dest(%d,%d),(%d,%d)\n",
               start->nXmm, start->nYmm, dest->nXmm, dest->nYmm);
    NAVI_Print("CBehaviorMacro::GetStartDestPosFromReferenceLine] nDirection,nStartDirection = %d,%d\n",
               m_nCurrentBehaviorParam, m_nLaneCode);
}

// Lane ends for a run with an outline. The end coordinate may come back as kNoGoal, which the
// caller has to test.
void CBehaviorMacro::GetStartDestPosFromMacroPoints(XYThetaInt32_t* start, XYThetaInt32_t* dest) {
    // The goal search reads the macro map, so it is first brought in line with the stored outline
    // and the current rectangle.
    BuildMacroMap();
    if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_X || m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_X) {
        *start = {m_nReferenceLine, m_pstRobotPose->nYmm, 0};
        *dest = {m_nReferenceLine,
                 GetNearestYGoalWithObstacleToYAxis(m_poMacroMap.get(), m_nReferenceLine, 0, 0), 0};
    } else {
        *start = {m_pstRobotPose->nXmm, m_nReferenceLine, 0};
        *dest = {GetNearestXGoalWithObstacleToXAxis(m_poMacroMap.get(), m_nReferenceLine, 0, 0),
                 m_nReferenceLine, 0};
    }
    NAVI_Print("CBehaviorMacro::GetStartDestPosFromMacroPoints] nstPosOfStart,Dest(%d,%d),(%d,%d)\n",
               start->nXmm, start->nYmm, dest->nXmm, dest->nYmm);
    NAVI_Print("CBehaviorMacro::GetStartDestPosFromMacroPoints] nDirection,nStartDirection = %d,%d\n",
               m_nCurrentBehaviorParam, m_nLaneCode);
    NAVI_Print("CBehaviorMacro::GetStartDestPosFromMacroPoints] !! %s !!\n",
               m_bCarpet ? "Carpet On" : "Carpet Off");
}

// The two unnamed arguments are ignored; the sense of the search comes from m_nLaneCode.
int CBehaviorMacro::GetNearestYGoalWithObstacleToYAxis(CGridMap* map, int x, int, int) {
    return GetNearestGoal(map, x, true);
}

int CBehaviorMacro::GetNearestXGoalWithObstacleToXAxis(CGridMap* map, int y, int, int) {
    return GetNearestGoal(map, y, false);
}

// From the robot along the lane: past any outside cells under the robot into the area, then to
// the next outside cell; the goal lies the margin before it.
int CBehaviorMacro::GetNearestGoal(CGridMap* map, int across, bool alongY) {
    const char* pcName = alongY ? "GetNearestYGoalWithObstacleToYAxis" : "GetNearestXGoalWithObstacleToXAxis";
    const char* pcGoal = alongY ? "nGoalYmm" : "nGoalXmm";
    const int nPositiveCode = alongY ? eZZ_DIRECTION_PLUS_Y : eZZ_DIRECTION_PLUS_X;
    const int nNegativeCode = alongY ? eZZ_DIRECTION_MINUS_Y : eZZ_DIRECTION_MINUS_X;
    const int c = m_nCellSizeMM;
    int nGoal = kNoGoal;
    // A lane code belonging to the other axis starts no search and ends as no goal.
    if (m_nLaneCode == nPositiveCode || m_nLaneCode == nNegativeCode) {
        const int nSign = m_nLaneCode == nPositiveCode ? 1 : -1;
        // Two cells past the side reach into the band around the rectangle that the macro map
        // marks as outside, so the rectangle's edge can also end a lane.
        const int nLimit = alongY ? (nSign > 0 ? m_stRect.nTopYmm : m_stRect.nBottomYmm) + nSign * 2 * c
                                  : (nSign > 0 ? m_stRect.nRightXmm : m_stRect.nLeftXmm) + nSign * 2 * c;
        const int nFrom = alongY ? m_pstRobotPose->nYmm : m_pstRobotPose->nXmm;
        auto Cell = [&](int along) {
            return alongY ? MacroCell(map, across, along) : MacroCell(map, along, across);
        };
        bool bInside = Cell(nFrom) != MACRO_OUTSIDE;
        // Multiplying by the sign lets one condition serve both senses. Going down to a limit of
        // -200, v = -100 gives -100 and continues, while v = -200 gives 0 and stops.
        for (int v = nFrom + nSign * c; nSign * (v - nLimit) < 0; v += nSign * c) {
            const bool bOutside = Cell(v) == MACRO_OUTSIDE;
            // A robot standing outside the area first has to reach an inside cell; otherwise the
            // outside cells beneath it would be taken for the far end of the lane.
            if (!bInside) {
                bInside = !bOutside;
                continue;
            }
            if (bOutside) {
                // First outside cell at 1200 with 100 mm cells: the goal is 1000 in the plus
                // sense, or 900 on carpet. In the minus sense an outside cell at 0 gives 200.
                nGoal = v - nSign * GetCellSize();
                break;
            }
        }
    }
    if (nGoal == kNoGoal)
        NAVI_Print("[CBehaviorMacro::%s] %s No Found\n", pcName, pcGoal);
    else
        NAVI_Print("[CBehaviorMacro::%s] Obstacle Goal Exist (%s = %d)\n", pcName, pcGoal, nGoal);
    return nGoal;
}

// Works on m_stStartPos and m_stDestPos, so both must already describe the lane about to be
// driven.
bool CBehaviorMacro::IsReferenceLineCleaned() {
    if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_X || m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_X)
        return IsLineCleanedAlongXAxis();
    return IsLineCleanedAlongYAxis();
}

bool CBehaviorMacro::IsLineCleanedAlongXAxis() {
    return IsLineCleaned(true);
}

bool CBehaviorMacro::IsLineCleanedAlongYAxis() {
    return IsLineCleaned(false);
}

// Passes on a signed length, destination minus start: from 1500 down to 200 it is -1300.
// IsLineFilled relies on that sign matching the lane code.
bool CBehaviorMacro::IsLineCleaned(bool alongY) {
    const XYThetaInt32_t stStart = {m_stStartPos.nXmm, m_stStartPos.nYmm, 0};
    if (alongY) {
        if (IsLineFilledParallelToYAxis(GetGridMap(), stStart, m_stDestPos.nYmm - m_stStartPos.nYmm) != 1)
            return false;
        NAVI_Print("[CBehaviorMacro::IsLineCleanedAlongXAxis] Reference line was cleaned...\n");
        return true;
    }
    if (IsLineFilledParallelToXAxis(GetGridMap(), stStart, m_stDestPos.nXmm - m_stStartPos.nXmm) != 1)
        return false;
    NAVI_Print("[CBehaviorMacro::IsLineCleanedAlongYAxis] Reference line was cleaned...\n");
    return true;
}

int CBehaviorMacro::IsMacroBHVREnded() {
    const int nDistance = GetDistanceToRefLine();
    if (nDistance <= kMaxLaneDistanceMM)
        return 0;
    NAVI_Print("[IsMacroBHVREnded] nDistance(%d),X,Y(%d,%d)\n", nDistance, m_pstRobotPose->nXmm,
               m_pstRobotPose->nYmm);
    return 1;
}

// Measured across the lane only. Without a valid direction the answer is 0, which never ends the
// run.
int CBehaviorMacro::GetDistanceToRefLine() {
    if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_X || m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_X)
        return abs(m_nReferenceLine - m_pstRobotPose->nXmm);
    if (m_nCurrentBehaviorParam == eZZ_DIRECTION_PLUS_Y || m_nCurrentBehaviorParam == eZZ_DIRECTION_MINUS_Y)
        return abs(m_nReferenceLine - m_pstRobotPose->nYmm);
    return 0;
}

// Door sills all over the area mean carpet edges: lanes then stop further from the outline.
bool CBehaviorMacro::IsCarpetMacroArea() {
    CGridMap* poMap = GetGridMap();
    int nSills = 0;
    if (poMap != nullptr) {
        // Both edges of the rectangle are included. Without a map nothing is counted and the area
        // is not carpet.
        for (int y = m_stRect.nTopYmm; y >= m_stRect.nBottomYmm; y -= m_nCellSizeMM)
            for (int x = m_stRect.nLeftXmm; x <= m_stRect.nRightXmm; x += m_nCellSizeMM)
                if ((NAVI_CellByte(poMap->GetCellValue(XYInt32_t{x, y})) & eNAVI_CELL_DOORSILL) != 0)
                    ++nSills;
    }
    // Six sill cells are still tolerated; the seventh makes the area carpet.
    const bool bCarpet = nSills > kCarpetSillCells;
    NAVI_Print("\n[CBehaviorMacro::IsCarpetMacroArea] !! %s !!\n", bCarpet ? "Carpet On" : "Carpet Off");
    return bCarpet;
}

// With 100 mm cells this gives 200 mm, or 300 mm on carpet. GetNearestGoal reads it, so a changed
// verdict takes effect when the next lane is planned.
int CBehaviorMacro::GetCellSize() {
    return (m_bCarpet ? 3 : 2) * m_nCellSizeMM;
}

void CBehaviorMacro::DrawZZLine(int x0, int y0, int x1, int y1) {
    m_oLaneDrawing.Draw(x0, y0, x1, y1);
}

void CBehaviorMacro::ClearZZLineDrawing() {
    m_oLaneDrawing.Clear();
}
