// Translation of the other services' notifications into application events: sensor events of
// "/DAS", behaviour results of "/Navi", planner results, motion reports, SLAM events and voice
// codes.
#include <cstring>

#include "Event/event_service.h"
#include "catalog/application_events.h"
#include "catalog/behavior_numbers.h"
#include "catalog/das_service_message.h"
#include "catalog/event_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "catalog/slam_service_message.h"
#include "catalog/sound_service_message.h"
#include "osal/debug.h"

namespace {

// Wheel-drop bits of the service.
constexpr uint32_t kDropActive = 0x01;
// The side bits are set from bumper events, while kDropActive is set from the wheel-drop event.
// Both wheels down without the latter gives 0x02 | 0x04 = 6.
constexpr uint32_t kDropLeft = 0x02;
constexpr uint32_t kDropRight = 0x04;
// Bits of the bumper event.
constexpr uint32_t kLeftDropped = 0x1000000;
// Going down and coming back have separate bits, so an event word with neither of them says
// nothing about that wheel and must leave its state alone.
constexpr uint32_t kLeftBack = 0x2000000;
constexpr uint32_t kRightDropped = 0x4000000;
constexpr uint32_t kRightBack = 0x8000000;
constexpr uint32_t kAccBump = 0x1000;

constexpr int kMotionBumping = 11;
constexpr int kMotionDoorsill = 14;

// Sub-codes of the responses.
constexpr uint8_t kSubCodeMapReuse = 4;
constexpr uint8_t kSubCodeIntermediate = 6;
constexpr uint8_t kSubCodeCheckUss = 7;
constexpr int kBackMovingGyroOnly = 4;
constexpr int kBackMovingCheckUss = 2;
constexpr float kBackMovingTheta = 180.0f;

// Byte position of the step word in a back-moving result. A payload of fewer than 60 bytes makes
// ReadWord return 0, which is then handled as step 0.
constexpr size_t kBackMovingStepOffset = 56;

// Reads four bytes in the byte order of the machine, using memcpy so that the offset needs no
// alignment. Both the stated length and the real capacity must cover the word; otherwise the
// result is 0, which a caller cannot tell from a genuine zero. Callers for whom that matters check
// the length first.
uint32_t ReadWord(AServiceMessage* message, size_t offset) {
    uint32_t nWord = 0;
    const int nEnd = static_cast<int>(offset + sizeof(nWord));
    if (message->GetMessagePayloadLength() >= nEnd && message->GetPayloadCapacity() >= nEnd)
        memcpy(&nWord, message->GetPayload() + offset, sizeof(nWord));
    return nWord;
}

// The bit number must lie in 0 to 31, since shifting a 32-bit word by 32 or more is undefined in
// C++.
bool Bit(uint32_t word, int bit) {
    return ((word >> bit) & 1u) != 0;
}

}  // namespace

