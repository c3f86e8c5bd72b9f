#pragma once
// The application state "INITIALIZING": the event service resets and restarts the services for
// a new run. Errors meanwhile are only recorded; at completion the state checks them, tells
// "/Navi" where the charger and the origin are and starts the run.
#include "App/states/tstate_app.h"

class CStateInitializing : public TStateApp<CStateInitializing, eAPPSTATE_INITIALIZING> {
public:
    static constexpr const char* CLASS_NAME = "CStateInitializing";

    int HandleTimer(int timer) override;
    int HandleEmergencyWheelDrop(EventRobotState_t* payload) override;
    int HandleEmergencyWheelStuckLeft(EventRobotState_t* payload) override;
    int HandleEmergencyWheelStuckRight(EventRobotState_t* payload) override;
    int HandleEmergencyAgitator(EventRobotState_t* payload) override;
    int HandleEmergencySuction(EventRobotState_t* payload) override;
    const char* GetStateNameForResponseToSmartControl() override {
        return GetInitStateNameForResponseToSmartControl();
    }

protected:
    void OnEnter(int reason) override;
    int NoInputPaused() const override { return 1; }
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleResponseInitializeComplete(EventRobotState_t* payload);
    int HandleEmergencyRobotStuck();
    // Charger and origin for "/Navi"; the working kind of the run.
    int SetHomingPoints(int phase);
    void FailWith(eSoundList_t sound);

    int m_nWheelDropFailed = 0;
};
