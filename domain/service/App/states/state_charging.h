#pragma once
// The application state "CHARGING": the robot on the charger contacts. Runs leave the dock from
// here; the state bridges a short loss of contact, repeats the power-switch warning, darkens
// the display once the battery is full or resumes a run a low battery interrupted, and returns
// to STANDBY when the contact is lost for good.
#include "App/states/tstate_app.h"

class CStateCharging : public TStateApp<CStateCharging, eAPPSTATE_CHARGING> {
public:
    static constexpr const char* CLASS_NAME = "CStateCharging";

    int HandleTimer(int timer) override;
    int HandleCommandReservation(EventRobotState_t* payload) override;
    int HandleCommandDiagnosis(EventRobotState_t* payload) override;
    int HandleCommandHidden(EventRobotState_t* payload) override;
    int HandleSmartUpdateRequest() override;
    int HandleSmartReservationComplete(EventSmartReservation_t* reservation) override;

protected:
    void OnEnter(int reason) override;
    void StartNoInputTimer() override;
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    int HandleSetBackupData(AServiceMessage* message);
    int HandleCommandBegin(EventRobotState_t* payload);
    int HandleCommandPause();
    int HandleCommandComeHere(EventRobotState_t* payload) override;
    int HandleCommandPatrol() override;
    int HandleCommandJoyPress(EventRobotState_t* payload);
    int HandleCommandSetDate(EventRobotState_t* payload) override;
    VoiceOutcome_t ActOnVoice(int command, EventRobotState_t* payload) override;
    int HandleCommandSmartVoice(EventRobotState_t* payload);
    int HandleSmartCommandShutDown();
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    void HandleTimerDisplayOffFullCharge1Min();
    void HandleTimerContactOff();

    int CheckBatteryFullState();
    int ChargingProcessCheckError();
    int CheckContactOffBeforeWorking(int showDisplay);
    // The first steps of every departure: a contact already lost hands the command to STANDBY
    // (result 1, with `ack` the command is acknowledged); an error keeps the robot on the dock
    // (result 0). -1 when the departure may go on.
    int LeaveDockGate(bool ack);
    // A battery too low to leave: the refusal's line and prompt; true when refused.
    bool RefuseLowBattery(const char* handler);
    // The way off the dock into STANDBY after a contact loss.
    void ForgetContact();
    // Backing off by joystick or smart voice: the homing point behind, the manoeuvre `kind`.
    void BackOffByHand(int kind);
    void RestartEscapeTimer();
    // The clock spoken as one run of digits: year, month, day, hour, minute.
    void SpeakClock();

    int m_nPowerSwitchMark = 0;
    int m_nFullChargeMark = 0;
    int m_nContactOffDelay = -1;
};
