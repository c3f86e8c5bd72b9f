#pragma once
// SPOT (behaviour 2): cleans a round spot around the place where it starts. The robot drives an
// outward spiral (one arc-following motion, 120 mm more radius per turn), turns back after nine
// turns, beyond 870 mm from the centre or when the arc reports the outward spiral done, drives
// the spiral inwards and finally turns to its start heading. Around an obstacle the arc motion
// follows the wall while the behaviour tracks a virtual robot on the ideal spiral; once the real
// robot has left the obstacle it is turned back onto the spiral. Bumping and wheel-drop motions
// are watched so that the spiral resumes where it should.
#include <cstdint>
#include <memory>

#include "Navi/behaviors/abehavior.h"
#include "catalog/das_records.h"
#include "library/geometry_types.h"

class CDataAccessServiceMessage;

class CBehaviorSpot : public ABehavior {
public:
    enum eSpotStep_t {
        eSPOT_START = 0,
        eSPOT_WAITING = 1,  // waiting for a motion report
        eSPOT_GROWING = 2,
        eSPOT_TURNING_BACK = 3,
        eSPOT_SHRINKING = 4,
        eSPOT_READY_TO_COMPLETE = 5,
        eSPOT_END = 6,
        eSPOT_TRAJECTORY = 7,  // turn back onto the spiral
        eSPOT_DETECT_OBSTACLE = 8,
        eSPOT_WALL_FOLLOWING = 9,
        eSPOT_NORMAL = 10,
        eSPOT_TRAP = 11,
        eSPOT_UNEXPECTED_END = 12,
        eSPOT_MONITOR_BUMPING = 13,
        eSPOT_DETECT_WHEEL_DROP = 14,
        eSPOT_WHEEL_DROP_RECOVERY = 15,
    };
    // Sensor records after a command during which the motion service settles into spot mode.
    static constexpr int START_DELAY_RECORDS = 100;

    CBehaviorSpot(short number, CGridMap* map);
    ~CBehaviorSpot() override;

    // A command, a sensor record or a motion report; 2 (running) for every other message.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int Finalize() override;

    // Everything back to the start of a spot; `direction` -1 grows the spiral clockwise.
    void InitSpotBehavior(int direction, int spotSize);

    int GetStep() const { return m_nStep; }
    int GetLastStep() const { return m_nLastStep; }
    int GetTurnCount() const { return m_nTurnCount; }
    int GetDirection() const { return m_nDirection; }
    bool IsShrinking() const { return m_bShrinking; }
    XYInt32_t GetCentre() const { return m_stCentre; }
    int GetStartHeading() const { return m_nStartHeading; }

    // An angle in degrees brought into -180..180 (both ends open).
    static float Pi2Pi(float angle);

    // Wall following: adds the turn since the last call; true, with the sum reset, once more
    // than 420 degrees were turned in one place.
    bool GetAccumulateAng();
    // One step of the ideal-spiral tracking; the heading the spiral resumes with.
    int GetRestartDirection();

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;

    int ExecuteSpotBehavior(AServiceMessage* message);
    int RunStep();
    void CheckOutOfField();
    int NotifyMotionStateChange(AServiceMessage* message);
    // The step a motion report leads to; the present step when no rule matches.
    int StepAfterMotionState(int motion, int state) const;

    int StepStart();
    int StepTurningBack();
    int StepTrajectory();
    int StepDetectObstacle();
    int StepWallFollowing();
    int StepTrap();
    int StepMonitorBumping();
    int StepWheelDropRecovery();
    // The arc-following motion on the spiral of the present phase.
    void SendArc(int arcState, int previousAngle, bool takePreviousAngle, bool reinitialise);
    int ArcAvoidanceMode() const;

    // Geometry of the present sensor record (behaviour_spot_tracking.cpp).
    int CurrentHeading() const;
    float CurrentDistance() const;
    // Bearing of the robot from the centre, whole degrees; `xFloor` replaces an x offset of 0.
    int CurrentBearing(float xFloor = 0.0f) const;
    // Angle turned in the spiral's direction from the start heading to `heading`, 0 up to 360.
    float GetCurAng(int heading) const;
    // Change of bearing from `previous` to `bearing`, positive clockwise, within -180..180.
    static int BearingChange(int previous, int bearing);
    void GetNumTurns2();
    void SetSpotCenter();
    void SetStartWFParam();
    bool StartWithObstacles() const;
    void GetVirtualLocalization();
    void GetVirtualLocalization2();
    bool GetVirtualLocalization4();
    bool DetectEscaping();
    bool DetectBlockSpace();
    bool MornitoringNormalSpot();
    void SetNormalSpotInfo();
    void SetPosWheelDrop();

    // Pose in whole degrees, as the behaviour keeps its reference poses.
    struct SpotPose_t {
        int32_t nXmm;
        int32_t nYmm;
        int32_t nHeading;
    };

    std::unique_ptr<CDataAccessServiceMessage> m_poDasMessage;
    SensorData_t m_stSensor = {};
    int32_t m_nMotionState = 0;

    int32_t m_nDirection = -1;
    int32_t m_nTurnCount = 0;
    XYInt32_t m_stStartPosition = {0, 0};
    XYInt32_t m_stCentre = {0, 0};
    int32_t m_nStartHeading = 0;
    int32_t m_nAngularVelocity = 30;
    int32_t m_nTurnBackAngle = 180;
    int32_t m_nStep = eSPOT_START;
    int32_t m_nLastStep = eSPOT_START;
    int32_t m_nDistance = 0;  // robot to centre at the present record, truncated
    bool m_bShrinking = false;
    bool m_bOutOfFieldSeen = false;
    bool m_bBumpInfoKept = false;
    bool m_bTurnedBack = false;
    bool m_bNearCentreTracking = false;    // tracked by GetVirtualLocalization4
    bool m_bNearCentreTrajectory = false;  // SPOT TRAJECTORY turns by the radial offset
    float m_fBaseRadius = 120.0f;
    float m_fTurnAngle = 0.0f;
    int32_t m_nPreviousHeading = 0;

    SpotPose_t m_stWFStart = {-1, -1, -1};
    int32_t m_nStartWFRadius = 0;
    int32_t m_nAlpha = 0;
    int32_t m_nPreviousBearing = 0;
    float m_fVirtualRadius = 0.0f;
    XYInt32_t m_stVirtualPoint = {0, 0};
    int32_t m_nVirtualHeading = 0;
    int32_t m_nRestartHeading = 0;
    float m_fWallTurn = 0.0f;
    int32_t m_nWallTurnReference = 0;

    SpotPose_t m_stBumpPose = {0, 0, 0};
    int32_t m_nBumpDistance = 0;
    float m_fBumpTrackingHeading = 0.0f;
    float m_fBumpTrackingRadius = 60.0f;
    SpotPose_t m_stWheelDropPose = {0, 0, 0};

    int32_t m_nWallFollowingPrints = 0;
    int32_t m_nNormalPrints = 0;
    int32_t m_nVirtualPrints = 0;
    int32_t m_nBumpTrackingPrints = 0;
};
