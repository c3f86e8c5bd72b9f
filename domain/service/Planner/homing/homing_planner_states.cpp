/*
 * Holds what the homing states have in common: one map operator and one set of planner data,
 * created with the first state and freed with the last. CheckResponse copies a behavior response
 * and its map into that data, and the helpers for home poses, responses and the robot's position
 * read it from there. They therefore need a living state and judge the last data taken, not the
 * message at hand.
 */
#include "Planner/homing/homing_planner_states.h"

#include "library/navi_map_cells.h"
#include "library/navi_print.h"
#include "Planner/homing/map_operator_for_homing.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "osal/debug.h"

CMapOperatorForHoming* AStateHoming::m_poMapOperatorForHoming = nullptr;
HomingPlannerData_t* AStateHoming::m_pstManagedMessage = nullptr;
int AStateHoming::m_nLiveHomingStates = 0;

HomingPlannerData_t::HomingPlannerData_t()
    : stNavigation(), poGridMap(new CGridMap(CGridMap::eGRIDMAP_CELL_1BYTE)) {}

// Defined here because the header only forward-declares CGridMap, and the unique_ptr needs the
// full type to delete it.
HomingPlannerData_t::~HomingPlannerData_t() = default;

AStateHoming::AStateHoming() : m_nTermination(0) {
    // The old count is tested, so only the step from 0 to 1 allocates; a second state finds 1 and
    // shares what is there.
    if (m_nLiveHomingStates++ != 0)
        return;
    m_poMapOperatorForHoming = new CMapOperatorForHoming();
    m_pstManagedMessage = new HomingPlannerData_t();
}

AStateHoming::~AStateHoming() {
    if (--m_nLiveHomingStates != 0)
        return;
    delete m_poMapOperatorForHoming;
    delete m_pstManagedMessage;
    m_poMapOperatorForHoming = nullptr;
    m_pstManagedMessage = nullptr;
}

// The flag goes on the next state, not this one, because the planner's loop reads it from the
// state that Run returned.
AStateHoming* AStateHoming::TransitState(AStateHoming* next, int nContinue) {
    next->SetContinue(nContinue);
    NAVI_Print("\n< AStateHoming::TransitState, \"%s\" -> \"%s\", Event = \"%s\", nContinue = %d >\n",
               GetNameState(), next->GetNameState(), next->GetNameEvent(), nContinue);
    return next;
}

void AStateHoming::CheckResponse(AServiceMessage* message) {
    if (message == nullptr || message->GetMessageType() != eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR)
        return;
    if (PLANNER_CopyNavigationData(message, &Navigation(), PlanningMap()) == 0)
        return;
    NAVI_Print("*** AStateHoming::CheckResponse nMsgType = %d, nCondition = %d***\n", Navigation().nMessageId,
               Navigation().nCondition);
    PrintHomingPoses();
}

// Lower indices win, and an unset pose is told by its x alone. With pose 0 on a wall and pose 1
// free, the result is 1.
int AStateHoming::GetIndexHome() {
    const XYThetaInt32_t* pstPoses = Navigation().astHomingPose;
    for (int i = 0; i < NAVIGATION_NUM_HOMING_POSES; ++i) {
        if (pstPoses[i].nXmm == GEOMETRY_NO_VALUE)
            continue;
        const int nCell = PlanningMap()->GetCellValue(XYInt32_t{pstPoses[i].nXmm, pstPoses[i].nYmm});
        // A pose on an obstacle is never driven to: the next known pose serves instead.
        if (NAVI_IsPlannerObstacle(nCell, NAVI_CELL_THRESHOLD_OBSTACLE)) {
            NAVI_Print("\n*** HomingPose[%d](%d, %d) is obstacled[0x%x]***\n", i, pstPoses[i].nXmm,
                       pstPoses[i].nYmm, NAVI_CellByte(nCell));
            continue;
        }
        return i;
    }
    return HOME_INDEX_NONE;
}

// The default also applies when poses are set but each lies on an obstacle, and it then overwrites
// pose 3. It is stored before returning, so that the caller finds usable coordinates at the
// returned index.
int AStateHoming::GetIndexHomeOrDefaultStart() {
    const int nIndex = GetIndexHome();
    if (nIndex != HOME_INDEX_NONE)
        return nIndex;
    XYThetaInt32_t& stStart = Navigation().astHomingPose[HOME_INDEX_START_POINT];
    stStart = XYThetaInt32_t{DEFAULT_START_X_MM, DEFAULT_START_Y_MM, 0};
    SendStartPoint(stStart);
    return HOME_INDEX_START_POINT;
}

void AStateHoming::SendStartPoint(XYThetaInt32_t pose) {
    m_poNavigationServiceMessage->SetHomingPointAbsolute(HOME_INDEX_START_POINT, &pose);
}

// The message id is compared too, as the data can also come from a command. A message that
// CheckResponse ignores leaves the earlier response in place, so this can still hold for it.
bool AStateHoming::IsResponseOf(int behavior) const {
    const PlannerNavigationData_t& stNavigation = m_pstManagedMessage->stNavigation;
    return stNavigation.nMessageId == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR &&
           stNavigation.nBehavior == behavior;
}

void AStateHoming::LogPose(const char* tag, XYThetaInt32_t pose, const char* text) {
    // Passed as an argument to "%s", so a percent sign in the text is not read as a format.
    m_poBlackBoxServiceMessage->LogPose(tag, pose, "%s", text);
}

void AStateHoming::PrintHomingPoses() const {
    const XYThetaInt32_t* pstPoses = m_pstManagedMessage->stNavigation.astHomingPose;
    for (int i = 0; i < NAVIGATION_NUM_HOMING_POSES; ++i)
        NAVI_Print("*** HomingPose[%d] = (%d, %d, %d) ***\n", i, pstPoses[i].nXmm, pstPoses[i].nYmm,
                   pstPoses[i].nTheta);
}

XYInt32_t AStateHoming::RobotPosition() const {
    const XYThetaInt32_t& stPose = m_pstManagedMessage->stNavigation.stRobotPose;
    return XYInt32_t{stPose.nXmm, stPose.nYmm};
}
