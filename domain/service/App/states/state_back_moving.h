#pragma once
// The application state "BACKMOVING": the short manoeuvre every run begins with (off the
// charger and round, or a full turn on the spot). When it is done the services are reset for
// the run (INITIALIZING), or a re-cleaning goes straight to WORKING.
#include "App/states/tstate_app.h"

class CStateBackMoving : public TStateApp<CStateBackMoving, eAPPSTATE_BACKMOVING> {
public:
    static constexpr const char* CLASS_NAME = "CStateBackMoving";

    int HandleTimer(int timer) override;
    const char* GetStateNameForResponseToSmartControl() override {
        return GetInitStateNameForResponseToSmartControl();
    }

protected:
    void OnEnter(int reason) override;
    int NoInputPaused() const override { return 1; }
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandPause();
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
    int HandleCommandJoyRelease();
    int HandleResponseBackmoveComplete(EventRobotState_t* payload);
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    // Back on the charger's contacts: the robot charges again.
    void ReturnToCharging();
};