// The payload starts with a type word and a parameter word. A message shorter than DasEvent_t is
// dropped here, because ReadWord would turn the lacking words into zeros and zero is a meaningful
// parameter for several types. Record fields are written before the Publish that announces them;
// keep that order when adding a case.
void CEventService::HandleDasEvent(AServiceMessage* message) {
    if (message->GetMessagePayloadLength() < static_cast<int>(sizeof(DasEvent_t)))
        return;
    const uint32_t nType = ReadWord(message, 0);
    const uint32_t nParam = ReadWord(message, 4);
    EventRobotState_t& stRecord = Record();
    switch (nType) {
        case eDASEVENT_BATTERY:
            // Only the low byte is the level: a parameter of 0x164 is stored as 0x64, that is 100.
            stRecord.m_nBatteryLevel = static_cast<uint8_t>(nParam & 0xFF);
            m_nLastBatteryLevel = stRecord.m_nBatteryLevel;
            Publish(eROBOEVENT_NOTICE_BATTERY_LEVEL);
            break;
        case eDASEVENT_DUSTBIN:
            // Parameter 0 becomes 1, parameter 8 becomes 2 and anything else 0.
            // HandleDasCurrentState uses the same record values, with 8 being its bit 3.
            stRecord.m_nDustBin = nParam == 0 ? 1 : (nParam == 8 ? 2 : 0);
            Publish(eROBOEVENT_EMERGENCY_DUSTBIN);
            break;
        case eDASEVENT_BUMPER:
            HandleDasBumper(nParam);
            break;
        case eDASEVENT_WHEEL_ENCODER:
            // The bits are tested in order, so 0x3000 is stored as 1, not 2. A parameter with none
            // of the tested bits is still published, with the m_nWheelError already in the record.
            if ((nParam & 0x1000) != 0) {
                stRecord.m_nWheelError = 1;
            } else if ((nParam & 0x2000) != 0) {
                stRecord.m_nWheelError = 2;
            } else if ((nParam & 0xC000) != 0) {
                // This leaves the whole switch, so a word with only 0x4000 or 0x8000 of these bits
                // set is not published.
                break;
            }
            Publish(eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR);
            break;
        case eDASEVENT_SENSORINIT:
            HandleDasSensorInit(nParam);
            break;
        case eDASEVENT_WHEEL_STUCK:
            // Only a wheel that sticks is an emergency: "free again" (0x100000, 0x200000) ends
            // nothing and must not stop a working robot.
            if (nParam == 0x100) {
                // The flag is not taken back by the "free again" parameters below;
                // HandleDasCurrentState rewrites it from bit 8 of the state word.
                stRecord.m_nWheelStuckLeft = 1;
                Publish(eROBOEVENT_EMERGENCY_WHEEL_STUCK_LEFT);
            } else if (nParam == 0x200) {
                stRecord.m_nWheelStuckRight = 1;
                Publish(eROBOEVENT_EMERGENCY_WHEEL_STUCK_RIGHT);
            } else if (nParam == 0x100000 || nParam == 0x200000) {
                DEBG_Print(eDEBG_INFO, "CEventService - %s wheel free again\n",
                           nParam == 0x100000 ? "left" : "right");
            }
            break;
        case eDASEVENT_MOP:
            // Only these two exact values are accepted. Any other parameter leaves the record as
            // it was and publishes nothing.
            if (nParam == 0 || nParam == 0x1000000) {
                stRecord.m_nMop = nParam == 0 ? 0 : 1;
                Publish(eROBOEVENT_NOTICE_MOP);
            }
            break;
        case eDASEVENT_WHEEL_DROP:
            if (nParam == 0x40) {
                // Mapping is switched off before the drop is announced. Putting the wheels back
                // does not switch it on again: that happens when recovery ends, in
                // HandleRecoveryFailure or in the recovery success case of HandleSLAM.
                m_poNavigationServiceMessage->RequestMappingEnable(0);
                stRecord.m_nWheelDrop = 1;
                // While this bit is set, HandleDasBumper only tracks the sides and publishes
                // nothing, so one lift is not announced a second time by the bumper events.
                m_nWheelDrop |= kDropActive;
                Publish(eROBOEVENT_EMERGENCY_WHEEL_DROP);
            } else if (nParam == 0x4000000) {
                stRecord.m_nWheelDrop = 0;
                // Clears the side bits together with kDropActive, so the next bumper event starts
                // from a state with no wheel down.
                m_nWheelDrop = 0;
                Publish(eROBOEVENT_EMERGENCY_WHEEL_DROP);
            }
            break;
        // A parameter that is neither carpet nor normal keeps the last known floor, which is then
        // published again.
        case eDASEVENT_FLOOR:
            if (nParam == eDASEVENTPARAM_FLOOR_CARPET)
                m_nFloor = 1;
            else if (nParam == eDASEVENTPARAM_FLOOR_NORMAL)
                m_nFloor = 0;
            DEBG_Print(eDEBG_INFO, "CEventService::HandleDASFloor(%d)\n", m_nFloor);
            // With the function disabled the floor is still remembered in m_nFloor, because
            // HandleMotion passes it along with the reverse state; only the record and the notice
            // are left out.
            if (!Has(eEVENTFUNC_SMARTTURBO_DISABLE)) {
                stRecord.m_nFloor = static_cast<uint8_t>(m_nFloor);
                Publish(eROBOEVENT_NOTICE_FLOOR);
            }
            break;
        case eDASEVENT_AGITATOR:
            // The comparison is with whole values, not bits: 1 becomes 2, 0x10000000 becomes 1,
            // and a word combining both becomes 0.
            stRecord.m_nAgitator = nParam == 1 ? 2 : (nParam == 0x10000000 ? 1 : 0);
            Publish(eROBOEVENT_EMERGENCY_AGITATOR);
            break;
        case eDASEVENT_SUCTION:
            stRecord.m_nSuction = nParam == 2 ? 2 : (nParam == 0x20000000 ? 1 : 0);
            Publish(eROBOEVENT_EMERGENCY_SUCTION);
            break;
        case eDASEVENT_CHARGER:
            // Bits 25, 30 and 31 alone give 1, 2 and 3. Since whole values are compared, a
            // combination such as 0xC0000000 gives 0 here, whereas HandleDasCurrentState would
            // take the highest bit and give 3.
            stRecord.m_nChargerContact =
                nParam == 0x2000000 ? 1 : (nParam == 0x40000000 ? 2 : (nParam == 0x80000000u ? 3 : 0));
            m_nLastDockState = stRecord.m_nChargerContact;
            Publish(eROBOEVENT_NOTICE_CHARGER_CONTACT);
            break;
        case eDASEVENT_RESPONSE_STATE:
            HandleDasCurrentState(nParam);
            break;
        default:
            break;
    }
}

