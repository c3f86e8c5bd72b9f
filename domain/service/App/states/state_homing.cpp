/*
 * Brings the robot home and acts on the planner's answer. A found charger leads to DOCKING; the
 * other outcomes end the run, reset the robot data and rest in STANDBY. The entry reason kept in
 * m_nEvent decides which prompt closes the trip, and all other events go to the shared homeward
 * handling.
 */
#include "App/states/state_homing.h"

#include "App/sound_list_manager.h"
#include "App/states/state_table.h"

REGISTER_STATE(CStateHoming, eAPPSTATE_HOMING);

namespace {

// The homing followed a completed cleaning: its end adds the end-of-cleaning prompt.
constexpr int kAfterCompletedCleaning = 3;
constexpr int kDockingFromHoming = 0;
constexpr int kStandbyHomingComplete = 6;
// The planner's outcome in the response's sub-code; any other value: the charger was found.
constexpr int kOutcomeNoCharger = 2;
constexpr int kOutcomeStartPoint = 3;

// The values are positional and follow HomewardReasons_t: pause 10, wait 11, press 9. CStateJoy
// compares against the same numbers, so a change here needs one there.
constexpr HomewardReasons_t kReasons = {"Homing", 10, 11, 9, 6, 17, 4, false};

}  // namespace

const HomewardReasons_t& CStateHoming::Reasons() const {
    return kReasons;
}

void CStateHoming::OnEnter(int) {
    CancelWaitAMoment();
    CheckVoiceRecognitionEnable(1);
    // Cleaning time is not counted while homing.
    RequestTimer(eROBOTIMER_COUNT_CLEANINGTIME, 1, 0x7FFFFFFF, eROBOTIMER_PAUSE);
}

int CStateHoming::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    switch (event) {
        case eROBOEVENT_RESPONSE_HOMING_COMPLETE:
            return HandleResponseHomingComplete(payload);
        case eROBOEVENT_RESPONSE_DOCKING_COMPLETE:
            return 0;
        default:
            return DispatchHomeward(event, payload, message);
    }
}

int CStateHoming::HandleResponseHomingComplete(EventRobotState_t* payload) {
    CRobotDataManager* d = m_poRobotDataManager;
    const int nOutcome = payload->m_nSubCode;
    const bool bAfterCleaning = m_nEvent == kAfterCompletedCleaning;
    // Outcomes 0 and 1 both count as a found charger, since only 2 and 3 are singled out.
    if (nOutcome != kOutcomeNoCharger && nOutcome != kOutcomeStartPoint) {
        if (bAfterCleaning)
            Play(SND_CLEANING_END);
        GeneralProcessDocking(d->GetCurrentTurboMode() > 0);
        EnterState(eAPPSTATE_DOCKING, kDockingFromHoming);
        return 0;
    }
    d->SetRobotState(2);
    d->SetModeCleaning(0);
    // The planning mode goes back from homing to the user's selection, so that the next start
    // cleans.
    d->SetModePlanning(d->GetModeSelection());
    Show();
    GeneralProcessStop(1, eSPEED_BY_TURBO_SETTING);
    GeneralProcessResetAutoRecleaning();
    CSoundListManager* poSounds = CSoundListManager::GetInstance();
    // The order of the condition matters: the end-of-cleaning sound is tried only for entry reason
    // 3, and a negative result falls back to the homing prompt. With reason 2 the homing prompt
    // plays directly.
    if (!bAfterCleaning || poSounds->PlaySound(SND_CLEANING_END, eSOUND_PLAY_MAIN, 0) < 0)
        Play(SND_HOMING_END_RETURN_START);
    BlackboxLoggingEnd(nOutcome == kOutcomeStartPoint ? "Tomb Arrived" : "Not Docking",
                       GetCurrentDiaryReleaseParam());
    EnterState(eAPPSTATE_STANDBY, kStandbyHomingComplete);
    return 0;
}
