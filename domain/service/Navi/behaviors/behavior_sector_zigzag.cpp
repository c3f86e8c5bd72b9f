/*
 * Drives a rectangle in parallel lanes 200 mm apart, advancing along the main direction while each
 * lane runs across it. A start command only stores the request; lanes are laid when sensor frames
 * arrive, because they need the robot's pose. Motion reports update the shared motion state, and
 * once that state shows the current lane has finished, the next sensor frame moves the reference
 * line on and derives travel direction, avoidance side, margins and end points from it, in that
 * order. Between lanes, each sensor frame checks whether the robot has strayed too far. The run
 * ends with a COMPLETE status and the drawn lines and points cleared.
 */
#include "Navi/behaviors/behavior_sector_zigzag.h"

#include <cstdlib>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/behavior_zigzag.h"
#include "library/navi_map_cells.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

REGISTER_BEHAVIOR(CBehaviorSectorZigzag, eNAVIGATION_BEHAVIOR_SZZ);

const char* const CBehaviorSectorZigzag::m_pcNameBehavior = "SZZ";

namespace {

// Must stay below the start limit in CheckLFStartImpossible, which is 255 mm with the margins
// below. A robot that finishes on its lane is 200 mm from the next one; with a spacing of 300 the
// run would end after the first lane.
constexpr int kLaneSpacingMM = 200;
constexpr int kDefaultVelocity = 300;
constexpr int kHeadingThreshold = 140;
constexpr int kNearMarginMM = 100;
// Besides being a side margin for the lane motion, this value sets the start limit in
// CheckLFStartImpossible and the deviation CheckEnded tolerates after a bump, cliff or doorsill
// motion, so changing it shifts all three.
constexpr int kFarMarginMM = 170;
// The robot may stand this far outside the rectangle and still be inside it.
constexpr int kRectMarginMM = 50;
// Farther than this from the lane the robot has lost it: twice the lane spacing.
constexpr int kLostLaneMM = 2 * kLaneSpacingMM;
// Word 36 of the line-following command; the motion does not read it.
constexpr int kLaneSpareWord = 1;

}  // namespace

int CBehaviorSectorZigzag::Initialize() {
    m_stSensorData = {};
    m_stSzzInfo = {};
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_nMotionMode = eMOTION_STOP;
    m_nMotionID = eMOTION_STOP;
    m_nPrevMotionID = eMOTION_STOP;
    m_nLaneVelocity = NAVI_GetParameterInt("NAVI_ZZ_VELOCITY", kDefaultVelocity);
    // A configured velocity of 0 would give lanes that never move, so it falls back to the
    // default.
    if (m_nLaneVelocity == 0)
        m_nLaneVelocity = kDefaultVelocity;
    m_bStartPending = false;
    m_nHeadingThreshold = kHeadingThreshold;
    m_nNearMargin = kNearMarginMM;
    m_nFarMargin = kFarMarginMM;
    const GridMapInfo_t* pstInfo = GetGridMap() != nullptr ? GetGridMap()->GetGridMapInfo() : nullptr;
    // A cell edge that is not positive would stall every walk over the map.
    m_nCellSize =
        pstInfo != nullptr && pstInfo->nSzCellmm > 0 ? pstInfo->nSzCellmm : CGridMap::STANDARD_CELL_MM;
    return ABehavior::Initialize();
}