// What a bumper word does to the wheels depends on m_nWheelDrop. With kDropActive set the sides
// are tracked silently; with no bit set a dropped side starts a new drop; with only side bits set,
// a returning wheel clears its own bit and the remainder is published.
void CEventService::HandleDasBumper(uint32_t param) {
    EventRobotState_t& stRecord = Record();
    if ((m_nWheelDrop & kDropActive) != 0) {
        // If one word carries both bits of a wheel, dropped wins over back.
        if ((param & kLeftDropped) != 0)
            m_nWheelDrop |= kDropLeft;
        else if ((param & kLeftBack) != 0)
            m_nWheelDrop &= ~kDropLeft;
        if ((param & kRightDropped) != 0)
            m_nWheelDrop |= kDropRight;
        else if ((param & kRightBack) != 0)
            m_nWheelDrop &= ~kDropRight;
        // Clearing both sides does not end the drop: kDropActive stays until the wheel-drop event
        // with 0x4000000 arrives.
        return;
    }
    if (m_nWheelDrop == 0) {
        // Both sides may go down in one word: 0x5000000 gives 0x02 | 0x04, so 6 is published once
        // instead of 2 and 4 one after the other.
        m_nWheelDrop = (param & kLeftDropped) != 0 ? kDropLeft : 0;
        if ((param & kRightDropped) != 0)
            m_nWheelDrop |= kDropRight;
        if (m_nWheelDrop != 0) {
            stRecord.m_nWheelDrop = static_cast<uint8_t>(m_nWheelDrop);
            Publish(eROBOEVENT_EMERGENCY_WHEEL_DROP);
        }
        return;
    }
    bool bCleared = false;
    // A "back" bit counts only for a wheel recorded as down. With both down (6), 0x2000000 clears
    // the left bit and 4 is published; the later 0x8000000 brings it to 0, which is published as
    // well, so that listeners learn the drop is over.
    if ((m_nWheelDrop & kDropLeft) != 0 && (param & kLeftBack) != 0) {
        m_nWheelDrop &= ~kDropLeft;
        bCleared = true;
    }
    if ((m_nWheelDrop & kDropRight) != 0 && (param & kRightBack) != 0) {
        m_nWheelDrop &= ~kDropRight;
        bCleared = true;
    }
    if (bCleared) {
        stRecord.m_nWheelDrop = static_cast<uint8_t>(m_nWheelDrop);
        Publish(eROBOEVENT_EMERGENCY_WHEEL_DROP);
    }
    if (VoiceExceptionHolds() && m_nLastMotion == kMotionBumping && (param & kAccBump) != 0) {
        m_oAccBumpTime = OSAC::CTimeStamp::GetDateTime();
        DEBG_Print(eDEBG_INFO, "CEventService - Acc Bumping (%ld.%ld)\n",
                   static_cast<long>(m_oAccBumpTime.m_nSeconds),
                   static_cast<long>(m_oAccBumpTime.m_nMicroSeconds));
    }
}

// Receives the outcome of a sensor initialisation, such as the one HandleBehaviorBackMoving
// requests at step 0. Gyro-only and pose results finish the back-moving, a map reuse result
// finishes the initialisation, and any other parameter is only logged.
void CEventService::HandleDasSensorInit(uint32_t param) {
    DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleDASSensorInit, nEventParam = 0x%08x***\n", param);
    EventRobotState_t& stRecord = Record();
    if (param == eDASEVENTPARAM_SENSORINIT_GYROONLY || param == eDASEVENTPARAM_SENSORINIT_POSE) {
        // The user stopped the robot in the message before: no back-moving completion.
        const EventRobotState_t& stPrev = PrevRecord();
        const uint8_t nCode = stPrev.m_nInputCode;
        // Code 0x14 counts as a stop only for the pose result. The same code before a gyro-only
        // result still lets the completion be published. A smart voice command of 2 counts only if
        // the input came from the phone.
        const bool bStopped = nCode == 3 || nCode == 0x12 || nCode == 0x13 || nCode == 0x15 ||
                              nCode == 0x16 || (nCode == 0x14 && param == eDASEVENTPARAM_SENSORINIT_POSE) ||
                              (stPrev.m_nInputType == eROBOINPUT_PHONE && stPrev.m_nSmartVoiceCommand == 2);
        if (bStopped) {
            DEBG_Print(eDEBG_INFO,
                       "\n*** CEventService::HandleDASSensorInit, Stop BackMoving, InputCode(%d)***\n",
                       nCode);
            return;
        }
        DEBG_Print(eDEBG_INFO,
                   "\n*** CEventService::HandleDASSensorInit, unInputType : %d, unInputCode : %d ***\n",
                   stPrev.m_nInputType, nCode);
        DEBG_Print(eDEBG_INFO,
                   "\n*** CEventService::HandleDASSensorInit, eEVENT_RESPONSE_INTERMEDIATE ***\n");
        // HandleBehaviorBackMoving publishes the same event at step 1 with sub-code 0, 4 or 7, so
        // 6 is what marks a completion that came from the sensor initialisation.
        stRecord.m_nSubCode = kSubCodeIntermediate;
        Publish(eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE);
    } else if (param == eDASEVENTPARAM_SENSORINIT_MAPREUSE) {
        DEBG_Print(eDEBG_INFO,
                   "\n*** CEventService::HandleDASSensorInit, Publish Initialize Complete MapReuse ***\n");
        stRecord.m_nSubCode = kSubCodeMapReuse;
        Publish(eROBOEVENT_RESPONSE_INITIALIZE_COMPLETE);
    }
}

