#pragma once
// The application state "DIAGNOSIS": the self-diagnosis run started on the charger. The
// diagnosis behaviour of "/Navi" tests the sensors and actuators in phases with robot
// initialisations between them; the robot docks again and announces the result item by item,
// writes it to the diagnosis file and tells the smart-control service. A failure that stops
// the run is announced at once, off the dock.
#include <cstdint>

#include "App/states/tstate_app.h"

class CStateDiagnosis : public TStateApp<CStateDiagnosis, eAPPSTATE_DIAGNOSIS> {
public:
    static constexpr const char* CLASS_NAME = "CStateDiagnosis";
    static constexpr int RESULT_TEXT_SIZE = 1024;
    // Bits of a result notice that stop the run.
    static constexpr uint32_t FAILURE_MASK = 0x0FFE9EF3;

    enum eStage_t {
        eSTAGE_PHASE0 = 0,
        eSTAGE_INIT1 = 1,
        eSTAGE_PHASE1 = 2,
        eSTAGE_INIT2 = 3,
        eSTAGE_PHASE2 = 4,
        eSTAGE_FAILED = 5,
        eSTAGE_FAILURE_ANNOUNCED = 6,
        eSTAGE_DOCKING = 7,
        eSTAGE_DOCKED_ANNOUNCED = 8,
    };

    int HandleTimer(int timer) override;
    int HandleCommandHomingOrDown(EventRobotState_t* payload) override;
    int HandleEmergencyWheelDrop(EventRobotState_t* payload) override;
    int HandleNoticeMop(EventRobotState_t* payload) override;
    int HandleNoticeFloorState(EventRobotState_t* payload) override;
    int HandleSmartReservationComplete(EventSmartReservation_t* reservation) override;

    int HandleCommandPause();
    int HandleCommandBegin(EventRobotState_t*) { return 0; }
    int HandleCommandBeginOrPauseOrResume(EventRobotState_t* payload);
    int HandleResponseWorkingComplete();
    int HandleEmergencyDustBin(EventRobotState_t* payload) override;
    int HandleNoticeChargerContact(EventRobotState_t* payload) override;
    int HandleNoticeBatteryLevel(EventRobotState_t* payload) override;
    int HandleResponseWorkingException(int sound);
    int HandleResponseDiagnosisResult(AServiceMessage* message);
    // `payload` null: the robot's own homing or down key.
    int HandleCommandHoming(EventRobotState_t* payload);
    int CommonProcessInputCommand(EventRobotState_t* payload);
    // Announces the result word item by item and builds the result text; the length in ms.
    int CommonProcessPlayResultComment();
    void CommonProcessDiagnosisFileResultOKWrite();
    int HandleNoticeRequestDiagnosisInnerStateRequest();

    int GetStage() const { return m_nStage; }
    uint32_t GetResult() const { return m_nResult; }
    const char* GetResultText() const { return m_acResultText; }

protected:
    void OnEnter(int reason) override;
    void StartNoInputTimer() override;
    bool FilterEvent(int event, EventRobotState_t* payload) override;
    int Dispatch(int event, EventRobotState_t* payload, AServiceMessage* message) override;

private:
    bool IsAnnounced() const {
        return m_nStage == eSTAGE_FAILURE_ANNOUNCED || m_nStage == eSTAGE_DOCKED_ANNOUNCED;
    }
    void RestartEscapeTimer(int ticks);
    // Starts the result text with the date line.
    void BeginResultText();
    // Writes the result text; `where` names the handler in the lines printed.
    void WriteResultText(const char* where);
    // The diagnosis behaviour's next phase (its first word), or docking.
    void RequestBehavior(int behavior, int firstWord);

    int m_nStage = eSTAGE_PHASE0;
    uint8_t m_nPresenting = 0;
    uint32_t m_nResult = 0;
    char m_acResultText[RESULT_TEXT_SIZE] = {};
};
