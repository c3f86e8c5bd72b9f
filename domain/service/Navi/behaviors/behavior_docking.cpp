/*
 * Drives a docking run from messages: a request resets the run, motion reports and bumper or
 * charger events update shared members, and sensor packets do the actual stepping. Each packet
 * passes through end-of-run and stuck checks, then contact handling, and its infrared bits are
 * merged into a window. When a window is full, the merged field is turned into an area and handed
 * to the signal search or the approach, depending on the state. Events only leave flags and
 * counters behind, so their effect on the returned status appears with a later packet. The silence
 * counters, the odometry reference and the back-off count are file statics that a new request does
 * not clear.
 */
#include "Navi/behaviors/behavior_docking.h"

#include <bitset>

#include "Navi/behaviors/behavior_table.h"
#include "Navi/behaviors/robot_moved.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/navi_print.h"

REGISTER_BEHAVIOR(CBehaviorDocking, eNAVIGATION_BEHAVIOR_DOCKING);

const char* const CBehaviorDocking::m_pcNameBehavior = "DOCKING";

namespace {

constexpr int kWindowPackets = 7;
// Packets since the request or since the centre search last ended.
constexpr int kPacketLimit = 15000;
constexpr int kDiagnosisContactLimit = 10;
constexpr int kStopMs = 100;
constexpr int kNavigationOrigin = 1;

// Silent windows are judged in groups of six; more than 30 silent groups in a row end the run.
constexpr int kSilentGroupWindows = 6;
constexpr int kSilentGroupLimit = 30;

// Packets without motion of the odometry before the robot backs off, and the back-off.
constexpr int kNoMotionLimit = 750;
constexpr int kBackOffPackets = 50;
constexpr int kBackOffVelocity = -100;

// DAS event bits.
constexpr uint32_t kChargingContact = 0x2000000;
constexpr uint32_t kFrontBumper = 0x10;
constexpr uint32_t kRearBumper = 0x20;
// Wheel current, SLAM, acceleration, OFS and gyro bumps.
constexpr uint32_t kBumpSources = 0x111300;
// Two bits, tested with a non-zero mask, so either one alone is enough.
constexpr uint32_t kWheelDropped = 0x5000000;

// Shared by every docking object and every run.
struct SilentWindows_t {
    int nWindowCount;
    int nBitSum;
    int nSilentCount;
};
// nBitSum adds up the signal bits of the current group; nSilentCount counts the silent groups in a
// row.
SilentWindows_t s_stSilentWindows = {};
// Theta, x, y of the last pose that counted as moved, in that order.
int32_t s_anOdometry[3] = {};
// Non-zero while a back-off is in progress.
int s_nBackOffCount = 0;

}  // namespace

int CBehaviorDocking::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    switch (message->GetMessageType()) {
        case eNAVIGATIONSERVICE_REQUEST_BEHAVIOR:
            HandleRequest(message);
            return eBEHAVIOR_STATUS_RUNNING;
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE:
            NotifyMotionStateChange(message);
            return eBEHAVIOR_STATUS_RUNNING;
        case eDASSERVICE_PUBLISH_EVENT:
            HandleDasEvent(message);
            return eBEHAVIOR_STATUS_RUNNING;
        case eDASSERVICE_PUBLISH_SENSORDATA:
            return ExcuteBehaviorDocking(message);
        default:
            return eBEHAVIOR_STATUS_RUNNING;
    }
}

int CBehaviorDocking::SetMopAttachment(bool attached) {
    m_bMopAttached = attached;
    NAVI_Print("[CBehaviorDocking] mop: %d\n", attached ? 1 : 0);
    return 0;
}

// A request with another parameter keeps the docking type of the previous one but still restarts
// the run in full.
void CBehaviorDocking::HandleRequest(AServiceMessage* message) {
    if (message->GetMessageParam() == eNAVIGATION_BEHAVIOR_DOCKING) {
        // A request too short for its mode reads as ordinary docking.
        if (ReadPayloadWord(message, 0) != 0) {
            m_nDockingType = eDOCKINGTYPE_DIAGNOSIS;
            NAVI_Print("[CBehaviorDocking]:DOCKING STARTED WITH DIAGNOSIS\n");
        } else {
            m_nDockingType = eDOCKINGTYPE_NORMAL;
            NAVI_Print("[CBehaviorDocking]:DOCKING STARTED WITH NORMAL\n");
        }
    }
    InitBehaviorDocking(1);
}

