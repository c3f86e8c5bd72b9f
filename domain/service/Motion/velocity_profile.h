#pragma once
// The acceleration-limited velocity profile between the motions and the wheels: every step
// moves the profile towards the motion's target by at most the per-step limits, both axes
// arriving together, and braking to a stop at twice the linear limit.

struct ProfileConditions_t {
    bool bPaused;             // target becomes rest
    bool bImmediateReversal;  // cliff and door-sill motions may reverse at once
    bool bFirstBumpingStep;   // the bumping motion starts from standstill
    int nForwardCap;          // mm/s; -1 caps nothing
};

class CVelocityProfile {
public:
    // Per-second limits: mm/s per second and degrees/s per second.
    void SetLimits(float linearAcceleration, float angularAcceleration);
    void Reset();
    // One step towards (targetV, targetW); writes the wheel command.
    void Step(int targetV, int targetW, const ProfileConditions_t& conditions, int* v, int* w);

    float GetV() const { return m_fV; }
    float GetW() const { return m_fW; }
    float GetStepLimitV() const { return m_fDv; }
    float GetStepLimitW() const { return m_fDw; }

private:
    float m_fV = 0.0f;
    float m_fW = 0.0f;
    float m_fDv = 0.0f;
    float m_fDw = 0.0f;
};
