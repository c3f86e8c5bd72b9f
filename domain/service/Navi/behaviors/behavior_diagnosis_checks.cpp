// The diagnosis's checks: what each phase of the run counts, the counts of the DAS events and
// the failure bits of a completed run.
#include <cmath>
#include <cstdlib>

#include "Navi/behaviors/behavior_diagnosis.h"
#include "catalog/das_records.h"
#include "catalog/motion_numbers.h"
#include "catalog/motion_service_message.h"

namespace {

// The back move runs for ten checks and is stopped on the eleventh; the cliff sensors are then
// read at rest until the phase ends after the fortieth.
constexpr int kBackMoveStopCall = 11;
// Calls 12 to 40, both included, give 29 cliff readings per sensor; call 41 reads none and ends
// the phase.
constexpr int kCliffFirstCall = 12;
constexpr int kCliffLastCall = 40;
// The straight run lasts this many counted checks and one more.
constexpr int kGoCalls = 31;
// Brings raw readings to the unit of the criteria: 10000001 becomes 10000.001.
constexpr double kAccelerationScale = 0.001;
// Hundredths to whole degrees: a raw angle of -9000 becomes -90.
constexpr float kGyroScale = 0.01f;
constexpr float kGyroExpected = -90.0f;

// Normal-end limits.
constexpr int kOFSLowRunLimit = 10;
// The limit itself still passes, so the sixth deviating check sets the agitator or suction bit.
constexpr int kDeviationLimit = 5;

// Event codes and their bits, as the counts test them.
constexpr uint32_t kCodeBumper = eDASEVENT_BUMPER;
// These masks have a meaning only together with the event code: 0x100 is a wheel-current bump
// under the bumper code but a stuck left wheel under the wheel-stuck code, and 0x1000 and
// 0x1000000 are shared in the same way.
constexpr uint32_t kBumpAcceleration = 0x1000;
constexpr uint32_t kBumpGyro = 0x100000;
constexpr uint32_t kBumpLeftDropped = 0x1000000;
constexpr uint32_t kBumpRightDropped = 0x4000000;
constexpr uint32_t kBumpWheelCurrent = 0x100;
constexpr uint32_t kStuckLeft = 0x100;
constexpr uint32_t kStuckRight = 0x200;
constexpr uint32_t kAgitatorFault = 0x1;
constexpr uint32_t kSuctionFault = 0x2;
constexpr uint32_t kWheelFault1 = 0x1000;  // faults 2-4 follow
constexpr uint32_t kDustBinOut = 0x4;
constexpr uint32_t kMopAttached = 0x1000000;

// 1 when the motion has completed, -1 when it failed, else 0.
int MotionOutcome(int motionState) {
    // Relies on the numeric order of the motion states: those below COMPLETE still count as
    // moving, those above it as failed.
    if (motionState == eMOTION_STATE_COMPLETE)
        return 1;
    return motionState > eMOTION_STATE_COMPLETE ? -1 : 0;
}

}  // namespace

// Reads the last stored packet, so a packet is counted again by each check that runs before the
// next one arrives. That does no harm to the result, which asks only whether a receiver's count is
// still zero.
void CBehaviorDiagnosis::CountReceivers() {
    for (int i = 0; i < 4; ++i)
        if (m_pstSensorData->m_anDockingSignal[i] != 0)
            ++m_anCount[eCOUNT_RECEIVER_0 + i];
}

// Strictly above the criterion: with 1000, a reading of 1000 passes and 1001 counts. The counts
// add up over the phases and need not come from consecutive messages.
void CBehaviorDiagnosis::CountWheelCurrents(const SensorRawDataForDiagnosis_t* ext) {
    const int nCriterion = m_anCriteria[eCRITERION_WHEEL_CURRENT];
    if (ext->m_anWheelCurrent[0] > nCriterion)
        ++m_anCount[eCOUNT_WHEEL_CURRENT_1];
    if (ext->m_anWheelCurrent[1] > nCriterion)
        ++m_anCount[eCOUNT_WHEEL_CURRENT_2];
}

