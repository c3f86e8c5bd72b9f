#pragma once
// The application state "JOY": the robot paused, or driven by hand with the joystick of the
// remote control or the phone. From here the user resumes or restarts the interrupted work,
// sends the robot home, starts a come-here, patrol, macro or clean-here run, or sets the clock.
// A robot lifted while paused keeps what it needs to find its place again (RECOVERY) or drops
// the run. While it is driven, the starts wait for the joystick's release.
#include "App/states/tstate_app.h"

class CStateJoy : public TStateApp<CStateJoy, eAPPSTATE_JOY> {
public:
    static constexpr const char* CLASS_NAME = "CStateJoy";

    const char* GetStateNameForResponseToSmartControl() override;
    int HandleTimer(int timer) override;
    int HandleCommandHoming() override;
    int HandleCommandHidden(EventRobotState_t* payload) override;
    int HandleEmergencyWheelDrop(EventRobotState_t* payload) override;
    int HandleCleaningTimeRequest() override;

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
    int ProcessHoming(eSoundList_t sound);
    int HandleCommandJoyPress(EventRobotState_t* payload);
    int HandleCommandJoyRelease();
    int HandleCommandComeHere(EventRobotState_t* payload) override;
    int HandleCommandCleanHere() override;
    int HandleCommandPatrol() override;
    int HandleCommandMacro() override;
    int HandleCommandSetBirth(EventRobotState_t* payload) override;
    int HandleCommandSetDate(EventRobotState_t* payload) override;
    VoiceOutcome_t ActOnVoice(int command, EventRobotState_t* payload) override;
    int HandleCommandSmartVoice(EventRobotState_t* payload);
    int HandleResponseAutoDocking(EventRobotState_t* payload);
    int HandleEmergencyDustBin(EventRobotState_t* payload) override;
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    int HandleTimerResumeFromWait();
    // Speaks the digits of a hidden key's answer.
    static void SpeakDigits(const char* text);
    // A refusal for the battery: true when the robot went homing (or to RECOVERY) or stopped.
    bool RefuseLowBattery(const char* what);
    bool LeaveOnError();
    // A run that starts with the back-moving manoeuvre where the robot stands.
    void StartFromHere(unsigned char robotState, signed char planning);
    bool IsDriving() const { return m_nSubMode == DRIVING; }
    static bool IsMoveless(int level) { return level == 1 || level == 2; }

    static constexpr int PAUSED = 1;
    static constexpr int DRIVING = 2;
    int m_nSubMode = PAUSED;
};