// Rebuilds the record from one state word and publishes once at the end. For example, 0x40000140
// has bits 6, 8 and 30: wheel drop 1, left wheel stuck 1, charger contact 2, and, as bits 2 and 3
// are clear, dustbin 1. The service's own m_nWheelDrop bits are not touched here.
void CEventService::HandleDasCurrentState(uint32_t state) {
    EventRobotState_t& stRecord = Record();
    stRecord.m_nWheelDrop = Bit(state, 6) ? 1 : 0;
    stRecord.m_nWheelStuckLeft = Bit(state, 8) ? 1 : 0;
    stRecord.m_nWheelStuckRight = Bit(state, 9) ? 1 : 0;
    stRecord.m_nAgitator = Bit(state, 0) ? 1 : 0;
    stRecord.m_nSuction = Bit(state, 1) ? 2 : 0;
    // Bit 3 is looked at first, so it gives 2 whatever bit 2 says. Bit 2 works the other way
    // round: its absence gives 1.
    stRecord.m_nDustBin = Bit(state, 3) ? 2 : (!Bit(state, 2) ? 1 : 0);
    stRecord.m_nMop = Bit(state, 24) ? 1 : 0;
    // The highest bit wins when several are set, so bits 25 and 30 together give 2.
    stRecord.m_nChargerContact = Bit(state, 31) ? 3 : (Bit(state, 30) ? 2 : (Bit(state, 25) ? 1 : 0));
    m_nFloor = Bit(state, 7) ? 1 : 0;
    // m_nFloor follows the sensor in either case, but with the function disabled the record shows
    // 0 even on carpet.
    stRecord.m_nFloor = m_nFloor == 1 && !Has(eEVENTFUNC_SMARTTURBO_DISABLE) ? 1 : 0;
    Publish(eROBOEVENT_RESPONSE_CURRENT_STATE);
}

void CEventService::HandleRecoveryFailure() {
    DEBG_Print(eDEBG_INFO,
               "\n*** CEventService::HandleBehaviorRecovery, eROBOEVENT_RESPONSE_RECOVERY_FAILURE ***\n");
    // Mapping was switched off when the wheels dropped and has to run again even though recovery
    // failed; the success path in HandleSLAM does the same.
    m_poNavigationServiceMessage->RequestMappingEnable(1);
    PublishBare(eROBOEVENT_RESPONSE_RECOVERY_FAIL);
}

// The payload starts with the behaviour and its status. The switch translates the outcome of each
// behaviour it knows, and the stuck statuses are then treated separately for every behaviour.
void CEventService::HandleBehavior(AServiceMessage* message) {
    const int nBehavior = static_cast<int>(ReadWord(message, 0));
    const int nStatus = static_cast<int>(ReadWord(message, 4));
    const bool bComplete = nStatus == eBEHAVIOR_STATUS_COMPLETE;
    // Timeout and exception count as one failure for spot, diagnosis and docking. The come-here
    // case tells them apart and therefore tests nStatus itself.
    const bool bFailed = nStatus == eBEHAVIOR_STATUS_EXCEPTION || nStatus == eBEHAVIOR_STATUS_TIMEOUT;
    switch (nBehavior) {
        case eNAVIGATION_BEHAVIOR_SPOT:
        case eNAVIGATION_BEHAVIOR_DIAGNOSIS:
            DEBG_Print(eDEBG_INFO,
                       nBehavior == eNAVIGATION_BEHAVIOR_SPOT
                           ? "\n*** CEventService::HandleBehaviorSpot nCompletedCondition = %d***\n"
                           : "\n*** CEventService::HandleBehaviorDiagnosis nCompletedCondition = %d***\n",
                       nStatus);
            if (bComplete)
                PublishBare(eROBOEVENT_RESPONSE_WORKING_COMPLETE);
            else if (bFailed)
                PublishBare(eROBOEVENT_RESPONSE_WORKING_EXCEPTION);
            break;
        case eNAVIGATION_BEHAVIOR_DOCKING:
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleBehaviorDocking nCompletedCondition = %d***\n",
                       nStatus);
            if (bComplete)
                PublishBare(eROBOEVENT_RESPONSE_DOCKING_COMPLETE);
            else if (bFailed)
                PublishBare(eROBOEVENT_RESPONSE_NEED_SEARCH);
            break;
        case eNAVIGATION_BEHAVIOR_BACKMOVING:
            // The step is read whatever the status is; HandleBehaviorBackMoving ignores it unless
            // the status is complete.
            HandleBehaviorBackMoving(nStatus, static_cast<int>(ReadWord(message, kBackMovingStepOffset)));
            break;
        case eNAVIGATION_BEHAVIOR_RECOVERY:
            // The status is not consulted: any result of this behaviour is taken as a failure,
            // while success is reported by the SLAM service and handled in HandleSLAM.
            HandleRecoveryFailure();
            break;
        case eNAVIGATION_BEHAVIOR_COMEHERE:
            DEBG_Print(eDEBG_INFO,
                       "\n*** CEventService::HandleBehaviorComeHere nCompletedCondition = %d***\n", nStatus);
            if (bComplete) {
                PublishBare(eROBOEVENT_RESPONSE_COMEHERE_COMPLETE);
            } else if (nStatus == eBEHAVIOR_STATUS_EXCEPTION) {
                PublishBare(eROBOEVENT_RESPONSE_WORKING_EXCEPTION);
            } else if (nStatus == eBEHAVIOR_STATUS_TIMEOUT) {
                // The sub-code is reset because the record may still hold one from an earlier
                // event, and Publish would announce this status with it.
                Record().m_nSubCode = 0;
                Publish(eROBOEVENT_RESPONSE_WORKING_STATUS);
            }
            break;
        default:
            break;
    }
    // Placed after the switch so that it also covers behaviours the switch does not list. A stuck
    // status is neither complete nor failed, so the spot, diagnosis, docking and come-here cases
    // have published nothing for it.
    if (nStatus == eBEHAVIOR_STATUS_LOGICAL_STUCK || nStatus == eBEHAVIOR_STATUS_LOGICAL_STUCK_CONFIRM) {
        const bool bConfirm = nStatus == eBEHAVIOR_STATUS_LOGICAL_STUCK_CONFIRM;
        DEBG_Print(eDEBG_INFO,
                   bConfirm ? "CEventService - Logical Stuck Confirm Occurred (%d)\n"
                            : "CEventService - Logical Stuck Occurred (%d)\n",
                   nBehavior);
        // A nonzero m_nNoWatchdog suppresses the event but not the log line above.
        if (m_nNoWatchdog == 0) {
            Record().m_nSubCode = bConfirm ? 2 : 1;
            Publish(eROBOEVENT_EXCEPTIONAL_CONDITION);
        }
    }
}