// Deviation counts in both directions, and the offset itself still passes: with 35 and an offset
// of 30, readings from 5 to 65 are in range, 4 and 66 are not.
void CBehaviorDiagnosis::CountCliffs(const SensorRawDataForDiagnosis_t* ext) {
    // 64 bits: a reading far off must not overflow the difference.
    const int64_t nCriterion = m_anCriteria[eCRITERION_CLIFF];
    for (int i = 0; i < 3; ++i)
        if (std::llabs(ext->m_anCliff[i] - nCriterion) > m_anCriteria[eCRITERION_CLIFF_OFFSET])
            ++m_anCount[eCOUNT_CLIFF_1 + i];
}

// The caller names the counts because a near reading has opposite meanings: in the 270-degree turn
// it must occur at least once, in the straight run it speaks against the sensor.
void CBehaviorDiagnosis::CountUltrasonic(int leftCount, int rightCount) {
    const int nCriterion = m_anCriteria[eCRITERION_USS];
    if (m_pstSensorData->m_anUltrasonic[0] < nCriterion)
        ++m_anCount[leftCount];
    if (m_pstSensorData->m_anUltrasonic[1] < nCriterion)
        ++m_anCount[rightCount];
}

void CBehaviorDiagnosis::CountAcceleration() {
    // Only an excess above the expected value counts, once per check at most.
    for (int i = 0; i < 3; ++i) {
        // The sign of the reading is dropped before the comparison. A magnitude below the expected
        // value gives a negative excess, which a non-negative offset does not let count.
        const double dExcess = std::fabs(m_pstSensorData->m_anAcceleration[i] * kAccelerationScale) -
                               m_anCriteria[eCRITERION_XACC + i];
        if (dExcess > m_anCriteria[eCRITERION_XACC_OFFSET + i]) {
            ++m_anCount[eCOUNT_ACCELERATION];
            return;
        }
    }
}

// With an offset of 0 even -8999 counts, because it is 0.01 degrees away from -90.
void CBehaviorDiagnosis::CheckGyro(const SensorRawDataForDiagnosis_t* ext) {
    const float fDeviation = std::fabs(ext->m_nGyroTheta * kGyroScale - kGyroExpected);
    if (fDeviation > static_cast<float>(m_anCriteria[eCRITERION_GYRO_OFFSET]))
        ++m_anCount[eCOUNT_GYRO];
}

// The phase is timed by calls, not by motion reports: a COMPLETE report during the first ten calls
// does not shorten it, and a failure is looked at only in those calls.
int CBehaviorDiagnosis::Diagnosis_1(SensorRawDataForDiagnosis_t* ext) {
    const int nCall = ++m_nBackMoveCallCount;
    CountReceivers();
    CountWheelCurrents(ext);
    if (nCall == kBackMoveStopCall) {
        m_poMotionMessage->Stop(STOP_TIME_MS, STOP_ORIGIN);
        // The phase goes on at rest after the stop, so the back move's last report is replaced
        // here; call 41 then sets COMPLETE itself.
        m_nMotionState = eMOTION_STATE_RUNNING;
        return 0;
    }
    if (nCall >= kCliffFirstCall && nCall <= kCliffLastCall) {
        CountCliffs(ext);
        return 0;
    }
    if (nCall > kCliffLastCall) {
        m_nMotionState = eMOTION_STATE_COMPLETE;
        return 1;
    }
    return m_nMotionState > eMOTION_STATE_COMPLETE ? -1 : 0;
}

// Counting comes before the outcome, so the message that finds the turn ended or failed is still
// checked.
int CBehaviorDiagnosis::Diagnosis_2(SensorRawDataForDiagnosis_t* ext) {
    CountReceivers();
    CountWheelCurrents(ext);
    CountCliffs(ext);
    return MotionOutcome(m_nMotionState);
}

int CBehaviorDiagnosis::Diagnosis_3(SensorRawDataForDiagnosis_t* ext) {
    CountUltrasonic(eCOUNT_USS_LEFT_TURN, eCOUNT_USS_RIGHT_TURN);
    CountReceivers();
    CountWheelCurrents(ext);
    CountCliffs(ext);
    return MotionOutcome(m_nMotionState);
}

