#pragma once
// The application state "HOMING": the robot's way back to the charger, or, when the charger
// cannot be found, to where its run began. The homing run is requested before the state is
// entered; the planner's outcome hands over to DOCKING or ends in STANDBY.
#include "App/states/state_homeward.h"
#include "App/states/tstate_app.h"

class CStateHoming : public TStateApp<CStateHoming, eAPPSTATE_HOMING, AStateHomeward> {
public:
    static constexpr const char* CLASS_NAME = "CStateHoming";

    int HandleTimer(int timer) override { return DispatchHomewardTimer(timer); }

protected:
    const HomewardReasons_t& Reasons() const override;
    void OnEnter(int reason) override;
    int NoInputPaused() const override { return 1; }
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleResponseHomingComplete(EventRobotState_t* payload);
};
