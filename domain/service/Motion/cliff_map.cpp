/*
 * Turns world-frame cliff points into the robot's frame and counts those in a strip behind it. The
 * view holds pointers to the caller's arrays, not copies, so these must outlive it.
 */
#include "Motion/cliff_map.h"

#include <cmath>

namespace {

constexpr float kHeadingFactor = 0.01f * 0.017453294f;  // hundredths of a degree to radians
constexpr int kBehindNearmm = 171;
constexpr int kBehindFarmm = 219;
constexpr int kBehindHalfWidthmm = 170;

}  // namespace

XYInt32_t CLIFFMAP_ToRobotFrame(int x, int y, const SensorData_t& s) {
    const float fAngle = static_cast<float>(s.m_nPoseTheta) * kHeadingFactor;
    const float fCos = cosf(fAngle);
    const float fSin = sinf(fAngle);
    const float fX = static_cast<float>(x);
    const float fY = static_cast<float>(y);
    const float fRobotX = static_cast<float>(s.m_nPoseXmm);
    const float fRobotY = static_cast<float>(s.m_nPoseYmm);
    XYInt32_t stOut;
    // The offset from the robot, turned back by its heading: at pose (1000, 2000) and heading
    // 9000, the point (1000, 1800) comes out near (-200, 0) and counts as behind.
    stOut.nXmm = static_cast<int32_t>(fCos * fX + fSin * fY - fCos * fRobotX - fSin * fRobotY);
    stOut.nYmm = static_cast<int32_t>(-fSin * fX + fCos * fY + fSin * fRobotX - fCos * fRobotY);
    return stOut;
}

int CCliffMapView::SetCliffMapState(int* xs, int* ys, int capacity, int count) {
    m_pnX = xs;
    m_pnY = ys;
    m_nCount = capacity < count ? capacity : count;
    // A negative count or a missing array leaves the view empty, so the counting loop does not
    // touch a null pointer.
    if (m_nCount < 0 || xs == nullptr || ys == nullptr)
        m_nCount = 0;
    return -1;
}

int CCliffMapView::CountPointsBehind(const SensorData_t& s) const {
    int nFound = 0;
    for (int i = 0; i < m_nCount; ++i) {
        const XYInt32_t stPoint = CLIFFMAP_ToRobotFrame(m_pnX[i], m_pnY[i], s);
        if (stPoint.nXmm >= -kBehindFarmm && stPoint.nXmm <= -kBehindNearmm &&
            stPoint.nYmm > -kBehindHalfWidthmm && stPoint.nYmm < kBehindHalfWidthmm)
            ++nFound;
    }
    return nFound;
}