// The length is set by m_nGoCallCount, not by a COMPLETE report. All counting stands before the
// exit, so 32 messages are counted although the counter stops at 31.
int CBehaviorDiagnosis::Diagnosis_4(SensorRawDataForDiagnosis_t* ext) {
    CountCliffs(ext);
    CountAcceleration();
    // Length of the current run of low readings, not their total: one reading above the criterion
    // restarts it, so only a run still unbroken when the phase ends can reach the limit.
    if (ext->m_nFloorSensor > static_cast<uint32_t>(m_anCriteria[eCRITERION_OFS]))
        m_anCount[eCOUNT_OFS_LOW_RUN] = 0;
    else
        ++m_anCount[eCOUNT_OFS_LOW_RUN];
    const int nPSD = m_anCriteria[eCRITERION_PSD];
    if (m_pstSensorData->m_anPSDRangemm[0] < nPSD)
        ++m_anCount[eCOUNT_PSD_LEFT];
    if (m_pstSensorData->m_anPSDRangemm[1] < nPSD)
        ++m_anCount[eCOUNT_PSD_RIGHT];
    if (std::abs(ext->m_nAgitator - m_anCriteria[eCRITERION_AGITATOR]) >
        m_anCriteria[eCRITERION_AGITATOR_OFFSET])
        ++m_anCount[eCOUNT_AGITATOR_DEVIATION];
    if (std::abs(ext->m_nSuction - m_anCriteria[eCRITERION_SUCTION]) >
        m_anCriteria[eCRITERION_SUCTION_OFFSET])
        ++m_anCount[eCOUNT_SUCTION_DEVIATION];
    CountWheelCurrents(ext);
    CountUltrasonic(eCOUNT_USS_LEFT_GO, eCOUNT_USS_RIGHT_GO);
    // Tested before the motion state, so the 32nd message ends the phase normally even when a
    // failure has just been reported.
    if (m_nGoCallCount >= kGoCalls)
        return 1;
    if (m_nMotionState > eMOTION_STATE_COMPLETE)
        return -1;
    ++m_nGoCallCount;
    return 0;
}

int CBehaviorDiagnosis::EventHandler(DasEvent_t* event) {
    const uint32_t nCode = event->m_nEventType;
    const uint32_t nBits = event->m_nEventParam;
    // Compared for equality, unlike the codes below: a current-state answer must not have its
    // 0x100, a stuck wheel, taken for a wheel-current bump.
    if (nCode == kCodeBumper) {
        if (nBits & kBumpAcceleration)
            ++m_anCount[eCOUNT_ACCELERATION];
        if (nBits & kBumpGyro)
            ++m_anCount[eCOUNT_GYRO];
        if (nBits & kBumpLeftDropped)
            ++m_anCount[eCOUNT_WHEEL_DROP_LEFT];
        if (nBits & kBumpRightDropped)
            ++m_anCount[eCOUNT_WHEEL_DROP_RIGHT];
        if (nBits & kBumpWheelCurrent)
            ++m_anCount[eCOUNT_WHEEL_CURRENT_BUMP];
    }
    // The other events are tested by the bits their code shares, so that the answer to a
    // current-state request, which carries all of these bits, counts as well.
    if (nCode & eDASEVENT_WHEEL_STUCK) {
        if (nBits & kStuckLeft)
            ++m_anCount[eCOUNT_WHEEL_STUCK_LEFT];
        else if (nBits & kStuckRight)
            ++m_anCount[eCOUNT_WHEEL_STUCK_RIGHT];
    }
    if ((nCode & eDASEVENT_AGITATOR) && (nBits & kAgitatorFault))
        ++m_anCount[eCOUNT_AGITATOR_EVENT];
    if ((nCode & eDASEVENT_SUCTION) && (nBits & kSuctionFault))
        ++m_anCount[eCOUNT_SUCTION_EVENT];
    if (nCode & eDASEVENT_WHEEL_ENCODER)
        for (int i = 0; i < 4; ++i)
            if (nBits & (kWheelFault1 << i))
                ++m_anCount[eCOUNT_WHEEL_FAULT_1 + i];
    if ((nCode & eDASEVENT_DUSTBIN) && (nBits & kDustBinOut))
        ++m_anCount[eCOUNT_DUST_BIN];
    if ((nCode & eDASEVENT_MOP) && (nBits & kMopAttached))
        ++m_anCount[eCOUNT_MOP];
    return 0;
}

