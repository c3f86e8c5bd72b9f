#include "world/battery_model.h"

#include <algorithm>

namespace {

// Shares of the full cleaning load.
constexpr double LOAD_IDLE = 0.1;
constexpr double LOAD_DRIVE = 0.3;
constexpr double LOAD_AGITATOR = 0.2;
constexpr double LOAD_SUCTION = 0.4;
// The lowest charge of each level 2 (moveless) to 8 (over: charged full); below the first,
// level 1 (power off).
constexpr double LEVEL_FLOORS[] = {10.0, 20.0, 35.0, 55.0, 75.0, 95.0, 100.0};
// Below this the battery is at the dock level and the robot goes home; the configured cleaning
// time runs from full to here.
constexpr double DOCK_LEVEL_PERCENT = LEVEL_FLOORS[2];

}  // namespace

CBatteryModel::CBatteryModel()
    : m_dPercent(100.0), m_dUsed(0.0), m_dDrainPerSecond(0.0), m_dChargePerSecond(0.0) {}

void CBatteryModel::Init(const CRobotGeometry& robot) {
    m_dPercent = std::clamp(robot.m_dBatteryStart, 0.0, 100.0);
    m_dUsed = 0.0;
    m_dDrainPerSecond =
        (100.0 - DOCK_LEVEL_PERCENT) / (robot.m_dBatteryMinutes * 60.0) * robot.m_dBatterySpeedup;
    m_dChargePerSecond = 100.0 / (robot.m_dChargeMinutes * 60.0) * robot.m_dBatterySpeedup;
}

void CBatteryModel::Update(double seconds, double driveShare, bool agitatorOn, bool suctionOn,
                           bool onContacts) {
    const double load = LOAD_IDLE + LOAD_DRIVE * std::clamp(driveShare, 0.0, 1.0) +
                        (agitatorOn ? LOAD_AGITATOR : 0.0) + (suctionOn ? LOAD_SUCTION : 0.0);
    const double drain = load * m_dDrainPerSecond * seconds;
    m_dUsed += drain;
    double change = -drain;
    if (onContacts) {
        change += m_dChargePerSecond * seconds;
    }
    m_dPercent = std::clamp(m_dPercent + change, 0.0, 100.0);
}

void CBatteryModel::SetPercent(double percent) {
    m_dPercent = std::clamp(percent, 0.0, 100.0);
}

int CBatteryModel::Level() const {
    int level = 1;
    for (double floor : LEVEL_FLOORS) {
        if (m_dPercent < floor) {
            break;
        }
        ++level;
    }
    return level;
}
