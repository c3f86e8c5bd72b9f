#pragma once
// Motion 10 "ArcFollowing": drives an Archimedean spiral round a centre point, outwards from
// near the centre until the radius passes the maximum radius, or inwards until the centre is
// reached; the radius changes by the pitch (120 mm) per full turn. The robot steers along the
// tangent of the circle through its position, corrected towards the spiral's radius. An
// obstacle within the stop distance ends the spiral; in its wall states the motion follows the
// obstacle with its own wall follower. The spot behaviour restarts it for each phase.
#include "Motion/imotion.h"
#include "Motion/wall_following_slot.h"

struct SensorData_t;

class CMotionArcFollowing : public AMotion {
public:
    static const char* const m_pcNameMotion;

    enum eArcState_t {
        eARC_SPIRAL = 0,
        eARC_SET_UP_WALL_FOLLOWING = 1,
        eARC_WALL_FOLLOWING = 2,
        eARC_FINISHED = 3,
    };

    CMotionArcFollowing(int number, int maximumRadius);
    ~CMotionArcFollowing() override;
    CMotionArcFollowing(const CMotionArcFollowing&) = delete;
    CMotionArcFollowing& operator=(const CMotionArcFollowing&) = delete;

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return m_nAvoidanceMode; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override;
    int Finalize() override;
    int SetSafeMode(int level) override;

    // The spiral angle, degrees 0 up to 360.
    float GetCurAng() const { return m_fSpiralAngle; }
    // The spiral's radius at `angle` degrees of the current turn.
    float GetRadius(bool shrinking, float angle) const;
    // An angle in degrees brought into -180..180.
    static float Pi2Pi(float angle);
    int GetArcState() const { return m_nArcState; }
    int GetTurns() const { return m_nTurns; }
    // Rest and the finished state; answers 7.
    int ClearAFVelocity();
    // Takes the fields of an arc command (0x203 for this motion) as a command does, without
    // re-initialising and without touching the wall follower.
    void SetAFParam(AServiceMessage* command);

private:
    int FollowArc(AServiceMessage* message, int* v, int* w);
    int FollowSpiral(const SensorData_t& data, int* v, int* w);
    // The spiral law: writes v and w.
    void SetSpeed(int* v, int* w);

    CWallFollowingSlot m_oWallFollowing;
    int m_nAvoidanceMode = 3;
    int m_nV = 0;
    int m_nW = 0;
    int m_nCentreX = 0;
    int m_nCentreY = 0;
    int m_nStartHeading = 0;  // degrees
    int m_nPoseX = 0;
    int m_nPoseY = 0;
    int m_nHeading = 0;  // degrees
    int m_nArcState = eARC_SPIRAL;
    int m_nTurns = 0;
    int m_nDirection = -1;  // +1 counter-clockwise round the centre
    int m_nStopDistance = 120;
    int m_nMaximumRadius;
    int m_nStartRampSteps = 0;
    int m_nRadiusPrintSteps = 0;
    float m_fPitch = 120.0f;
    float m_fRadius = 0.0f;
    float m_fSpiralAngle = 0.0f;
    float m_fPreviousSpiralAngle = 0.0f;
    float m_fTurnAccumulator = 0.0f;
    bool m_bShrinking = false;
    bool m_bSafe = false;
};