// Back-moving reports twice. Step 0 asks for a sensor initialisation and publishes nothing, since
// HandleDasSensorInit announces that result; step 1 publishes the completion itself. Other steps
// and any status but complete have no effect beyond the log.
void CEventService::HandleBehaviorBackMoving(int status, int step) {
    DEBG_Print(
        eDEBG_INFO,
        "\n*** CEventService::HandleBehaviorBackMoving, nCompleteCondition(%d), nCompleteStep(%d)***\n",
        status, step);
    if (status != eBEHAVIOR_STATUS_COMPLETE) {
        DEBG_Print(eDEBG_INFO, "\n*** BackMoving Behavior returned COMPLETE INVALID ***\n");
        return;
    }
    EventRobotState_t& stRecord = Record();
    if (step == 0) {
        if (m_nBackMovingMode == kBackMovingGyroOnly) {
            m_poDASMessage->DasRequestSensorInit(eDASEVENTPARAM_SENSORINIT_GYROONLY, nullptr);
            DEBG_Print(eDEBG_INFO,
                       "\n*** CEventService::HandleBehaviorBackMoving, m_poDASMessage->DasRequestSensorInit "
                       "eDASEVENTPARAM_SENSORINIT_GYROONLY***\n");
        } else {
            // The pose is built from parameters that default to 0, with a fixed heading of 180. In
            // gyro-only mode no pose is passed at all.
            const PoseData_t stPose = {static_cast<float>(ParameterInt("ORIGIN_X_MM", 0)),
                                       static_cast<float>(ParameterInt("ORIGIN_Y_MM", 0)), kBackMovingTheta};
            m_poDASMessage->DasRequestSensorInit(eDASEVENTPARAM_SENSORINIT_POSE, &stPose);
            DEBG_Print(eDEBG_INFO,
                       "\n*** CEventService::HandleBehaviorBackMoving, m_poDASMessage->DasRequestSensorInit "
                       "eDASEVENTPARAM_SENSORINIT_POSE***\n");
        }
        // 0 is none of the input codes that HandleDasSensorInit takes for a stop when it examines
        // the previous record.
        stRecord.m_nInputCode = 0;
    } else if (step == 1) {
        // Starts from 0 so that a sub-code left by an earlier event is not published when neither
        // condition below applies.
        stRecord.m_nSubCode = 0;
        // The flag is set by HandleSLAM when the map for reuse is ready, so the SLAM service is
        // told to proceed only after the robot has finished moving back.
        if (m_nMapReuse == 1) {
            stRecord.m_nSubCode = kSubCodeMapReuse;
            if (m_poSLAMServiceMessage != nullptr)
                m_poSLAMServiceMessage->RequestSLAMEvent(eSLAMSERVICE_REQUEST_MAP_REUSE_PROCEED, nullptr);
            DEBG_Print(eDEBG_INFO,
                       "\n*** CEventService::HandleBehaviorBackMoving, Request "
                       "eSLAMSERVICE_REQUEST_MAP_REUSE_PROCEED ***\n");
        }
        // Tested last on purpose of precedence: with map reuse and this mode together, 7 replaces
        // 4 in the event, although the proceed request has already been sent.
        if (m_nBackMovingMode == kBackMovingCheckUss) {
            stRecord.m_nSubCode = kSubCodeCheckUss;
            DEBG_Print(
                eDEBG_INFO,
                "\n*** CEventService::HandleBehaviorBackMoving, eEVENT_BACKMOVING_INITIALIZE_CHECKUSS ***\n");
        }
        Publish(eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE);
        DEBG_Print(eDEBG_INFO,
                   "\n*** CEventService::HandleBehaviorBackMoving, Publish "
                   "eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE ***\n");
        // The flag serves one back-moving only; left set, it would send the proceed request again
        // at the next one.
        m_nMapReuse = 0;
    }
}

