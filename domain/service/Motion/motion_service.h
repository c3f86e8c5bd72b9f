#pragma once
// The motion service "/Motion": every drive of the robot ends here. It owns the motion table,
// takes motion commands and settings from the navigation (and emergency commands from itself),
// runs one control step per "Sensor" packet (safety checks, stuck check, the current motion's
// step, the velocity profile) ending in exactly one wheel command 0x30A to "/DAS", and reacts
// to "DasEvent" events.
#include <cstdint>

#include "Motion/motion_arbiter.h"
#include "Motion/motion_context.h"
#include "Motion/motion_event_handler.h"
#include "Motion/motion_safety_checks.h"
#include "Motion/velocity_profile.h"
#include "service/aservice.h"

struct SensorData_t;

class CMotionService : public AService {
public:
    CMotionService();
    ~CMotionService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnReset() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    // For tests and diagnostics.
    const CMotionContext& GetContext() const { return m_oContext; }
    const CVelocityProfile& GetProfile() const { return m_oProfile; }

private:
    void CreateSenders();
    void DeleteSenders();
    void ResetVariables();
    void OnSettings(int id, int param);
    void OnSensor(AServiceMessage* message);
    // Test mode 1 drives straight on; a hazard ends it.
    bool RunTestModeStep(const SensorData_t& data);
    void PrintAndLog(const SensorData_t& data);
    void CheckStuck();
    void RunProfile(int v, int w);

    CMotionContext m_oContext;
    CMotionArbiter m_oArbiter;
    CMotionEventHandler m_oEvents;
    CMotionSafetyChecks m_oChecks;
    CVelocityProfile m_oProfile;
    bool m_bLastReverseState = false;
    uint32_t m_nPacketCount = 0;  // for the periodic diagnostics
    int32_t m_nLoggedXmm = 0;     // pose of the last black-box pose record
    int32_t m_nLoggedYmm = 0;
};
