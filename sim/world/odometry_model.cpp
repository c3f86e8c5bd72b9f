/*
 * Simulates where the robot believes it is, from each tick's wheel travel and true turn. Update
 * integrates an odometry pose with encoder and gyro errors; Pose lays a rigid correction over it,
 * which AdoptPose and SetCorrection change without touching the odometry. Init must come first,
 * since it sets the start and, with noise on, the random source.
 */
#include "world/odometry_model.h"

#include <cmath>

namespace {

// Drawn once per wheel in Init and then fixed: 1000 mm reads between 995 and 1005 before the
// noise.
constexpr double ENCODER_SCALE_ERROR = 0.005;
constexpr double ENCODER_NOISE = 0.01;  // of each tick's travel
// The bias that remains once the board has taken the gyro's zero rate at rest, as a robot's
// board does: 3 degrees an hour (degrees per second here). The raw bias of 30 degrees an hour
// turned the lanes of an hour-long run by 20 degrees and more.
constexpr double GYRO_DRIFT = 3.0 / 3600.0;
constexpr double GYRO_NOISE = 0.05;  // degrees, per reading

// Hundredths of a degree, wrapped into (-18000, 18000].
int32_t Hundredths(double degrees) {
    // The remainder keeps its sign, so one shift is enough: 270 degrees give 27000 and then -9000,
    // and -180 gives 18000.
    int64_t h = std::llround(degrees * 100.0) % 36000;
    if (h <= -18000) {
        h += 36000;
    } else if (h > 18000) {
        h -= 36000;
    }
    return static_cast<int32_t>(h);
}

}  // namespace

COdometryModel::COdometryModel()
    : m_poRandom(nullptr),
      m_bNoise(false),
      m_adScale{1.0, 1.0},
      m_dBiasRate(0.0),
      m_dGyroHeading(0.0),
      m_dGyroNoise(0.0),
      m_dGyroAngle(0.0),
      m_dX(0.0),
      m_dY(0.0),
      m_sCorrection{0.0, 0.0, 0.0},
      m_nAccumulated(0),
      m_nLastPoseTheta(0),
      m_dDistance(0.0),
      m_bFusion(true) {}

void COdometryModel::Init(const CRobotGeometry& robot, CSimRandom* random, const SimPose_t& start) {
    *this = COdometryModel();
    m_poRandom = random;
    m_bNoise = robot.m_bNoise;
    if (m_bNoise) {
        m_adScale[0] = 1.0 + random->Uniform(-ENCODER_SCALE_ERROR, ENCODER_SCALE_ERROR);
        m_adScale[1] = 1.0 + random->Uniform(-ENCODER_SCALE_ERROR, ENCODER_SCALE_ERROR);
        m_dBiasRate = GYRO_DRIFT * random->Sign();
    }
    InitPose(start);
}

void COdometryModel::Update(double wheelLeft, double wheelRight, bool frozenLeft, bool frozenRight,
                            double trueTurn, double trueTravel, bool slipping, double seconds) {
    double left = frozenLeft ? 0.0 : wheelLeft * m_adScale[0];
    double right = frozenRight ? 0.0 : wheelRight * m_adScale[1];
    if (m_bNoise) {
        left += ENCODER_NOISE * std::fabs(left) * m_poRandom->Gaussian();
        right += ENCODER_NOISE * std::fabs(right) * m_poRandom->Gaussian();
    }
    // Slipping wheels do not measure the body's travel, so with fusion on such a tick takes the
    // true one.
    const double travel = (m_bFusion && slipping) ? trueTravel : (left + right) / 2.0;
    const double turn = trueTurn + m_dBiasRate * seconds;
    // Moves along the heading halfway through the turn, so the heading may advance only
    // afterwards: a turn of 90 degrees from 0 moves along 45.
    const double mid = (m_dGyroHeading + turn / 2.0) * SIM_DEG2RAD;
    m_dX += travel * std::cos(mid);
    m_dY += travel * std::sin(mid);
    m_dGyroHeading += turn;
    m_dGyroAngle += turn;
    // Replaced each tick, not summed, so it shakes the reading without making the heading drift.
    m_dGyroNoise = m_bNoise ? GYRO_NOISE * m_poRandom->Gaussian() : 0.0;
    m_dDistance += std::fabs(travel);
    TrackAccumulated();
}

void COdometryModel::TrackAccumulated() {
    const int32_t theta = PoseTheta();
    // From 17900 to -17900 is -35800, which folds to 200. This holds while the heading changes by
    // less than half a turn between calls; a correction set in between is part of the change.
    int32_t change = theta - m_nLastPoseTheta;
    if (change > 18000) {
        change -= 36000;
    } else if (change <= -18000) {
        change += 36000;
    }
    m_nAccumulated += change;
    m_nLastPoseTheta = theta;
}

void COdometryModel::AdoptPose(const SimPose_t& pose) {
    // Solves Pose for the correction: odometry (100, 0, 0) and a wanted pose (50, 20, 90) give
    // (50, -80, 90).
    const SimPose_t odo = Odometry();
    const double t = (pose.m_dTheta - odo.m_dTheta) * SIM_DEG2RAD;
    m_sCorrection.m_dTheta = pose.m_dTheta - odo.m_dTheta;
    m_sCorrection.m_dX = pose.m_dX - (std::cos(t) * odo.m_dX - std::sin(t) * odo.m_dY);
    m_sCorrection.m_dY = pose.m_dY - (std::sin(t) * odo.m_dX + std::cos(t) * odo.m_dY);
}

void COdometryModel::SetCorrection(const SimPose_t& correction) {
    m_sCorrection = correction;
}

void COdometryModel::InitPose(const SimPose_t& pose) {
    m_dX = pose.m_dX;
    m_dY = pose.m_dY;
    m_dGyroHeading = pose.m_dTheta;
    m_dGyroNoise = 0.0;
    m_dGyroAngle = 0.0;
    m_sCorrection = {0.0, 0.0, 0.0};
    // PoseTheta reads the heading, noise and correction, so they are set first. The accumulated
    // angle starts unwrapped: 450 degrees give 45000, where PoseTheta gives 9000.
    m_nLastPoseTheta = PoseTheta();
    m_nAccumulated = std::llround(pose.m_dTheta * 100.0);
}

void COdometryModel::ResetGyro() {
    // Restarts only the sum behind GyroAngle; the heading and pose go on unchanged.
    m_dGyroAngle = 0.0;
}

SimPose_t COdometryModel::Odometry() const {
    return {m_dX, m_dY, m_dGyroHeading + m_dGyroNoise};
}

SimPose_t COdometryModel::Pose() const {
    const SimPose_t odo = Odometry();
    const double t = m_sCorrection.m_dTheta * SIM_DEG2RAD;
    return {std::cos(t) * odo.m_dX - std::sin(t) * odo.m_dY + m_sCorrection.m_dX,
            std::sin(t) * odo.m_dX + std::cos(t) * odo.m_dY + m_sCorrection.m_dY,
            odo.m_dTheta + m_sCorrection.m_dTheta};
}

int32_t COdometryModel::OdometryTheta() const {
    return Hundredths(Odometry().m_dTheta);
}

int32_t COdometryModel::PoseTheta() const {
    return Hundredths(Pose().m_dTheta);
}

int16_t COdometryModel::GyroAngle() const {
    // The wrapped value is at most 18000 in size, so it fits 16 bits.
    return static_cast<int16_t>(Hundredths(m_dGyroAngle + m_dGyroNoise));
}