// With full 0, used after a logical stuck, the packet and contact counts are not cleared here, so
// a robot that keeps getting stuck still runs into their limits.
int CBehaviorDocking::InitBehaviorDocking(int full) {
    // Assigns only the DockingRun_t base part, which puts its members back to their defaults; the
    // state and step must therefore be set after it.
    static_cast<DockingRun_t&>(*this) = DockingRun_t{};
    if (full != 0) {
        m_nPacketCount = 0;
        m_nContactedCount = 0;
    }
    if (m_nDockingType == eDOCKINGTYPE_DIAGNOSIS) {
        m_nState = eSTARTSTATE_DOCKINGSTART;
        m_nFindCenterStep = eFINDCENTER_FOUND;
    } else {
        m_nState = eDOCKINGSTATE_FAR_SEARCH;
        m_nFindCenterStep = eFINDCENTER_CHECK;
    }
    NAVI_Print("[CBehaviorDocking] : Docking behavior initialized type %d\n", full);
    return 0;
}

int CBehaviorDocking::NotifyMotionStateChange(AServiceMessage* message) {
    CMotionServiceMessage oReport(message);
    m_nMotionId = oReport.GetMotionID();
    m_nMotionState = oReport.GetMotionState();
    return 0;
}

void CBehaviorDocking::HandleDasEvent(AServiceMessage* message) {
    const uint32_t nCode = static_cast<uint32_t>(ReadPayloadWord(message, 0));
    const uint32_t nBits = static_cast<uint32_t>(ReadPayloadWord(message, 4));
    if (nCode == eDASEVENT_CHARGER) {
        // An exact comparison: the contact bit together with another bit does not count as docked.
        if (nBits == kChargingContact)
            Docked();
        return;
    }
    if (nCode != eDASEVENT_BUMPER)
        return;
    // Needs both the bumper bit and a source bit. For 0x130 (front, rear and one source) an
    // uncontacted robot away from the wall takes this branch, while a contacted one falls through
    // to the rear branch.
    if ((nBits & kFrontBumper) != 0 && (nBits & kBumpSources) != 0 && !m_bContacted && !m_bNearWall) {
        NAVI_Print("[CBehaviorDocking]:SEND BUMPING EVENT TO DOCKING BEHAVIOR %d\n", static_cast<int>(nBits));
        Contacted();
    } else if ((nBits & kRearBumper) != 0) {
        if ((nBits & kBumpSources) != 0 && m_bContacted) {
            NAVI_Print("[CBehaviorDocking]:REAR BUMPER OCCURRED!\n");
            // The back move stops at its next packet.
            if (m_nBackMoveCount > 0)
                m_nBackMoveCount = 1000;
        }
    } else if ((nBits & kWheelDropped) != 0 && !m_bContacted && !m_bNearWall) {
        WheelDrop();
    }
    if (m_nState == eDOCKINGSTATE_RUBBING && (nBits & kBumpSources) != 0)
        m_bRubBump = true;
}

