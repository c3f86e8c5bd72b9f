#pragma once
// The application state "WORKING": a job runs (zigzag, sector-based, spot or macro cleaning,
// come-here, patrol, a smart-voice move). It waits for the planner's outcome and decides how
// the job ends: homing, rest, a repeated run or an error; and it reacts to the battery, the
// charger, pause, joystick, wait-a-moment and voice commands.
#include "App/states/tstate_app.h"

class CStateWorking : public TStateApp<CStateWorking, eAPPSTATE_WORKING> {
public:
    static constexpr const char* CLASS_NAME = "CStateWorking";

    int HandleTimer(int timer) override;
    int HandleCommandHoming() override;
    int HandleCommandHidden(EventRobotState_t* payload) override;

protected:
    void OnEnter(int reason) override;
    int NoInputPaused() const override { return 1; }
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandPause();
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
    int HandleCommandJoyPress(EventRobotState_t* payload);
    VoiceOutcome_t ActOnVoice(int command, EventRobotState_t* payload) override;
    int HandleCommandWaitAMoment();
    int HandleResponseWorkingComplete();
    int HandleResponseWorkingException();
    int HandleResponseWorkingStatus(EventRobotState_t* payload);
    int HandleResponseComeHereComplete();
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    int HandleTimerWheelDrop();
    // The job ends where the robot stands: ready, nothing running.
    void StopHere();
    // A repetition is due: the completion goes to STANDBY, which starts the next round.
    int HandOverForRepeat(const char* text);
    bool RepeatIsDue() const;
};
