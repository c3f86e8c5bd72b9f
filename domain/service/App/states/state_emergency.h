#pragma once
// The application state "EMERGENCY": the robot held still after a fault until the user clears
// it (wheels back on the floor, dust bin back, the charger, a key) and says what comes next:
// JOY (the run can be resumed), STANDBY (the run is abandoned), RECOVERY or CHARGING.
#include "App/states/tstate_app.h"

class CStateEmergency : public TStateApp<CStateEmergency, eAPPSTATE_EMERGENCY> {
public:
    static constexpr const char* CLASS_NAME = "CStateEmergency";

    int HandleTimer(int timer) override;
    int HandleCommandHoming() override;
    int HandleEmergencyWheelDrop(EventRobotState_t* payload) override;

protected:
    void OnEnter(int reason) override;
    void StartNoInputTimer() override;
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandBegin();
    int HandleCommandResume();
    int HandleCommandPause();
    int HandleCommandBeginOrResume();
    int HandleCommandJoyPress();
    VoiceOutcome_t ActOnVoice(int command, EventRobotState_t* payload) override;
    int HandleEmergencyDustBin(EventRobotState_t* payload) override;
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    // 1 when no fault is recorded; else the phone is told the state again and 0.
    int CheckEmergencyFlagIsClear();
    // Nothing to resume, or a run that cannot go on after the fault.
    bool RunCannotGoOn() const;
    // The run is dropped: ready, nothing to resume, the homing point in "/Navi" reset.
    void AbandonRun();
    void PauseRun();
    void StoreNextStepOnFloor(const char* abandonLine, const char* pauseLine, int joyReason);
};
