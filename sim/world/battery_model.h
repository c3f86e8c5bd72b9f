#pragma once
// The battery: drained by driving, agitator, suction and a small idle load, charged on the
// dock's contacts; reported as the levels 1 (power off, below 10 %), 2 (moveless, from 10 %),
// 3 (dock level, from 20 %), 4 (35 %), 5 (55 %), 6 (75 %), 7 (full, from 95 %), 8 (charged full).
#include "world/robot_geometry.h"

class CBatteryModel {
public:
    CBatteryModel();

    void Init(const CRobotGeometry& robot);
    // driveShare: the mean wheel speed as a share of the lane speed, 0..1.
    void Update(double seconds, double driveShare, bool agitatorOn, bool suctionOn, bool onContacts);
    void SetPercent(double percent);

    double Percent() const { return m_dPercent; }
    int Level() const;
    bool Full() const { return m_dPercent >= 100.0; }
    double UsedPercent() const { return m_dUsed; }

private:
    double m_dPercent;
    double m_dUsed;             // drained in total, percent
    double m_dDrainPerSecond;   // percent per second at the full cleaning load
    double m_dChargePerSecond;  // percent per second on the contacts
};
