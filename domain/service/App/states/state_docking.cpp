/*
 * Sends a robot that has lost the charger's signal back to searching, and ignores completions that
 * must not end the approach. Remaining events go to the dispatch shared with the homeward base
 * class, which gets this state's own values through Reasons().
 */
#include "App/states/state_docking.h"

#include "App/states/state_table.h"
#include "catalog/navigation_service_message.h"

REGISTER_STATE(CStateDocking, eAPPSTATE_DOCKING);

namespace {

constexpr int kHomingNeedSearch = 4;
// The homing command's kind for a new search of the charger.
constexpr int kHomingCommand = 3;
constexpr int kKindSearchAgain = 3;

constexpr HomewardReasons_t kReasons = {"Docking", 13, 14, 12, 7, 15, 5, true};

}  // namespace

const HomewardReasons_t& CStateDocking::Reasons() const {
    return kReasons;
}

void CStateDocking::OnEnter(int) {
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(1);
}

int CStateDocking::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_RESPONSE_NEED_SEARCH:
            return HandleResponseNeedSearch();
        case eROBOEVENT_COMMAND_BEGIN:
        case eROBOEVENT_RESPONSE_HOMING_COMPLETE:
        case eROBOEVENT_RESPONSE_DOCKING_COMPLETE:
            // Only the charger contact ends the approach; the robot starts nothing from here.
            return 0;
        default:
            return DispatchHomeward(event, payload, message);
    }
}

int CStateDocking::HandleResponseNeedSearch() {
    // The homing modes are stored and the old topmost homing point is reset before the search is
    // requested. EnterState comes last, so HOMING starts with data and request already in place.
    CRobotDataManager* d = m_poRobotDataManager;
    d->SetRobotState(4);
    d->SetModeCleaning(eMODE_PLANNING_HOMING);
    d->SetModePlanning(eMODE_PLANNING_HOMING);
    GeneralProcessControlAgitatorSuction(2, eSPEED_BY_TURBO_SETTING);
    m_poNavigationServiceMessage->ResetHomingPointTopmost();
    m_poNavigationServiceMessage->RequestCommandTransfer(kHomingCommand, kKindSearchAgain);
    EnterState(eAPPSTATE_HOMING, kHomingNeedSearch);
    return 0;
}