// Plan results, plan status and auto docking carry their value in the message parameter, while the
// diagnosis result is a payload word.
void CEventService::HandlePlanAndNavigation(AServiceMessage* message) {
    const int nParam = message->GetMessageParam();
    switch (message->GetMessageType()) {
        case ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE:
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandlePlannerComplete nMsgParam = %d***\n", nParam);
            // The results fall into groups: 0, 3 and 6 are completion, 1 and 4 trap timeout, 2, 5
            // and 7 exception, 8 to 10 homing. Any other number is logged and not published.
            if (nParam == 0 || nParam == 3 || nParam == 6) {
                PublishBare(eROBOEVENT_RESPONSE_WORKING_COMPLETE);
            } else if (nParam == 1 || nParam == 4) {
                PublishBare(eROBOEVENT_RESPONSE_WORKING_TRAP_TIMEOUT);
            } else if (nParam == 2 || nParam == 5 || nParam == 7) {
                PublishBare(eROBOEVENT_RESPONSE_WORKING_EXCEPTION);
            } else if (nParam >= 8 && nParam <= 10) {
                // Shifts the homing results to sub-codes starting at one: 8 becomes 1, 9 becomes 2
                // and 10 becomes 3.
                Record().m_nSubCode = static_cast<uint8_t>(nParam - 7);
                Publish(eROBOEVENT_RESPONSE_HOMING_COMPLETE);
            }
            break;
        case ePLANNINGSERVICE_PUBLISH_PLAN_STATUS:
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandlePlannerStatus nMsgParam = %d***\n", nParam);
            Record().m_nSubCode = static_cast<uint8_t>(nParam & 0xFF);
            Publish(eROBOEVENT_RESPONSE_WORKING_STATUS);
            break;
        case eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT:
            // Without this test a short message would be published as result 0, because that is
            // what ReadWord returns for it.
            if (message->GetMessagePayloadLength() < 4) {
                DEBG_Print(eDEBG_INFO, "EventService - Receive Wrong Diagnosis Result\n");
                break;
            }
            m_poEventServiceMessage->PublishDiagnosisResult(ReadWord(message, 0));
            break;
        case eNAVIGATIONSERVICE_PUBLISH_AUTODOCKING:
            Record().m_nAutoDocking = nParam == 1 ? 1 : 0;
            Publish(eROBOEVENT_RESPONSE_AUTODOCKING);
            break;
        default:
            break;
    }
}

