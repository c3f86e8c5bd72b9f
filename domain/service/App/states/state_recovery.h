#pragma once
// The application state "RECOVERY": the robot was lifted and set down during a run and waits
// while the navigation and SLAM services find its position again (the state that enters it has
// asked for that). Success resumes the cleaning, homing or docking, or sends a weak robot home
// or to rest; failure gives the run up to STANDBY. Keys pause into JOY; faults lead to EMERGENCY.
#include "App/states/tstate_app.h"

class CStateRecovery : public TStateApp<CStateRecovery, eAPPSTATE_RECOVERY> {
public:
    static constexpr const char* CLASS_NAME = "CStateRecovery";

    const char* GetStateNameForResponseToSmartControl() override;
    int HandleTimer(int timer) override;
    int HandleCommandHoming() override;

protected:
    void OnEnter(int reason) override;
    int NoInputPaused() const override { return 1; }
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandPause();
    int HandleCommandJoyPress();
    int HandleResponseRecoverySuccess();
    int HandleResponseRecoveryFailure();
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    int HandleTimerWheelDrop();
};