// Two kinds of evidence meet here. Most counts are faults and set their bit above a limit, while
// the receiver counts and the ultrasonic counts of the turn are sightings of the dock and set it
// when they are zero.
int CBehaviorDiagnosis::MakeResultData() {
    const int* c = m_anCount;
    uint32_t nResult = 0;
    const int nUSSLimit = m_anCriteria[eCRITERION_USS_COUNT];
    if (c[eCOUNT_USS_LEFT_TURN] == 0 || c[eCOUNT_USS_LEFT_GO] > nUSSLimit)
        nResult |= eRESULT_USS_LEFT;
    if (c[eCOUNT_USS_RIGHT_TURN] == 0 || c[eCOUNT_USS_RIGHT_GO] > nUSSLimit)
        nResult |= eRESULT_USS_RIGHT;
    if (c[eCOUNT_PSD_LEFT] > m_anCriteria[eCRITERION_PSD_COUNT])
        nResult |= eRESULT_PSD_LEFT;
    if (c[eCOUNT_PSD_RIGHT] > m_anCriteria[eCRITERION_PSD_COUNT])
        nResult |= eRESULT_PSD_RIGHT;
    for (int i = 0; i < 4; ++i)
        if (c[eCOUNT_RECEIVER_0 + i] == 0)
            nResult |= eRESULT_RECEIVER_0 << i;
    if (c[eCOUNT_ACCELERATION] > 0)
        nResult |= eRESULT_ACCELERATION;
    for (int i = 0; i < 3; ++i)
        if (c[eCOUNT_CLIFF_1 + i] > m_anCriteria[eCRITERION_CLIFF_COUNT])
            nResult |= eRESULT_CLIFF_1 << i;
    if (c[eCOUNT_GYRO] > 0)
        nResult |= eRESULT_GYRO;
    if (c[eCOUNT_OFS_LOW_RUN] > kOFSLowRunLimit)
        nResult |= eRESULT_OFS;
    if (c[eCOUNT_AGITATOR_DEVIATION] > kDeviationLimit)
        nResult |= eRESULT_AGITATOR;
    if (c[eCOUNT_SUCTION_DEVIATION] > kDeviationLimit)
        nResult |= eRESULT_SUCTION;
    if (c[eCOUNT_WHEEL_DROP_LEFT] > 0)
        nResult |= eRESULT_WHEEL_DROP_LEFT;
    if (c[eCOUNT_WHEEL_DROP_RIGHT] > 0)
        nResult |= eRESULT_WHEEL_DROP_RIGHT;
    if (c[eCOUNT_WHEEL_CURRENT_1] > WHEEL_CURRENT_LIMIT)
        nResult |= eRESULT_WHEEL_CURRENT_1;
    if (c[eCOUNT_WHEEL_CURRENT_2] > WHEEL_CURRENT_LIMIT)
        nResult |= eRESULT_WHEEL_CURRENT_2;
    if (c[eCOUNT_WHEEL_STUCK_LEFT] > 0)
        nResult |= eRESULT_WHEEL_STUCK_LEFT;
    if (c[eCOUNT_WHEEL_STUCK_RIGHT] > 0)
        nResult |= eRESULT_WHEEL_STUCK_RIGHT;
    for (int i = 0; i < 4; ++i)
        if (c[eCOUNT_WHEEL_FAULT_1 + i] > 0)
            nResult |= eRESULT_WHEEL_FAULT_1 << i;
    if (c[eCOUNT_DUST_BIN] > 0)
        nResult |= eRESULT_DUST_BIN;
    if (c[eCOUNT_MOP] > 0)
        nResult |= eRESULT_MOP;
    // Added to the word, so bits already set in it are kept.
    m_nResult |= nResult;
    return 0;
}