void CEventService::HandleMotion(AServiceMessage* message) {
    const int nParam = message->GetMessageParam();
    switch (message->GetMessageType()) {
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE: {
            // Without voice commands the motion is not followed at all, so m_nLastMotion keeps its
            // earlier value.
            if (!Has(eEVENTFUNC_VOICE_COMMAND))
                break;
            // Kept so that the first motion after a bump or doorsill is logged too, which shows in
            // the log when that phase ended.
            const int nPrevious = m_nLastMotion;
            m_nLastMotion = static_cast<int>(ReadWord(message, 0));
            const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
            const long nSeconds = static_cast<long>(oNow.m_nSeconds);
            const long nMicro = static_cast<long>(oNow.m_nMicroSeconds);
            if (m_nLastMotion == kMotionBumping)
                DEBG_Print(eDEBG_INFO, "CEventService:HandleMotionState - BUMPING (%ld.%06ld)\n", nSeconds,
                           nMicro);
            else if (m_nLastMotion == kMotionDoorsill)
                DEBG_Print(eDEBG_INFO, "CEventService:HandleMotionState - DOORSILL (%ld.%06ld)\n", nSeconds,
                           nMicro);
            else if (nPrevious == kMotionBumping || nPrevious == kMotionDoorsill)
                DEBG_Print(eDEBG_INFO, "CEventService:HandleMotionState - %d (%ld.%06ld)\n", m_nLastMotion,
                           nSeconds, nMicro);
            // Must come after m_nLastMotion is updated, because VoiceExceptionHolds judges by it.
            // The stamp opens the period in which HandleSound ignores a pause command.
            if (VoiceExceptionHolds()) {
                m_oAccBumpTime = oNow;
                DEBG_Print(eDEBG_INFO, "Set to Ignore Clap Condition\n");
            }
            break;
        }
        case eMOTIONSERVICE_PUBLISH_REVERSESTATE: {
            if (Has(eEVENTFUNC_NOTICEREVERSE_DISABLE))
                break;
            const int nState = static_cast<int>(ReadWord(message, 0));
            const uint8_t nValue = static_cast<uint8_t>(ReadWord(message, 4) & 0xFF);
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleMotionBackmovingState (%d/%d/%d) ***\n",
                       nState, nValue, m_nFloor);
            m_poEventServiceMessage->PublishEventNoticeMotionReverseState(
                nState, nValue, static_cast<EventFloor_t>(m_nFloor));
            break;
        }
        case eMOTIONSERVICE_PUBLISH_MOTIONFAIL:
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleMotionFail (%d) ***\n", nParam);
            if (nParam == 0) {
                // 0x10 lies outside the three drop bits, so the cause stays visible beside them:
                // with the left wheel down, 0x02 | 0x10 gives 0x12. The mark goes into the record
                // only, not into m_nWheelDrop.
                Record().m_nWheelDrop = static_cast<uint8_t>(m_nWheelDrop | 0x10);
                Publish(eROBOEVENT_EMERGENCY_WHEEL_DROP);
            } else if (nParam == 1) {
                PublishBare(eROBOEVENT_EMERGENCY_ROBOT_STUCK);
            } else if (nParam == 2) {
                // Differs from the 1 and 2 that the encoder event stores, so the two sources of
                // this emergency can be told apart.
                Record().m_nWheelError = 5;
                Publish(eROBOEVENT_EMERGENCY_WHEEL_ENCODERERROR);
            }
            break;
        default:
            break;
    }
}

void CEventService::HandleSLAM(AServiceMessage* message) {
    switch (message->GetMessageType()) {
        case eSLAMSERVICE_PUBLISH_KR_READY_MSG:
            PublishBare(eROBOEVENT_NOTICE_RECOVERY_READY);
            break;
        case eSLAMSERVICE_PUBLISH_KR_SUCEESS_MSG:
            // The SLAM service is optional. Without it a success message neither enables mapping
            // nor is published.
            if (m_poSLAMServiceMessage == nullptr) {
                DEBG_Print(eDEBG_INFO,
                           "\n*** CEventService::HandleSLAMKidnapRecovery, But SLAM is Disable ***\n");
                break;
            }
            DEBG_Print(
                eDEBG_INFO,
                "\n*** CEventService::HandleSLAMKidnapRecovery, eROBOEVENT_RESPONSE_RECOVERY_SUCCESS ***\n");
            m_poNavigationServiceMessage->RequestMappingEnable(1);
            PublishBare(eROBOEVENT_RESPONSE_RECOVERY_SUCCESS);
            break;
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG:
            m_poEventServiceMessage->PublishEventExtraData("VC_MAP_ROT_READY");
            break;
        case eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG:
            m_poEventServiceMessage->PublishEventExtraData("VC_MAP_ROT_ACK");
            break;
        case eSLAMSERVICE_PUBLISH_MAP_REUSE_SUCEESS_MSG:
            DEBG_Print(eDEBG_INFO,
                       "\n*** CEventService eSLAMSERVICE_PUBLISH_MAP_REUSE_SUCEESS_MSG Received ***\n");
            break;
        case eSLAMSERVICE_PUBLISH_MAP_REUSE_READY_MSG:
            if (m_poSLAMServiceMessage == nullptr) {
                DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleSLAMMapReuse, But SLAM is Disable ***\n");
                break;
            }
            DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleSLAMMapReuse Ready***\n");
            // Only remembers that the map is ready. The proceed request waits for step 1 of the
            // back-moving, which also clears the flag.
            m_nMapReuse = 1;
            m_poNavigationServiceMessage->SendMapLoad(GetParameterValue("PATH_MAP_REUSE"), 0);
            m_poNavigationServiceMessage->RequestClearCellValue(3, 0);
            break;
        default:
            break;
    }
}

// True while bits 16 to 23 of the working state are not all zero and the current motion is one the
// mode excludes: mode bit 0 stands for the doorsill, bit 1 for bumping, so mode 3 covers both.
bool CEventService::VoiceExceptionHolds() const {
    if ((m_nWorkingState & 0x00FF0000u) == 0)
        return false;
    return ((m_nVoiceExceptionMode & 1) != 0 && m_nLastMotion == kMotionDoorsill) ||
           ((m_nVoiceExceptionMode & 2) != 0 && m_nLastMotion == kMotionBumping);
}

