#pragma once
// The application state "STANDBY": the robot rests off the charger. From here the user starts
// cleaning, homing, come-here and macro runs; it ends every run that does not end on the dock,
// resumes the work a reset of the main board interrupted, and runs the birth setting and the
// factory test mode.
#include "App/states/tstate_app.h"

class CStateStandby : public TStateApp<CStateStandby, eAPPSTATE_STANDBY> {
public:
    static constexpr const char* CLASS_NAME = "CStateStandby";
    // The birth-setting mark while the setting waits for its confirmation.
    static constexpr short BIRTH_WAITING = 2;
    // m_eTestModeFlag of the factory test mode.
    static constexpr int FACTORY_TEST_MODE = 1;
    // The start manoeuvre away from the charger: a full turn on the spot.
    static constexpr int START_MANOEUVRE_TURN = 2;

    // At the application's start: asks for the sensor state and the watchdog's backup data.
    CStateStandby();

    int HandleTimer(int timer) override;
    int HandleCommandHoming() override;
    int HandleCommandHidden(EventRobotState_t* payload) override;
    int HandleEmergencyWheelDrop(EventRobotState_t* payload) override;
    // Errors of the wheels and the brushes are ignored while the robot stands.
    int HandleEmergencyWheelStuckLeft(EventRobotState_t*) override { return 0; }
    int HandleEmergencyWheelStuckRight(EventRobotState_t*) override { return 0; }
    int HandleEmergencyAgitator(EventRobotState_t*) override { return 0; }
    int HandleEmergencySuction(EventRobotState_t*) override { return 0; }

protected:
    void OnEnter(int reason) override;
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleCommandBegin(EventRobotState_t* payload);
    int HandleCommandCleanHere() override;
    int StartRun(EventRobotState_t* payload, bool cleanHere);
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
    int HandleCommandPause(eSoundList_t sound);
    int HandleCommandJoyPress(EventRobotState_t* payload);
    int HandleCommandComeHere(EventRobotState_t* payload) override;
    int HandleCommandPatrol() override;
    int HandleCommandMacro() override;
    int HandleCommandSetBirth(EventRobotState_t* payload) override;
    int HandleCommandSetDate(EventRobotState_t* payload) override;
    VoiceOutcome_t ActOnVoice(int command, EventRobotState_t* payload) override;
    int HandleCommandSmartVoice(EventRobotState_t* payload);
    int HandleResponseWorkingComplete();
    int HandleResponseRecoveryFailure();
    int HandleResponseCurrentState(EventRobotState_t* payload);
    int HandleResponseAutoDocking(EventRobotState_t* payload);
    int HandleEmergencyDustBin(EventRobotState_t* payload) override;
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    int HandleSetBackupData(AServiceMessage* message);
    void HandleForExceptionState();
    void HandleForTestMode(int event);
    // The factory test mode drives the brushes (and wheels) by keys; the power-off gesture and
    // lifting the robot still stop them. True: the event is dealt with.
    bool FilterForTestMode(int event, EventRobotState_t* payload);
    void ConfirmBirthSetting();
    // An error stops the robot and leads to EMERGENCY; true when it did.
    bool LeaveOnError();
    // A start refused by the battery: true when it was (the robot may have gone homing).
    bool RefuseLowBattery(const char* what);

    short m_nBirthMark = 0;
    short m_nPendingResume = 0;
    short m_nTestAgitatorSpeed = 0;
    short m_nTestSuctionSpeed = 0;
};

// The last date the robot has seen, kept in a file so that a clock that lost its time is set
// forward again at start; true when the clock was set.
bool STANDBY_CheckBackupLastDate(const char* path);
