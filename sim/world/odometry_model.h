#pragma once
// The robot's own dead reckoning as "/DAS" reports it: wheel encoders with a systematic scale
// error and white noise, a gyro with bias drift and measurement noise, the correction
// transform T that maps odometry to the reported pose, the accumulated heading, the distance
// counter and the gyro angle of the diagnosis record.
#include <cstdint>

#include "world/robot_geometry.h"
#include "world/sim_random.h"

class COdometryModel {
public:
    COdometryModel();

    // Draws this robot's systematic errors from the generator (none without noise).
    void Init(const CRobotGeometry& robot, CSimRandom* random, const SimPose_t& start);

    // One tick: the travel each wheel's encoder saw (mm), whether each count is frozen by an
    // encoder fault, the true heading change (degrees) and the true travel along the heading
    // (mm), and whether the wheels slip (fused, the floor-tracking sensor's true travel counts
    // then).
    void Update(double wheelLeft, double wheelRight, bool frozenLeft, bool frozenRight, double trueTurn,
                double trueTravel, bool slipping, double seconds);

    // Whether the floor-tracking sensor is fused (on until told otherwise).
    void SetFusion(bool on) { m_bFusion = on; }
    // The reported pose becomes this; the odometry runs on (T := pose o odometry^-1).
    void AdoptPose(const SimPose_t& pose);
    // T := correction.
    void SetCorrection(const SimPose_t& correction);
    // Odometry := pose, T := identity, accumulated heading := heading, gyro angle 0.
    void InitPose(const SimPose_t& pose);
    // Gyro angle and bias estimate restart; the pose stays.
    void ResetGyro();

    SimPose_t Odometry() const;
    SimPose_t Pose() const;
    SimPose_t Correction() const { return m_sCorrection; }
    int32_t OdometryTheta() const;  // hundredths of a degree, (-18000, 18000]
    int32_t PoseTheta() const;
    int32_t AccumulatedTheta() const { return static_cast<int32_t>(m_nAccumulated); }
    int32_t Distance() const { return static_cast<int32_t>(m_dDistance); }
    int16_t GyroAngle() const;  // hundredths of a degree since the last initialisation

private:
    void TrackAccumulated();

    CSimRandom* m_poRandom;
    bool m_bNoise;
    double m_adScale[2];    // encoder scale per wheel
    double m_dBiasRate;     // degrees per second
    double m_dGyroHeading;  // degrees, unwrapped, bias included
    double m_dGyroNoise;    // measurement noise of the current reading
    double m_dGyroAngle;    // degrees since the last initialisation
    double m_dX;
    double m_dY;
    SimPose_t m_sCorrection;
    int64_t m_nAccumulated;
    int32_t m_nLastPoseTheta;
    double m_dDistance;
    bool m_bFusion;
};
