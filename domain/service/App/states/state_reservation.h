#pragma once
// The application state "RESERVATION": the user edits the reserved cleaning time (once or
// daily, hour, minute, AM/PM) or the robot's clock (hour, minute, AM/PM) with the keys. Up and
// down change the field, left and right move between fields, a confirming key stores, and a
// cancelling key or ten ticks without a command restore the reservation and leave for the
// state the edit came from (CHARGING on the dock). The state never starts motion.
#include "App/states/tstate_app.h"

class CStateReservation : public TStateApp<CStateReservation, eAPPSTATE_RESERVATION> {
public:
    static constexpr const char* CLASS_NAME = "CStateReservation";

    // Setting steps: the high part is the kind of setting, the low part the field.
    enum eStep_t {
        eSTEP_NONE = 0,
        eSTEP_RESERVE_DAILY = 0x1000,
        eSTEP_RESERVE_HOUR = 0x1001,
        eSTEP_RESERVE_MINUTE = 0x1002,
        eSTEP_RESERVE_AMPM = 0x1003,
        eSTEP_RESERVE_STORED = 0x1004,
        eSTEP_CLOCK_HOUR = 0x2000,
        eSTEP_CLOCK_MINUTE = 0x2001,
        eSTEP_CLOCK_AMPM = 0x2002,
        eSTEP_CLOCK_SET = 0x2003,
    };
    // Kinds of CommonProcessSetting's key.
    enum eKeyKind_t { eKEY_PLAIN = 0, eKEY_REPEAT = 3, eKEY_RELEASE = 4 };

    int HandleTimer(int timer) override;
    int HandleCommandToggleMute(EventRobotState_t* payload) override;
    int HandleEmergencyWheelDrop(EventRobotState_t* payload) override;
    int HandleEmergencyWheelStuckLeft(EventRobotState_t* payload) override;
    int HandleEmergencyWheelStuckRight(EventRobotState_t* payload) override;
    int HandleEmergencyAgitator(EventRobotState_t* payload) override;
    int HandleEmergencySuction(EventRobotState_t* payload) override;

    int HandleCommandPause(EventRobotState_t* payload);
    int HandleCommandBreakReservation();
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
    int HandleCommandJoyPress(EventRobotState_t* payload);
    int HandleCommandJoyRelease(EventRobotState_t* payload);
    // `payload` null: the confirming pause key, which always stores.
    int HandleCommandReservationComplete(EventRobotState_t* payload);
    int HandleCommandSetDate();
    int HandleEmergencyDustBin(EventRobotState_t* payload) override;
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    int HandleTimerEndSetting();

    int EscapeReservationState();
    // The one routine behind every key that changes or redraws a field: `delta` -2 to 2,
    // `kind` an eKeyKind_t, `ding` asks for the key sound.
    int CommonProcessSetting(int delta, int kind, bool ding);
    int CommonProcessSettingAMPM(int delta);
    int CommonProcessSettingHour(int delta);
    int CommonProcessSettingMin(int delta);
    int CommonProcessSettingDailyOrNot(int delta, int kind);

    int GetStep() const { return m_nStep; }
    int GetUntouched() const { return m_nUntouched; }
    unsigned short GetSavedReservation() const { return m_nSavedReservation; }

protected:
    void OnEnter(int reason) override;
    void StartNoInputTimer() override;
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    bool IsFinal() const { return m_nStep == eSTEP_RESERVE_STORED || m_nStep == eSTEP_CLOCK_SET; }
    bool IsReservationStep() const { return m_nStep >= eSTEP_RESERVE_DAILY && m_nStep <= eSTEP_RESERVE_AMPM; }
    bool IsClockStep() const { return m_nStep >= eSTEP_CLOCK_HOUR && m_nStep <= eSTEP_CLOCK_AMPM; }
    void RestartEscapeTimer();
    // The field the left (-1) or right (+1) key moves to, round within the kind of setting.
    void MoveField(int direction);

    int m_nStep = eSTEP_NONE;
    int m_nUntouched = 1;
    unsigned short m_nSavedReservation = 0;
};
