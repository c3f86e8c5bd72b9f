#include "App/states/state_standby.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateStandby, eAPPSTATE_STANDBY);

bool CStateStandby::FilterEvent(int event, EventRobotState_t*) {
    // Any command is input: the no-input power-off starts counting again.
    if (event >= eROBOEVENT_COMMAND_BEGIN && event <= eROBOEVENT_COMMAND_HIDDEN)
        GeneralProcessSetNoInputTimer(0);
    return false;
}

int CStateStandby::Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) {
    if (event == eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME)
        return HandleCommandBeginOrPauseOrResume(payload);
    return AStateApp::Dispatch(event, payload, message);
}

int CStateStandby::HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload) {
    if (GeneralProcessCheckTouchPowerOff(payload) != 0) {
        printf("\n*** Now Power Off State !!! ***\n");
        return 0;
    }
    if (GeneralProcessCheckKeyLock(payload, true) != 0)
        printf("\n*** Key Locked !!! ***\n");
    return 0;
}

int CStateStandby::HandleTimer(int timer) {
    if (m_nShutDownState > 0 && timer != eROBOTIMER_SHUTDOWN)
        return 0;
    return DispatchTimer(timer);
}