int CBehaviorDocking::ExcuteBehaviorDocking(AServiceMessage* message) {
    const SensorData_t* pstPacket = CopyRobotPose(message);
    if (pstPacket == nullptr)
        return eBEHAVIOR_STATUS_RUNNING;
    m_stSensor = *pstPacket;
    SensorData_t* pstSensor = &m_stSensor;
    if (m_bDocked) {
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        return eBEHAVIOR_STATUS_COMPLETE;
    }
    // Tested before the increment: with no reset in between, 15001 packets pass and the next one
    // ends the run.
    if (m_nPacketCount > kPacketLimit) {
        m_nPacketCount = 0;
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    ++m_nPacketCount;
    // Returns 1 only when a back-off has finished; the search then starts over from the initial
    // state.
    if (LogicalStuckPrevent(pstSensor) == 1) {
        InitBehaviorDocking(0);
        return eBEHAVIOR_STATUS_RUNNING;
    }
    if (m_nDockingType == eDOCKINGTYPE_DIAGNOSIS && m_nContactedCount >= kDiagnosisContactLimit) {
        NAVI_Print("[CBehaviorDocking]:DIAGNOSIS DOCKING FAILED\n");
        m_poMotionMessage->Stop(kStopMs, kNavigationOrigin);
        return eBEHAVIOR_STATUS_EXCEPTION;
    }
    DockClimb(pstSensor);
    if (m_bContacted && m_nState == eDOCKINGSTATE_RUBBING && RubDock() == 1)
        return eBEHAVIOR_STATUS_RUNNING;
    // RetryBackMove stands on the left so that it runs on every packet that gets here; the state
    // only decides whether its result ends the packet. Swapping the operands would skip the call
    // in the earlier states.
    if (RetryBackMove() == 1 && m_nState >= eDOCKINGSTATE_CONTACT)
        return eBEHAVIOR_STATUS_RUNNING;
    // Returns 1 for six packets out of seven, so everything below runs once per window.
    if (UpdateDockingIRValue(pstSensor) == 1)
        return eBEHAVIOR_STATUS_RUNNING;
    if (NoSignal(pstSensor) == 1)
        return eBEHAVIOR_STATUS_EXCEPTION;
    m_nArea = EstimateArea(m_nPositionField);
    if (m_nArea != 0)
        m_nLostCount = 0;
    if (m_nState == eDOCKINGSTATE_FAR_SEARCH || m_nState == eDOCKINGSTATE_WALL_ESCAPE ||
        m_nState == eDOCKINGSTATE_CENTER_SEARCH)
        return RunSignalSearch(pstSensor);
    return RunApproach(pstSensor);
}

int CBehaviorDocking::LogicalStuckPrevent(SensorData_t* sensor) {
    const int32_t anOdometry[3] = {sensor->m_nOdometryTheta, sensor->m_nOdometryXmm, sensor->m_nOdometryYmm};
    // Measured from where the odometry last moved, not packet to packet: the heading of a robot
    // held in place (pushing into two chair legs) still changes by the gyro's noise in nearly
    // every packet, and an exact comparison never saw it stand still.
    const bool bMoved = NAVI_HasMoved(anOdometry[1] - s_anOdometry[1], anOdometry[2] - s_anOdometry[2],
                                      anOdometry[0] - s_anOdometry[0]);
    m_nNoMotionCount = bMoved ? 0 : m_nNoMotionCount + 1;
    // The reference pose is frozen during a back-off. The 751st still packet starts one, that
    // packet and the next 48 command the backward velocity, and the 50th clears the counts and
    // returns 1.
    if (s_nBackOffCount == 0) {
        if (bMoved) {
            for (int i = 0; i < 3; ++i)
                s_anOdometry[i] = anOdometry[i];
        }
        if (m_nNoMotionCount <= kNoMotionLimit)
            return 0;
    }
    if (++s_nBackOffCount < kBackOffPackets) {
        m_poMotionMessage->MoveByVelocity(kBackOffVelocity, 0, 0);
        return 0;
    }
    s_nBackOffCount = 0;
    NAVI_Print("[CBehaviorDocking]:LOGICAL STUCK!\n");
    m_nNoMotionCount = 0;
    return 1;
}

PositionField_t CBehaviorDocking::GetDockingIRPosition(SensorData_t* sensor) {
    return DOCKFIELD_Filtered(sensor->m_anDockingSignal);
}

PositionField_t CBehaviorDocking::GetDockingRawIRPosition(SensorData_t* sensor) {
    return DOCKFIELD_Raw(sensor->m_anDockingSignal);
}

void CBehaviorDocking::FilteredDockingSignal(PositionField_t* field) {
    DOCKFIELD_Strengthen(field);
}

int CBehaviorDocking::EstimateArea(PositionField_t field) {
    return DOCKFIELD_Area(field);
}

// ORs the bits of seven packets together, so a beam seen in just one of them counts for the
// window. Nothing is cleared here: the bits stay until ClearFields or they would mix with the next
// window.
int CBehaviorDocking::UpdateDockingIRValue(SensorData_t* sensor) {
    m_nPositionField |= GetDockingIRPosition(sensor);
    m_nRawPositionField |= GetDockingRawIRPosition(sensor);
    if (++m_nWindowCount < kWindowPackets)
        return 1;
    // Only the filtered field is closed; the raw one remains the plain OR of its packets.
    m_nPositionField = DOCKFIELD_CloseWindow(m_nPositionField);
    m_nWindowCount = 0;
    return 0;
}

// Called once per full window. The sixth window closes a group, and one bit in any of the six
// resets the silent count. The limit is passed at the 31st silent group: 31 * 6 * 7 = 1302 packets
// that reached the window.
int CBehaviorDocking::NoSignal(SensorData_t*) {
    SilentWindows_t& s = s_stSilentWindows;
    s.nBitSum += static_cast<int>(std::bitset<32>(m_nPositionField & DOCKFIELD_ALL).count());
    if (s.nWindowCount < kSilentGroupWindows - 1) {
        ++s.nWindowCount;
    } else {
        s.nSilentCount = s.nBitSum == 0 ? s.nSilentCount + 1 : 0;
        s.nWindowCount = 0;
        s.nBitSum = 0;
    }
    if (s.nSilentCount <= kSilentGroupLimit)
        return 0;
    // Cleared because the counter outlives the run; otherwise the next run would end at its first
    // window.
    s.nSilentCount = 0;
    return 1;
}

void CBehaviorDocking::ClearFields() {
    m_nPositionField = 0;
    m_nRawPositionField = 0;
}

// Prints four rows, one per receiver, with six columns of 0 or 1; it reads the filtered field, so
// it shows only zeros after ClearFields.
void CBehaviorDocking::print_debg_data() {
    // Per receiver: beam B near and far, centre near and far, beam A near and far.
    static const uint32_t kOrder[6] = {eDOCKOBS_B_NEAR,     eDOCKOBS_B_FAR,  eDOCKOBS_CENTER_NEAR,
                                       eDOCKOBS_CENTER_FAR, eDOCKOBS_A_NEAR, eDOCKOBS_A_FAR};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 6; ++i)
            NAVI_Print(i < 5 ? "%d\t" : "%d\n",
                       (m_nPositionField & DOCKFIELD_Bit(kOrder[i], r)) != 0 ? 1 : 0);
    NAVI_Print("\n\n");
}
