#pragma once
// Stand-in for a motion number whose class is not part of this build. It never drives: every
// step commands rest and ends the motion, so the service falls back to Stop. An ordinary motion
// ends as stopped at an obstacle (8); an emergency motion ends as failed (12), so that nothing
// resumes as if the emergency had been handled.
#include "Motion/motion_table.h"

class CMotionNotAvailable : public AMotion {
public:
    explicit CMotionNotAvailable(const MotionTableEntry_t& entry);

    int OnMessageHandler(AServiceMessage* message, const RobotStateData_t* robotState, int* v,
                         int* w) override;
    int GetAvoidanceMode() override { return eAVOIDANCEMODE_STOP; }
    const char* GetName() override { return m_pcNameMotion; }
    int Initialize() override { return 0; }
    int IsEmergencyMotion() override { return m_nEmergency; }

private:
    const char* m_pcNameMotion;
    int m_nEmergency;
};