// Compares the age of the last stamp with the margin, in microseconds. The 32-bit values wrap
// about every 71.6 minutes, but unsigned subtraction still gives the right age across a wrap:
// 0x00000010 - 0xFFFFFFF0 is 0x20, or 32. An age equal to the margin no longer holds.
bool CEventService::VoiceExceptionHoldsAt(const OSAC::CTimeStamp& now) const {
    const uint32_t nNowUs = now.m_nSeconds * 1000000u + now.m_nMicroSeconds;
    const uint32_t nBumpUs = m_oAccBumpTime.m_nSeconds * 1000000u + m_oAccBumpTime.m_nMicroSeconds;
    return nNowUs - nBumpUs < m_nVoiceIgnoreMarginUs;
}

void CEventService::HandleSound(AServiceMessage* message) {
    EventRobotState_t& stRecord = Record();
    // Cleared before the checks below, so even a sound message that is then ignored removes an
    // earlier smart voice command.
    stRecord.m_nSmartVoiceCommand = 0;
    if (!Has(eEVENTFUNC_VOICE_COMMAND) || m_nVoiceMode <= 0 || m_poSoundServiceMessage == nullptr)
        return;
    const int nCode = static_cast<int>(ReadWord(message, 0));
    // The angle is a signed 16-bit value behind the code word. It stays 0 when the payload has
    // fewer than six bytes.
    int16_t nAngle = 0;
    if (message->GetMessagePayloadLength() >= 6 && message->GetPayloadCapacity() >= 6)
        memcpy(&nAngle, message->GetPayload() + 4, sizeof(nAngle));
    DEBG_Print(eDEBG_INFO, "\n*** CEventService::HandleSoundCommand *** (%d) \n", nCode);
    stRecord.m_nInputType = eROBOINPUT_VOICE;
    stRecord.m_nAngle = 0;
    const bool bCleaning = (m_nWorkingState & 0x00FF0000u) != 0;
    switch (nCode) {
        case eVR_COMMAND_COME_HERE:
        case eVR_COMMAND_COME_HERE_NO_ANGLE:
            // Without the user's position the robot cannot be called over, so the command becomes
            // input code 9, as for an unrecognised phrase, and the actuation state is sent back.
            if (Has(eEVENTFUNC_VOICE_USERPOSE_DISABLE)) {
                stRecord.m_nInputCode = 9;
                SendActuationState(bCleaning);
            } else {
                stRecord.m_nInputCode = 1;
                // The cast keeps the bit pattern of a negative angle: -90 is stored as 65446, and
                // a reader has to convert it back to a signed value.
                stRecord.m_nAngle = static_cast<uint16_t>(nAngle);
                stRecord.m_nSubCode = nCode == eVR_COMMAND_COME_HERE ? 8 : 9;
            }
            break;
        case eVR_COMMAND_CLEAN_START:
            stRecord.m_nInputCode = 3;
            break;
        case eVR_COMMAND_CLEAN_STOP:
            stRecord.m_nInputCode = 6;
            break;
        case eVR_COMMAND_CHARGE:
            stRecord.m_nInputCode = 4;
            break;
        case eVR_COMMAND_CLEAN_HERE:
            stRecord.m_nInputCode = 5;
            break;
        case eVR_COMMAND_PAUSE_FOR_A_MOMENT: {
            const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
            const long nSeconds = static_cast<long>(oNow.m_nSeconds);
            const long nMicro = static_cast<long>(oNow.m_nMicroSeconds);
            // Asks for the time since the last stamp, not for the present motion, so a pause
            // command heard shortly after the bump has ended is still ignored.
            if (VoiceExceptionHoldsAt(oNow)) {
                DEBG_Print(eDEBG_INFO, "CEventService - Ignore VR_PAUSE_FOR_A_MOMENT (%d) (%ld.%06ld)\n",
                           m_nLastMotion, nSeconds, nMicro);
                stRecord.m_nInputCode = 9;
                SendActuationState(true);
            } else {
                DEBG_Print(eDEBG_INFO, "CEventService - accept VR_PAUSE_FOR_A_MOMENT (%d) (%ld.%06ld)\n",
                           m_nLastMotion, nSeconds, nMicro);
                stRecord.m_nInputCode = 7;
            }
            break;
        }
        case eVR_COMMAND_TIMEOUT:
        case eVR_COMMAND_NOMATCH:
        case eVR_COMMAND_REJECTED:
        case eVR_COMMAND_RECOVERY:
        case eVR_COMMAND_REQUEST_ACTUATIONMODE:
            // None of these codes asks for a movement. They share input code 9 and are answered
            // with the actuation state, which depends on whether the robot is cleaning.
            stRecord.m_nInputCode = 9;
            SendActuationState(bCleaning);
            break;
        case 0x132C:
        case eVR_COMMAND_LISTENING:
            stRecord.m_nInputCode = 8;
            break;
        case eVR_COMMAND_REQUEST_MIC_LED_OFF:
            stRecord.m_nInputCode = 10;
            break;
        default:
            // Returns instead of breaking, so an unknown code skips the Publish below. The input
            // type and angle in the record have been overwritten by then.
            return;
    }
    Publish(eROBOEVENT_COMMAND_FROM_SOUND);
}
