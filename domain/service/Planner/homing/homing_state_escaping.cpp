// The escaping state of the homing planner: runs the trap-escape behaviour and asks the trap
// monitor on each periodic response whether home has become reachable or time has run out.
#include "catalog/behavior_numbers.h"
#include "library/navi_print.h"
#include "Planner/homing/homing_planner_states.h"
#include "Planner/sector/plan_aide_for_common_sector.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/navigation_service_message.h"
#include "osal/debug.h"

// Drives the robot out of a trap while it is heading home. A fresh trap resets the trap monitor
// and sends a first escape behaviour; after that, each periodic response is judged by the monitor,
// and the verdict either hands control back to the planning state or adjusts the escape. The last
// verdict sent is held outside the instance, so it outlives DestroyInstance, and the escape is
// resent only when the verdict changes or a trap starts anew.
CStateHomingEscaping* CStateHomingEscaping::m_poState = nullptr;
const char* const CStateHomingEscaping::m_pcNameState = "ESCAPING";
const char* const CStateHomingEscaping::m_pcNameEvent[eESCAPING_NULL + 1] = {
    "PLANNING_TRAPOCCURRED", "ESCAPING_ESCAPETRAP", "ESCAPING_NULL"};

namespace {

// Region class of the last trap escape sent while homing; kept for the whole process.
int s_nLastHomingTrapCondition = -1;

}  // namespace

CStateHomingEscaping* CStateHomingEscaping::CreateInstance(int event) {
    if (m_poState == nullptr)
        m_poState = new CStateHomingEscaping();
    // The shared instance has its event overwritten on every call, so calling this from inside the
    // state also changes what its next Run will do.
    m_poState->SetEvent(event);
    return m_poState;
}

void CStateHomingEscaping::DestroyInstance() {
    delete m_poState;
    m_poState = nullptr;
}

void CStateHomingEscaping::SetEvent(int event) {
    StoreEvent(event, eESCAPING_NULL, "\nCStateHomingEscaping::SetEvent invalid - %d\n");
}

// Gives -1 until the first escape of the process has been sent; afterwards it keeps the last value
// even when homing is over.
int CStateHomingEscaping::GetLastHomingTrapCondition() {
    return s_nLastHomingTrapCondition;
}

AStateHoming* CStateHomingEscaping::Run(AServiceMessage* message) {
    CheckResponse(message);
    switch (m_nEvent) {
        case ePLANNING_TRAPOCCURRED:
            return EventTrapOccurred();
        case eESCAPING_ESCAPETRAP:
            return EventEscapingTrap();
        default:
            return this;
    }
}

AStateHoming* CStateHomingEscaping::EventTrapOccurred() {
    NAVI_Print("\n[CStateHomingEscaping] Initialize Trap Status..\n");
    // The monitor is reset only on this path, so its checks start over for each new trap and after
    // an exception, but not between periodic responses.
    CTrapMonitor::CreateInstance(PlanningMap())->Initialize();
    const XYThetaInt32_t stRobot = Navigation().stRobotPose;
    LogPose("TrapStateStarts", stRobot, "Homing");
    CPlanAideForCommonSector().DrawCircle(stRobot, eSECTOR_DRAW_ID_TRAP_START);
    // Passing the first-check value forces an escape to be sent, even if the previous trap ended
    // on the same value.
    return DriveTrapEscape(eTRAP_MONITOR_FIRST_CHECK);
}

AStateHoming* CStateHomingEscaping::EventEscapingTrap() {
    // Responses that belong to another behaviour must not be read as trap progress, so the state
    // keeps waiting.
    if (!IsResponseOf(eNAVIGATION_BEHAVIOR_TRAP))
        return this;
    switch (Navigation().nCondition) {
        case eBEHAVIOR_STATUS_DOCKDETECTED:
            NAVI_Print("\n*** CStateHomingEscaping::EventEscapingTrap, eBEHAVIOR_STATUS_DOCKDETECTED ***\n");
            return TransitState(CStateHomingEnding::CreateInstance(CStateHomingEnding::eESCAPING_DOCKFOUND),
                                1);
        case eBEHAVIOR_STATUS_PERIODIC_RESPONSE: {
            // The index goes straight into the pose array, so the variant with a default is used
            // here; GetIndexHome can report that there is no home.
            const int nIndex = GetIndexHomeOrDefaultStart();
            const int nResult =
                CTrapMonitor::CreateInstance(PlanningMap())
                    ->MonitorWhenHoming(&Navigation().stRobotPose, &Navigation().astHomingPose[nIndex]);
            return DriveTrapEscape(nResult);
        }
        case eBEHAVIOR_STATUS_EXCEPTION:
            NAVI_Print("\n*** CStateHomingEscaping::EventEscapingTrap, eBEHAVIOR_STATUS_EXCEPTION ***\n");
            // Storing the trap-occurred event again makes this state reset the monitor and send a
            // new first escape, rather than go on judging the behaviour that failed.
            return TransitState(CreateInstance(ePLANNING_TRAPOCCURRED), 1);
        default:
            return this;
    }
}

AStateHoming* CStateHomingEscaping::DriveTrapEscape(int result) {
    switch (result) {
        case eTRAP_MONITOR_ESCAPED_HOMING:
            // The escape is stopped before planning takes over, because planning may send a path
            // of its own.
            m_poNavigationServiceMessage->StopBehavior(1);
            return TransitState(CStateHomingPlanning::CreateInstance(CStateHomingPlanning::eESCAPING_ESCAPED),
                                1);
        case eTRAP_MONITOR_TIMEOUT_SMALL_REGION:
        case eTRAP_MONITOR_TIMEOUT_LARGE_REGION:
            m_poNavigationServiceMessage->StopBehavior(1);
            return TransitState(CStateHomingPlanning::CreateInstance(CStateHomingPlanning::eTRAPTIMEOUT), 1);
        case eTRAP_MONITOR_FIRST_CHECK:
        case eTRAP_MONITOR_SMALL_REGION:
        case eTRAP_MONITOR_LARGE_REGION:
            break;
        default:
            NAVI_PrintAt(eDEBG_ERROR, "\n[CStateHomingEscaping] Invalid Trap Status! - %d\n", result);
            break;
    }
    // An unchanged verdict sends nothing, so the running escape is not restarted at every
    // response. For example, the first check is sent and stored, a following small-region verdict
    // differs and is sent, a second small-region verdict is skipped, and a large-region one is
    // sent again.
    if (result == eTRAP_MONITOR_FIRST_CHECK || result != s_nLastHomingTrapCondition) {
        NAVI_Print("\n[CStateHomingEscaping] Behavior Trap : %d -> %d\n", s_nLastHomingTrapCondition, result);
        CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(PlanningMap());
        m_poNavigationServiceMessage->TrapEscape(poMonitor->GetDistToWall(result),
                                                 poMonitor->GetDesiredV(result),
                                                 poMonitor->GetResponsePeriod(), true);
        s_nLastHomingTrapCondition = result;
    }
    // From here on Run judges trap responses instead of starting the trap again.
    return TransitState(CreateInstance(eESCAPING_ESCAPETRAP), 0);
}
