#pragma once
// The application state "JOY": the robot paused, or driven by hand. So far the start key and
// the resume and pause commands: resume the interrupted work, or start afresh; the rest is
// what every state shares.
#include "App/states/tstate_app.h"

class CStateJoy : public TStateApp<CStateJoy, eAPPSTATE_JOY> {
public:
    static constexpr const char* CLASS_NAME = "CStateJoy";

    const char* GetStateNameForResponseToSmartControl() override;

protected:
    void OnEnter(int reason) override;
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandBegin(EventRobotState_t* payload);
    int HandleCommandResume();
    int HandleCommandBeginOrResume();
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
    int HandleCommandPause(eSoundList_t sound);
    // A refusal for the battery: true when the robot went homing or stopped.
    bool RefuseLowBattery(const char* what);
    bool LeaveOnError();

    // 1 paused, 2 driving by joystick.
    int m_nSubMode = 1;
};
