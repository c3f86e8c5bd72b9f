#pragma once
// DIAGNOSIS (behaviour 8): the robot's self-diagnosis, started from the charging dock. A fixed
// sequence of moves (back off, turn by -90, turn by 270, drive straight ahead, turn by 180)
// while the extra sensor record of "ExtSensor", the sensor packets and the DAS events are
// checked against criteria; readings outside them are counted and turned into one word of
// failure bits published on "DiagnosisResult". The application sends the run as three
// requests (modes 0, 1 and 2); each continues where the previous one ended, because the step
// and the counts live as long as the object and only a mode-0 request clears them. The run
// steps on "ExtSensor" messages only; everything else just feeds the copies and the counts.
#include <cstdint>

#include "Navi/behaviors/abehavior.h"

class CNavigationServiceMessage;
struct DasEvent_t;
struct SensorRawDataForDiagnosis_t;

class CBehaviorDiagnosis : public ABehavior {
public:
    enum eStep_t {
        eSTEP_IDLE = 0,
        eSTEP_BACK_MOVE = 1,  // the back move, then cliff readings at rest
        eSTEP_TURN_MINUS_90 = 2,
        eSTEP_TURN_270 = 3,
        eSTEP_STRAIGHT_RUN = 4,
        eSTEP_TURN_180 = 5,
        eSTEP_ERROR = 6,
    };

    // The counts, in field order.
    enum eCount_t {
        eCOUNT_USS_LEFT_TURN,
        eCOUNT_USS_RIGHT_TURN,
        eCOUNT_USS_LEFT_GO,
        eCOUNT_USS_RIGHT_GO,
        eCOUNT_PSD_LEFT,
        eCOUNT_PSD_RIGHT,
        eCOUNT_RECEIVER_0,                       // receivers 0-3 follow in order
        eCOUNT_CLIFF_1 = eCOUNT_RECEIVER_0 + 4,  // cliffs 1-3 follow in order
        eCOUNT_OFS_LOW_RUN = eCOUNT_CLIFF_1 + 3,
        eCOUNT_ACCELERATION,
        eCOUNT_GYRO,
        eCOUNT_WHEEL_DROP_LEFT,
        eCOUNT_WHEEL_DROP_RIGHT,
        eCOUNT_WHEEL_CURRENT_1,
        eCOUNT_WHEEL_CURRENT_2,
        eCOUNT_WHEEL_CURRENT_BUMP,
        eCOUNT_WHEEL_STUCK_LEFT,
        eCOUNT_WHEEL_STUCK_RIGHT,
        eCOUNT_AGITATOR_DEVIATION,
        eCOUNT_AGITATOR_EVENT,
        eCOUNT_SUCTION_DEVIATION,
        eCOUNT_SUCTION_EVENT,
        eCOUNT_WHEEL_FAULT_1,  // wheel faults 1-4 follow in order
        eCOUNT_DUST_BIN = eCOUNT_WHEEL_FAULT_1 + 4,
        eCOUNT_MOP,
        eCOUNT_TOTAL,
    };

    // The criteria, in the order of their parameter keys.
    enum eCriterion_t {
        eCRITERION_USS,
        eCRITERION_USS_COUNT,
        eCRITERION_CLIFF,
        eCRITERION_CLIFF_OFFSET,
        eCRITERION_CLIFF_COUNT,
        eCRITERION_OFS,
        eCRITERION_XACC,                               // x, y, z follow in order
        eCRITERION_XACC_OFFSET = eCRITERION_XACC + 3,  // offsets x, y, z follow in order
        eCRITERION_PSD = eCRITERION_XACC_OFFSET + 3,
        eCRITERION_PSD_COUNT,
        eCRITERION_AGITATOR,
        eCRITERION_AGITATOR_OFFSET,
        eCRITERION_SUCTION,
        eCRITERION_SUCTION_OFFSET,
        eCRITERION_WHEEL_CURRENT,
        eCRITERION_GYRO_OFFSET,
        eCRITERION_TOTAL,
    };