// Sensor messages bypass the base dispatch so that the status of ManageSZZ reaches the caller. For
// other messages the base handler's result is dropped and RUNNING is returned, so the end of a run
// is reported here only on a sensor message.
int CBehaviorSectorZigzag::OnMessageHandler(AServiceMessage* message) {
    if (GetSensorData(message) != nullptr)
        return ManageSZZ(message);
    ABehavior::OnMessageHandler(message);
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSectorZigzag::HandleCommandBehavior(AServiceMessage* message) {
    return StartSZZ(message);
}

int CBehaviorSectorZigzag::HandlePublishMotionState(AServiceMessage* message) {
    return NotifyMotionStateChange(message);
}

int CBehaviorSectorZigzag::HandlePublishDASSensorData(AServiceMessage* message) {
    return ManageSZZ(message);
}

// Sends no motion itself. It copies the request and resets the motion bookkeeping, so a finished
// state or an emergency motion left from an earlier command cannot influence the new one. With the
// mode back at STOP, MonitorLF lets the first lane through unchecked.
int CBehaviorSectorZigzag::StartSZZ(AServiceMessage* message) {
    CNavigationServiceMessage oCommand(message);
    const NavigationSectorZigzagData_t* pstCommand = oCommand.GetSZZBehviorDataPoint();
    // A frame shorter than the request holds no rectangle: the robot lies outside the empty one.
    NavigationSectorZigzagData_t stCommand = {};
    // The length is tested before the copy because the copy reads the whole structure from the
    // payload.
    if (pstCommand != nullptr &&
        message->GetMessagePayloadLength() >= static_cast<int>(sizeof(NavigationSectorZigzagData_t)))
        stCommand = *pstCommand;
    m_stSzzInfo.stRect = stCommand.stRect;
    m_stSzzInfo.nLongDir = stCommand.nLongDirection;
    m_stSzzInfo.nMainDir = stCommand.nMainDirection;
    m_stSzzInfo.nStartDir = stCommand.nStartDirection;
    const Rectangular_t& stRect = m_stSzzInfo.stRect;
    NAVI_Print("[CBehaviorSectorZigzag::StartSZZ] stRect(%d,%d,%d,%d) **\n", stRect.nLeftXmm,
               stRect.nRightXmm, stRect.nBottomYmm, stRect.nTopYmm);
    NAVI_Print("[CBehaviorSectorZigzag::StartSZZ] nMain,nStartDir(%d,%d) **\n", m_stSzzInfo.nMainDir,
               m_stSzzInfo.nStartDir);
    m_nMotionState = eMOTION_STATE_RUNNING;
    m_nMotionMode = eMOTION_STOP;
    m_nMotionID = eMOTION_STOP;
    m_nPrevMotionID = eMOTION_STOP;
    m_bStartPending = true;
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSectorZigzag::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nMotionState = oReport.GetMotionState();
    // The ID shifts on each report, even when the motion is unchanged. After LINE_FOLLOWING and
    // then BUMPING the pair matches the emergency test in CheckEnded; a second BUMPING report
    // makes both IDs BUMPING and the test no longer applies.
    m_nPrevMotionID = m_nMotionID;
    m_nMotionID = oReport.GetMotionID();
    NAVI_Print("[CBehaviorSectorZigzag::NotifyMotionStateChange] m_nCurMotionState_%d\n", m_nMotionState);
    if (m_nMotionState >= eMOTION_STATE_EXCEPTION_OBSTACLE)
        NAVI_Print("[CBehaviorSectorZigzag::NotifyMotionStateChange] RobotPos(%d,%d)\n", m_pstRobotPose->nXmm,
                   m_pstRobotPose->nYmm);
    return eBEHAVIOR_STATUS_RUNNING;
}

// Returns NONE while a lane is under way, RUNNING on the frame that starts one and COMPLETE when
// the run ends. StartLF sets the motion state back to RUNNING, so the lane-laying block stays
// closed until a later report raises it again.
int CBehaviorSectorZigzag::ManageSZZ(AServiceMessage* message) {
    const SensorData_t* pstSensor = CopyRobotPose(message);
    if (pstSensor == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    m_stSensorData = *pstSensor;
    int nStatus = eBEHAVIOR_STATUS_NONE;
    bool bEnded = false;
    if (m_bStartPending || m_nMotionState >= eMOTION_STATE_COMPLETE) {
        if (m_bStartPending)
            InitReferenceLine();
        m_bStartPending = false;
        // The order of these steps matters: the direction is judged along the new line, the
        // avoidance side needs the direction, the margins need the side, and the end points need
        // both line and direction. For main direction plus x and a robot at x = 1000,
        // InitReferenceLine gives 800 and this step 1000; the next finished lane gives 1200.
        UpdateReferenceLine(1);
        UpdateStartDirection(m_stSzzInfo.nReferenceLine, false);
        UpdateWFMode();
        UpdateWFParameter();
        UpdateStartDestPos();
        // Without a main direction there is no lane: its line would lead to the map origin.
        bEnded = !IsLaneAlongX() && !IsLaneAlongY();
        if (!bEnded)
            bEnded = MonitorLF() == eBEHAVIOR_STATUS_COMPLETE;
        if (!bEnded)
            nStatus = StartLF();
    }
    // CheckEnded also runs on the frame that has just started a lane, and then measures against
    // the new line. The robot is normally one spacing away from it, well within the 400 mm limit.
    if (!bEnded && !CheckEnded())
        return nStatus;
    ClearSZZLineObject();
    ClearPoints();
    return eBEHAVIOR_STATUS_COMPLETE;
}

// Lanes advancing in x are held as an x value, those advancing in y as a y value. Without a main
// direction the value leads to no motion, since ManageSZZ ends the run before a lane is started.
void CBehaviorSectorZigzag::InitReferenceLine() {
    const int x = m_pstRobotPose->nXmm;
    const int y = m_pstRobotPose->nYmm;
    // One spacing back, so that the first lane laid passes through the robot.
    if (IsLaneAlongY())
        m_stSzzInfo.nReferenceLine = x - GetSignForMainDirection() * kLaneSpacingMM;
    else if (IsLaneAlongX())
        m_stSzzInfo.nReferenceLine = y - GetSignForMainDirection() * kLaneSpacingMM;
    else
        m_stSzzInfo.nReferenceLine = m_stSzzInfo.nLongDir == 1 ? x : y;
    NAVI_Print(
        "[CBehaviorSectorZigzag::InitReferenceLine] nReferenceLine(%d),nMainDir(%d),nStartX,Y(%d,%d) ** \n",
        m_stSzzInfo.nReferenceLine, m_stSzzInfo.nMainDir, x, y);
}

// Positive lane counts move the line along the main direction, negative ones back. Without a main
// direction the sign is 0 and the line stays put.
void CBehaviorSectorZigzag::UpdateReferenceLine(int lanes) {
    m_stSzzInfo.nReferenceLine += GetSignForMainDirection() * lanes * kLaneSpacingMM;
    NAVI_Print("**[CBehaviorSectorZigzag::UpdateReferenceLine], nReferenceLine(%d) **\n",
               m_stSzzInfo.nReferenceLine);
}

// Heads for the side with the larger cell count along the line, seen from the robot, or for the
// smaller one when reverse is set. With counts of 3 on the plus side and 8 on the minus side the
// lane runs minus, or plus if reversed. Equal counts other than zero give plus, or minus if
// reversed.
void CBehaviorSectorZigzag::UpdateStartDirection(int line, bool reverse) {
    const Rectangular_t& stRect = m_stSzzInfo.stRect;
    const int x = m_pstRobotPose->nXmm;
    const int y = m_pstRobotPose->nYmm;
    int nPlus = 0;
    int nMinus = 0;
    if (IsLaneAlongX()) {
        GetNoneCellCountParallelToXAxis(&nPlus, &nMinus, stRect, XYThetaInt32_t{x, line, 0});
        // With nothing counted on either side the robot heads for the farther edge, and reverse
        // has no effect. In a rectangle from x = 0 to 2000 with the robot at 1800, the right edge
        // is 200 away and the left 1800, so it runs towards minus x.
        if (nPlus == 0 && nMinus == 0)
            m_stSzzInfo.nStartDir = abs(x - stRect.nRightXmm) < abs(x - stRect.nLeftXmm)
                                        ? eZZ_DIRECTION_MINUS_X
                                        : eZZ_DIRECTION_PLUS_X;
        else
            m_stSzzInfo.nStartDir =
                (nPlus < nMinus) != reverse ? eZZ_DIRECTION_MINUS_X : eZZ_DIRECTION_PLUS_X;
    } else if (IsLaneAlongY()) {
        GetNoneCellCountParallelToYAxis(&nPlus, &nMinus, stRect, XYThetaInt32_t{line, y, 0});
        if (nPlus == 0 && nMinus == 0)
            m_stSzzInfo.nStartDir = abs(y - stRect.nTopYmm) < abs(y - stRect.nBottomYmm)
                                        ? eZZ_DIRECTION_MINUS_Y
                                        : eZZ_DIRECTION_PLUS_Y;
        else
            m_stSzzInfo.nStartDir =
                (nPlus < nMinus) != reverse ? eZZ_DIRECTION_MINUS_Y : eZZ_DIRECTION_PLUS_Y;
    } else {
        // Without a lane axis the start direction from the command is left as it was.
        return;
    }
    NAVI_Print("**[CBehaviorSectorZigzag::UpdateStartDirection] nMain,nStartDirection=(%d,%d) **\n",
               m_stSzzInfo.nMainDir, m_stSzzInfo.nStartDir);
}

// The lane motion passes obstacles on the side of the next lane, where the floor is still to do.
void CBehaviorSectorZigzag::UpdateWFMode() {
    const int nStart = m_stSzzInfo.nStartDir;
    const bool bStartPlusXOrMinusY = nStart == eZZ_DIRECTION_PLUS_X || nStart == eZZ_DIRECTION_MINUS_Y;
    const bool bStartMinusXOrPlusY = nStart == eZZ_DIRECTION_MINUS_X || nStart == eZZ_DIRECTION_PLUS_Y;
    if (!bStartPlusXOrMinusY && !bStartMinusXOrPlusY)
        return;
    const int nSign = GetSignForMainDirection();
    if (nSign == 0)
        return;
    // Advancing in plus y while driving in plus x, the next lane lies to the left, so the mode is
    // KEEP_RIGHT. Reversing either direction flips the side and reversing both restores it: minus
    // y with minus x is KEEP_RIGHT again.
    m_stSzzInfo.nWFMode =
        (nSign > 0) == bStartPlusXOrMinusY ? eAVOIDANCEMODE_KEEP_RIGHT : eAVOIDANCEMODE_KEEP_LEFT;
    NAVI_Print("** [CBehaviorSectorZigzag::UpdateWFMode] nWFMode(%d) **\n", m_stSzzInfo.nWFMode);
}

// The far margin faces the next lane.
void CBehaviorSectorZigzag::UpdateWFParameter() {
    // In KEEP_RIGHT the right margin is 100 and the left 170; KEEP_LEFT swaps them. In a mode that
    // is neither, both sides get the far margin.
    m_stSzzInfo.nMarginR = m_stSzzInfo.nWFMode == eAVOIDANCEMODE_KEEP_RIGHT ? m_nNearMargin : m_nFarMargin;
    m_stSzzInfo.nMarginL = m_stSzzInfo.nWFMode == eAVOIDANCEMODE_KEEP_LEFT ? m_nNearMargin : m_nFarMargin;
    NAVI_Print("** [CBehaviorSectorZigzag::UpdateWFParameter] nMarginR,L(%d,%d) **\n", m_stSzzInfo.nMarginR,
               m_stSzzInfo.nMarginL);
}

// The lane starts level with the robot but on the reference line, so the start point may lie
// beside the robot. With the robot at (300,400), a line at y = 600, a right edge at 2000 and
// travel in plus x, the lane goes from (300,600) to (2000,600). UpdateStartDirection must run
// first, since a direction off the lane's axis would give an end coordinate of 0.
void CBehaviorSectorZigzag::UpdateStartDestPos() {
    const Rectangular_t& stRect = m_stSzzInfo.stRect;
    const int nLine = m_stSzzInfo.nReferenceLine;
    const int nStart = m_stSzzInfo.nStartDir;
    if (IsLaneAlongY()) {
        const int nEnd = nStart == eZZ_DIRECTION_PLUS_Y    ? stRect.nTopYmm
                         : nStart == eZZ_DIRECTION_MINUS_Y ? stRect.nBottomYmm
                                                           : 0;
        m_stSzzInfo.stStartPos = {nLine, m_pstRobotPose->nYmm};
        m_stSzzInfo.stDestPos = {nLine, nEnd};
    } else if (IsLaneAlongX()) {
        const int nEnd = nStart == eZZ_DIRECTION_PLUS_X    ? stRect.nRightXmm
                         : nStart == eZZ_DIRECTION_MINUS_X ? stRect.nLeftXmm
                                                           : 0;
        m_stSzzInfo.stStartPos = {m_pstRobotPose->nXmm, nLine};
        m_stSzzInfo.stDestPos = {nEnd, nLine};
    } else {
        m_stSzzInfo.stStartPos = {0, 0};
        m_stSzzInfo.stDestPos = {0, 0};
    }
    NAVI_Print("[CBehaviorSectorZigzag::UpdateStartDestPos] StartPos(%d,%d) -> DestPos(%d,%d) **\n",
               m_stSzzInfo.stStartPos.nXmm, m_stSzzInfo.stStartPos.nYmm, m_stSzzInfo.stDestPos.nXmm,
               m_stSzzInfo.stDestPos.nYmm);
    NAVI_Print("[CBehaviorSectorZigzag::UpdateStartDestPos] RobotPos(%d,%d)\n", m_pstRobotPose->nXmm,
               m_pstRobotPose->nYmm);
}

int CBehaviorSectorZigzag::MonitorLF() {
    // The first lane of a command is always driven.
    if (!CheckLFMotionDone())
        return eBEHAVIOR_STATUS_RUNNING;
    // ManageSZZ has already advanced the line, so these checks judge the lane about to be driven,
    // not the one just finished.
    if (!CheckReferenceLine())
        return eBEHAVIOR_STATUS_COMPLETE;
    if (CheckReferenceCleaned())
        return eBEHAVIOR_STATUS_COMPLETE;
    if (CheckLFStartImpossible()) {
        NAVI_Print(
            "[CBehaviorSectorZigzag::CheckEnded] Not started because of too long distance to following "
            "line (%d)\n",
            GetDistance());
        // The spot the robot could not leave towards the lane is given up for later planning.
        if (GetGridMap() != nullptr)
            GetGridMap()->SetCellValue(XYInt32_t{m_pstRobotPose->nXmm, m_pstRobotPose->nYmm},
                                       eNAVI_CELL_FILLED_OBSTACLE);
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    return eBEHAVIOR_STATUS_RUNNING;
}

int CBehaviorSectorZigzag::StartLF() {
    // After a heading exception the motion must not approach the line again on its own.
    const int nApproach = m_nMotionState == eMOTION_STATE_EXCEPTION_HEADING ? 0 : 1;
    const SzzInfo_t& stInfo = m_stSzzInfo;
    m_poMotionMessage->FollowLine(stInfo.stStartPos.nXmm, stInfo.stStartPos.nYmm, stInfo.stDestPos.nXmm,
                                  stInfo.stDestPos.nYmm, stInfo.nMarginR, stInfo.nMarginL, m_nLaneVelocity,
                                  stInfo.nWFMode, kLaneSpareWord, 0, m_nHeadingThreshold, false, nApproach,
                                  true);
    // Marks the motion as running before any report on it arrives; otherwise the next sensor frame
    // would still see the old finished state and skip to another lane.
    ChangeMotionMode(eMOTION_LINE_FOLLOWING);
    DrawSZZLine(stInfo.stStartPos, stInfo.stDestPos);
    NAVI_Print("[CBehaviorSectorZigzag::StartLF]\n");
    return eBEHAVIOR_STATUS_RUNNING;
}

void CBehaviorSectorZigzag::ChangeMotionMode(int mode) {
    m_nMotionMode = mode;
    m_nMotionState = eMOTION_STATE_RUNNING;
}

// Tests the distance limit first, then the rectangle, then the emergency case. A deviation between
// 170 and 400 mm ends the run only if a bump, cliff or doorsill motion directly followed line
// following; beyond 400 mm it always does.
bool CBehaviorSectorZigzag::CheckEnded() {
    const int nDistance = GetDistance();
    if (nDistance > kLostLaneMM) {
        NAVI_Print(
            "[CBehaviorSectorZigzag::CheckEnded] Ended because of too long distance to following line "
            "(%d),X,Y(%d,%d), !!!\n",
            nDistance, m_pstRobotPose->nXmm, m_pstRobotPose->nYmm);
        return true;
    }
    if (!CheckPointInRect(&m_stSzzInfo.stRect, m_pstRobotPose, kRectMarginMM)) {
        NAVI_Print("[CBehaviorSectorZigzag::CheckEnded] RobotPos Not In Rectangular,Ended !!!\n");
        return true;
    }
    const bool bEmergency =
        m_nMotionID == eMOTION_BUMPING || m_nMotionID == eMOTION_CLIFF || m_nMotionID == eMOTION_DOORSILL;
    if (m_nPrevMotionID == eMOTION_LINE_FOLLOWING && bEmergency && nDistance > m_nFarMargin) {
        NAVI_Print(
            "[CBehaviorSectorZigzag::CheckEnded] Bumping,Cliff,Doorsill motion(%d), Deviation Of Margin, "
            "Ended !!!\n",
            m_nMotionID);
        return true;
    }
    return false;
}

// The line motion would refuse the lane itself: it starts only within 1.5 margins of its line.
bool CBehaviorSectorZigzag::CheckLFStartImpossible() {
    const int nDistance = GetDistance();
    // Both limits must be exceeded, so the larger decides: 150 and 255 mm with the default
    // margins. A robot on its old lane is 200 mm away and may start, while one pushed 60 mm back
    // from it is at 260 and may not.
    return nDistance > 3 * m_nNearMargin / 2 && nDistance > 3 * m_nFarMargin / 2;
}

bool CBehaviorSectorZigzag::CheckLFMotionDone() {
    // The comparison is "at least", so states ranked above COMPLETE also finish the lane and lead
    // on to the next one.
    return m_nMotionMode == eMOTION_LINE_FOLLOWING && m_nMotionState >= eMOTION_STATE_COMPLETE;
}

// Looks only at the edge the lanes advance towards, and a line exactly on it still counts as
// inside. Advancing in plus x with the right edge at 1000, a lane at 1000 is driven and one at
// 1200 ends the run.
bool CBehaviorSectorZigzag::CheckReferenceLine() {
    const Rectangular_t& stRect = m_stSzzInfo.stRect;
    const int nLine = m_stSzzInfo.nReferenceLine;
    bool bInside = true;
    switch (m_stSzzInfo.nMainDir) {
        case eZZ_DIRECTION_PLUS_X:
            bInside = nLine <= stRect.nRightXmm;
            break;
        case eZZ_DIRECTION_MINUS_X:
            bInside = stRect.nLeftXmm <= nLine;
            break;
        case eZZ_DIRECTION_PLUS_Y:
            bInside = nLine <= stRect.nTopYmm;
            break;
        case eZZ_DIRECTION_MINUS_Y:
            bInside = stRect.nBottomYmm <= nLine;
            break;
        default:
            break;
    }
    NAVI_Print("[CBehaviorSectorZigzag::CheckReferenceLine] bRetal (%s)\n",
               bInside ? "Yes RefLine" : "No RefLine");
    return bInside;
}

// Measures across the lane only, so progress along it does not count. The result has no sign, and
// an unknown main direction gives 0, which passes every distance limit.
int CBehaviorSectorZigzag::GetDistanceToReferenceLine(SzzInfo_t* info, const XYThetaInt32_t* pose) {
    switch (info->nMainDir) {
        case eZZ_DIRECTION_PLUS_X:
        case eZZ_DIRECTION_MINUS_X:
            return abs(info->nReferenceLine - pose->nXmm);
        case eZZ_DIRECTION_PLUS_Y:
        case eZZ_DIRECTION_MINUS_Y:
            return abs(info->nReferenceLine - pose->nYmm);
        default:
            return 0;
    }
}

bool CBehaviorSectorZigzag::CheckPointInRect(const Rectangular_t* rect, const XYThetaInt32_t* point,
                                             int margin) {
    // The lower bounds are inclusive and the upper ones exclusive. For edges 0 and 1000 with a
    // margin of 50, -50 and 1049 are inside and 1050 is outside.
    return rect->nLeftXmm - margin <= point->nXmm && point->nXmm < rect->nRightXmm + margin &&
           rect->nBottomYmm - margin <= point->nYmm && point->nYmm < rect->nTopYmm + margin;
}

int CBehaviorSectorZigzag::GetDirectionSign(int direction) {
    if (direction == eZZ_DIRECTION_PLUS_X || direction == eZZ_DIRECTION_PLUS_Y)
        return 1;
    if (direction == eZZ_DIRECTION_MINUS_X || direction == eZZ_DIRECTION_MINUS_Y)
        return -1;
    // Zero stands for no known direction; UpdateWFMode relies on it to leave the avoidance side
    // unchanged.
    return 0;
}

int CBehaviorSectorZigzag::GetSignForMainDirection() const {
    return GetDirectionSign(m_stSzzInfo.nMainDir);
}

int CBehaviorSectorZigzag::GetSignForStartDirection() const {
    return GetDirectionSign(m_stSzzInfo.nStartDir);
}

// Main direction 1 or 2: the lanes advance in x and run along y.
bool CBehaviorSectorZigzag::IsLaneAlongY() const {
    return m_stSzzInfo.nMainDir == eZZ_DIRECTION_PLUS_X || m_stSzzInfo.nMainDir == eZZ_DIRECTION_MINUS_X;
}

// Not simply the opposite of IsLaneAlongY: both are false for an unknown main direction, which is
// how ManageSZZ recognises a request without lanes.
bool CBehaviorSectorZigzag::IsLaneAlongX() const {
    return m_stSzzInfo.nMainDir == eZZ_DIRECTION_PLUS_Y || m_stSzzInfo.nMainDir == eZZ_DIRECTION_MINUS_Y;
}
