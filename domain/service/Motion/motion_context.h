#pragma once
// What the parts of the motion service share: the motion table with the current and previous
// motion, the robot's flags and counters that the command handling, the event handling, the
// safety checks and the control step read and write, the safe level and the message senders.
// Everything runs on the service thread.
#include <cstdint>

#include "Motion/motion_table.h"
#include "Motion/safe_mode.h"
#include "library/geometry_types.h"

// Codes of the failure report on "WheeldropMotionFail".
enum eMotionFailure_t { eMOTIONFAIL_WHEEL_DROP = 0, eMOTIONFAIL_CLIFF_OR_STUCK = 1, eMOTIONFAIL_MOTOR = 2 };

class CBlackBoxServiceMessage;
class CDataAccessServiceMessage;
class CMotionServiceMessage;

class CMotionContext {
public:
    CMotionContext() = default;
    CMotionContext(const CMotionContext&) = delete;
    CMotionContext& operator=(const CMotionContext&) = delete;

    IMotion* Motion(int number) const { return m_oTable.Get(number); }
    int CurrentNumber() const { return m_poCurrent == nullptr ? eMOTION_STOP : m_poCurrent->GetID(); }
    int PreviousNumber() const { return m_poPrevious == nullptr ? eMOTION_STOP : m_poPrevious->GetID(); }
    bool CurrentIsEmergency() const {
        return m_poCurrent != nullptr && m_poCurrent->IsEmergencyMotion() != 0;
    }
    // The avoidance mode of a decision: the current motion's while it is ordinary, else the
    // interrupted one's.
    int DecisionAvoidanceMode() const;
    // The mask that decides about emergency motions now: the current motion's, and while an
    // emergency motion runs also the interrupted one's.
    int DisabledEmergencyMask() const;
    // Wheels on the floor, both wheels free and off the charger contacts.
    bool AllClear() const;
    bool WheelDropped() const { return m_bWheelDropLeft || m_bWheelDropRight; }
    XYInt32_t Position() const { return {m_nPoseXmm, m_nPoseYmm}; }

    // Applies a safe-level request and hands the effective level to the current motion.
    void UpdateSafeMode(int request);
    // Makes a motion current without the command handling (falling back to Stop, resuming).
    void SetCurrent(int number) { m_poCurrent = Motion(number); }

    CMotionTable m_oTable;
    IMotion* m_poCurrent = nullptr;
    IMotion* m_poPrevious = nullptr;

    CDataAccessServiceMessage* m_pcDataAccessServiceMessage = nullptr;
    CMotionServiceMessage* m_pcMotionServiceMessage = nullptr;  // to itself, and publications
    CBlackBoxServiceMessage* m_pcBlackboxServiceMessage = nullptr;

    CSafeMode m_oSafeMode;
    RobotStateData_t m_stRobotState = {};

    int32_t m_nPoseXmm = 0;
    int32_t m_nPoseYmm = 0;
    int32_t m_nPoseTheta = 0;

    bool m_bWheelDropLeft = false;
    bool m_bWheelDropRight = false;
    bool m_bRobotStateReceived = false;
    bool m_bWheelsOnFloor = false;
    bool m_bLeftWheelFree = false;
    bool m_bRightWheelFree = false;
    bool m_bOffChargerContacts = false;

    int m_bCarpet = 0;
    int m_nMopAttached = 0;
    int m_nSpotMode = 0;
    int m_nDoorsillClimbingEnabled = 1;
    bool m_bPaused = false;
    int m_nTestMode = 0;

    // Door sill.
    bool m_bDoorsillDetected = false;
    XYInt32_t m_stDoorsillStart = {0, 0};
    uint32_t m_nStepsSinceDoorsillStart = 0;
    uint32_t m_nStepsSinceStop = 0;

    uint32_t m_nCliffSteps = 0;    // steps with the cliff motion current
    uint32_t m_nBumpingSteps = 0;  // steps with the bumping motion current

    // Motion output of the last step (after the traction limit).
    int m_nMotionV = 0;
    int m_nMotionW = 0;

    // State publication.
    int16_t m_nLastState = 0;
    int32_t m_nLastOrdinaryState = 0;
    bool m_bNewMotionIsEmergency = false;
    bool m_bMotionChanged = false;

    // Stuck detection.
    int32_t m_nStuckCounter = 0;
    bool m_bMoved = false;
    XYInt32_t m_stCommandPosition = {0, 0};

    uint32_t m_nLastBumpBits = 0;      // of the last bumping command
    uint32_t m_nTractionBumpBits = 0;  // for the traction check, taken there
};
