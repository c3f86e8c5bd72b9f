#include "Motion/velocity_profile.h"

#include <cmath>

#include "Motion/imotion.h"

namespace {

constexpr int kReversalGap = 100;

float Sign(int value) {
    return value > 0 ? 1.0f : -1.0f;
}

}  // namespace

void CVelocityProfile::SetLimits(float linearAcceleration, float angularAcceleration) {
    m_fDv = linearAcceleration * MOTION_STEP_SECONDS;
    m_fDw = angularAcceleration * MOTION_STEP_SECONDS;
}

void CVelocityProfile::Reset() {
    m_fV = 0.0f;
    m_fW = 0.0f;
}

void CVelocityProfile::Step(int targetV, int targetW, const ProfileConditions_t& conditions, int* v, int* w) {
    if (conditions.bPaused) {
        targetV = 0;
        targetW = 0;
    }
    const int nDV = static_cast<int>(static_cast<float>(targetV) - m_fV);
    const int nDW = static_cast<int>(static_cast<float>(targetW) - m_fW);
    const float fRv = std::fabs(static_cast<float>(nDV) / m_fDv);
    const float fRw = std::fabs(static_cast<float>(nDW) / m_fDw);
    const float fBrake = targetV == 0 ? 2.0f : 1.0f;
    if (fRv <= 1.0f && fRw <= 1.0f) {
        // The target is reached in this step. Adding the truncated differences instead would
        // leave a profile that a fractional step (3.6 degrees/s, or a slowed axis) brought to
        // within one unit of it there for good, one unit short on the wheels.
        m_fV = static_cast<float>(targetV);
        m_fW = static_cast<float>(targetW);
    } else {
        float fSv = 1.0f;
        float fSw = 1.0f;
        if (fRv > fRw)
            fSw = fRw / fRv;
        else if (fRv < fRw)
            fSv = fRv / fRw;
        float fStepV = m_fDv * fSv * fBrake;
        // Braking at the doubled rate would otherwise carry the robot through standstill into
        // a short reverse command.
        if (fStepV > std::fabs(static_cast<float>(nDV)))
            fStepV = std::fabs(static_cast<float>(nDV));
        m_fV += Sign(nDV) * fStepV;
        m_fW += Sign(nDW) * m_fDw * fSw;
    }
    if (conditions.bImmediateReversal) {
        const int nProfileV = static_cast<int>(m_fV);
        if (std::abs(targetV - nProfileV) > kReversalGap && nProfileV * targetV <= 0)
            m_fV = static_cast<float>(targetV);
    }
    if (conditions.bFirstBumpingStep)
        m_fV = 0.0f;
    if (conditions.nForwardCap >= 0 && m_fV > static_cast<float>(conditions.nForwardCap))
        m_fV = static_cast<float>(conditions.nForwardCap);
    *v = static_cast<int>(m_fV);
    *w = static_cast<int>(m_fW);
}
