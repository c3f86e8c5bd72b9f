#pragma once
// The application state "DOCKING": the final approach to the charger on its infrared signal.
// The docking behaviour runs before the state is entered; the charger contact ends it in
// CHARGING, a lost signal sends the robot back to HOMING to search again.
#include "App/states/state_homeward.h"
#include "App/states/tstate_app.h"

class CStateDocking : public TStateApp<CStateDocking, eAPPSTATE_DOCKING, AStateHomeward> {
public:
    static constexpr const char* CLASS_NAME = "CStateDocking";

    int HandleTimer(int timer) override { return DispatchHomewardTimer(timer); }

protected:
    const HomewardReasons_t& Reasons() const override;
    void OnEnter(int reason) override;
    int NoInputPaused() const override { return 1; }
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleResponseNeedSearch();
};
