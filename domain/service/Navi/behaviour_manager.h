#pragma once
// The behaviour manager of "/Navi": owns one behaviour per number, makes one active on command,
// hands it every message of the service and turns the status it returns into "ResponseBehavior"
// publications. Around that it keeps the mop state that every behaviour is told, the use of
// safe mode with its emergency obstacle check, the logical-stuck watch and the front-obstacle
// notice on "AroundState" while nothing runs.
#include "Navi/behaviors/behavior_table.h"
#include "library/geometry_types.h"

class AServiceMessage;
class CDataAccessServiceMessage;
class CGridMap;
class CMotionServiceMessage;
class CNavigationServiceMessage;
class CPlaybackServiceMessage;

class CBehavior {
public:
    // Filters the two front ultrasonic state words into "obstacle in front" (1), "clear" (0) or
    // "unknown" (-1): a majority of the last five readings of either sensor.
    class CFrontUSSInfoToPublishAroundState {
    public:
        static constexpr int HISTORY = 5;
        CFrontUSSInfoToPublishAroundState() { ResetUSSInfo(-1); }
        void ResetUSSInfo(short value);
        // `ultrasonic`: the four i16 ultrasonic words of a sensor packet (two ranges, two state
        // words); the filter reads the state words. Returns the new state.
        int UpdateUSSSensingData(const short* ultrasonic);
        int GetState() const { return m_nState; }

    private:
        unsigned short m_nIndex = 0;
        short m_anHistory1[HISTORY] = {};
        short m_anHistory2[HISTORY] = {};
        int m_nState = -1;
    };

    // Robot still this many sensor packets: logical stuck, then its confirmation.
    static constexpr int LOGICAL_STUCK_COUNT = 3000;
    static constexpr int LOGICAL_STUCK_CONFIRM_COUNT = 3500;
    static constexpr int NO_MOTION_COUNT_LIMIT = 4000;
    static constexpr int EMERGENCY_CHECK_RADIUS_MM = 450;

    explicit CBehavior(CGridMap* map);
    virtual ~CBehavior();
    CBehavior(const CBehavior&) = delete;
    CBehavior& operator=(const CBehavior&) = delete;

    int Initialize();
    int Finalize();
    int Reset();
    // One message of the service; `homingPoses` (four poses) go into every "ResponseBehavior".
    // Always 0.
    int OnMessageHandler(AServiceMessage* message, XYThetaInt32_t* homingPoses);
    int GetActivatedBehaviorID();
    int GetFrontObstacleState() const { return m_oFrontUSSInfo.GetState(); }

    int HandlerCommandBehavior(AServiceMessage* message);
    int HandlerPublishSensorData(AServiceMessage* message, XYThetaInt32_t* homingPoses);
    int HandlerDASEvent(AServiceMessage* message);
    int HandlerCommandSafemode(AServiceMessage* message);
    int HandlerCommandMotion(AServiceMessage* message);
    int CheckBehaviorStatus(int status, XYThetaInt32_t* homingPoses, int accumulatedAngle,
                            int accumulatedDistance);
    int CheckEmergencyObstacleAroundRobot(AServiceMessage* message, int radius);

    // What the tests look at.
    int GetNoMotionCount() const { return m_nNoMotionCount; }
    int GetEmergencyLevel() const { return m_nEmergencyLevel; }
    IBehavior* GetBehavior(int number) const { return m_oBehaviorTable.Get(number); }

private:
    void PublishResponse(int status, XYThetaInt32_t* homingPoses, int accumulatedAngle,
                         int accumulatedDistance);
    void CheckLogicalStuck(const XYThetaInt32_t& pose, XYThetaInt32_t* homingPoses);
    void CheckAroundState(const short* ultrasonic, XYThetaInt32_t* pose);
    bool IsActive(int number);

    CNavigationServiceMessage* m_poNaviMessage = nullptr;
    CMotionServiceMessage* m_poMotionMessage = nullptr;
    CPlaybackServiceMessage* m_poPlaybackMessage = nullptr;
    CDataAccessServiceMessage* m_poDASMessage = nullptr;
    XYThetaInt32_t* m_pstLastMovedPose = nullptr;
    CGridMap* m_poGridMap;
    CBehaviorTable m_oBehaviorTable;
    IBehavior* m_poActiveBehavior = nullptr;
    int m_nEmergencyLevel = 0;
    bool m_bUseOfSafeMode = false;
    short m_nExtSensorSubscribed = 0;
    short m_nFusionModeState = 0;
    bool m_bMopAttached = false;
    CFrontUSSInfoToPublishAroundState m_oFrontUSSInfo;
    short m_nLastAroundState = -1;
    unsigned short m_nAroundStateCount = 0;
    // Sensor packets since the robot last moved; cleared by Reset, so that a new run does not
    // inherit the standstill of the last one.
    int m_nNoMotionCount = 0;
    // Accumulated heading and distance of the last sensor packet, reported with every status.
    int m_nAccumulatedAngle = 0;
    int m_nAccumulatedDistance = 0;
};
