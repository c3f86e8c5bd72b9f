#pragma once
// What HOMING and DOCKING share: the robot drives itself back to the charger, and pause,
// joystick and wait-a-moment interrupt it into JOY; a charger contact ends in CHARGING, a
// moveless battery in STANDBY, a fault in EMERGENCY. Each state names its reasons for those.
#include "App/states/astate_app.h"
#include "catalog/application_events.h"

struct HomewardReasons_t {
    const char* pcStateWord;  // "Homing" or "Docking", for the console
    int nJoyPause;
    int nJoyWait;
    int nJoyPress;
    int nEmergency;
    int nStandbyMoveless;
    int nCharging;
    // Docking: switching turbo off leaves the agitator at half speed, the reverse motion uses
    // half speed too, any lift confirms the fall and a joystick press cancels a re-cleaning.
    bool bDocking;
};

class AStateHomeward : public AStateApp {
protected:
    // The reasons of the state's changes.
    virtual const HomewardReasons_t& Reasons() const = 0;
    // The events both states handle alike; the rest goes to DispatchRun.
    int DispatchHomeward(int event, EventRobotState_t* payload, AServiceMessage* message);
    int DispatchHomewardTimer(int timer);

    int HandleCommandPause();
    int HandleCommandWaitAMoment();

private:
    int HandleCommandJoyPress(EventRobotState_t* payload);
    VoiceOutcome_t ActOnVoice(int command, EventRobotState_t* payload) override;
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    // Commands and the other states' responses that change nothing while the robot heads home.
    static bool IsIgnored(int event);
};
