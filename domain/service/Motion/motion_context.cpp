/*
 * Decides whose settings count while an emergency motion has interrupted another, and hands the
 * safe level to the running motion.
 */
#include "Motion/motion_context.h"

int CMotionContext::DecisionAvoidanceMode() const {
    IMotion* poSource = CurrentNumber() < eMOTION_BUMPING ? m_poCurrent : m_poPrevious;
    return poSource == nullptr ? eAVOIDANCEMODE_STOP : poSource->GetAvoidanceMode();
}

int CMotionContext::DisabledEmergencyMask() const {
    if (m_poCurrent == nullptr)
        return 0;
    int nMask = m_poCurrent->GetDisabledEmergencyMotion();
    // The interrupted motion's prohibitions stay in force, so an emergency motion cannot start
    // what that motion had disabled.
    if (CurrentIsEmergency() && m_poPrevious != nullptr)
        nMask |= m_poPrevious->GetDisabledEmergencyMotion();
    return nMask;
}

bool CMotionContext::AllClear() const {
    return m_bWheelsOnFloor && m_bLeftWheelFree && m_bRightWheelFree && m_bOffChargerContacts;
}

void CMotionContext::UpdateSafeMode(int request) {
    // The result depends on the carpet flag too, so this must run again when the floor type
    // changes.
    const int nEffective = m_oSafeMode.Update(request, m_bCarpet != 0);
    if (m_poCurrent != nullptr)
        m_poCurrent->SetSafeMode(nEffective);
}
