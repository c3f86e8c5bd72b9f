#pragma once
// The application state "STANDBY": the robot rests off the charger. So far it handles what
// every state shares, the no-input power-off and the power-off gesture of the start key.
#include "App/states/tstate_app.h"

class CStateStandby : public TStateApp<CStateStandby, eAPPSTATE_STANDBY> {
public:
    static constexpr const char* CLASS_NAME = "CStateStandby";

    int HandleTimer(int timer) override;

protected:
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
};