    // Failure bits of the published result.
    enum eResultBit_t : uint32_t {
        eRESULT_USS_LEFT = 0x1,
        eRESULT_USS_RIGHT = 0x2,
        eRESULT_PSD_LEFT = 0x4,
        eRESULT_PSD_RIGHT = 0x8,
        eRESULT_RECEIVER_0 = 0x10,  // receivers 1-3 follow
        eRESULT_ACCELERATION = 0x100,
        eRESULT_CLIFF_1 = 0x200,  // cliffs 2 and 3 follow
        eRESULT_GYRO = 0x1000,
        eRESULT_OFS = 0x2000,
        eRESULT_AGITATOR = 0x4000,
        eRESULT_AGITATOR_EVENT = 0x8000,
        eRESULT_SUCTION = 0x10000,
        eRESULT_SUCTION_EVENT = 0x20000,
        eRESULT_WHEEL_DROP_LEFT = 0x40000,
        eRESULT_WHEEL_DROP_RIGHT = 0x80000,
        eRESULT_WHEEL_CURRENT_1 = 0x100000,
        eRESULT_WHEEL_CURRENT_2 = 0x200000,
        eRESULT_WHEEL_STUCK_LEFT = 0x400000,
        eRESULT_WHEEL_STUCK_RIGHT = 0x800000,
        eRESULT_WHEEL_FAULT_1 = 0x1000000,  // faults 2-4 follow
        eRESULT_DUST_BIN = 0x10000000,
        eRESULT_MOP = 0x20000000,
    };

    // The parameter key of a criterion, and its value when the key is absent.
    static const char* CriterionKey(int criterion);
    static int CriterionDefault(int criterion);

    CBehaviorDiagnosis(short number, CGridMap* map) : ABehavior(number, map) {}
    ~CBehaviorDiagnosis() override;

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int Finalize() override;

    static const char* const m_pcNameBehavior;

    // Takes a request; mode 0 also starts the run afresh. Returns 0.
    int InitBehaviorDiagnosis(int mode);
    // One step on an "ExtSensor" message: the status.
    int ExcuteBehaviorDiagnosis(AServiceMessage* message);
    // The checks of the back move, the -90 and 270 turns and the straight run: 1 when the phase
    // is over, -1 when its motion failed, else 0.
    int Diagnosis_1(SensorRawDataForDiagnosis_t* ext);
    int Diagnosis_2(SensorRawDataForDiagnosis_t* ext);
    int Diagnosis_3(SensorRawDataForDiagnosis_t* ext);
    int Diagnosis_4(SensorRawDataForDiagnosis_t* ext);
    // The counts of one DAS event. Returns 0.
    int EventHandler(DasEvent_t* event);
    // ORs the bits of a completed run into the result. Returns 0.
    int MakeResultData();
    // The same handling as a "MotionState" report (0) and a sensor packet (2) through
    // OnMessageHandler.
    int NotifyMotionStateChange(AServiceMessage* message);
    int UpdateRobotSensorData(AServiceMessage* message);

    int GetStep() const { return m_nStep; }
    int GetMode() const { return m_nMode; }
    int GetCount(int count) const { return m_anCount[count]; }
    int GetCriterion(int criterion) const { return m_anCriteria[criterion]; }
    int GetMessageCount() const { return m_nMessageCount; }
    uint32_t GetResult() const { return m_nResult; }

private:
    // The run's own stop, from a navigation behaviour.
    static constexpr int STOP_TIME_MS = 300;
    static constexpr int STOP_ORIGIN = 1;
    // More wheel-current readings above the criterion than this are a failure.
    static constexpr int WHEEL_CURRENT_LIMIT = 2;

    int StepBackMove(SensorRawDataForDiagnosis_t* ext);
    int StepTurnMinus90(SensorRawDataForDiagnosis_t* ext);
    int StepTurn270(SensorRawDataForDiagnosis_t* ext);
    int StepStraightRun(SensorRawDataForDiagnosis_t* ext);
    // The 180-degree turn: publishes the result once the turn has ended.
    int StepTail(SensorRawDataForDiagnosis_t* ext);
    // `failedNow`: the failure was found in this message, so the run is stopped first.
    int ErrorEnd(bool failedNow);
    bool IsAbortCondition() const;
    int Abort();
    void Turn(int angle);
    void PublishResult();

    void CountReceivers();
    void CountWheelCurrents(const SensorRawDataForDiagnosis_t* ext);
    void CountCliffs(const SensorRawDataForDiagnosis_t* ext);
    void CountUltrasonic(int leftCount, int rightCount);
    void CountAcceleration();
    void CheckGyro(const SensorRawDataForDiagnosis_t* ext);

    CNavigationServiceMessage* m_poNaviMessage = nullptr;
    SensorRawDataForDiagnosis_t* m_pstExtSensorData = nullptr;
    SensorData_t* m_pstSensorData = nullptr;
    uint32_t m_nResult = 0;
    int m_nMotionState = 0;
    int m_nMessageCount = 0;
    int m_nStep = eSTEP_IDLE;
    int m_nMode = 0;
    int m_anCount[eCOUNT_TOTAL] = {};
    int m_anCriteria[eCRITERION_TOTAL] = {};
    int m_nBackMoveCallCount = 0;
    int m_nGoCallCount = 0;
};
