#pragma once
// Which motion is current: the handling of motion commands (admission of emergency motions,
// remembering the interrupted motion, stuck counting, wheel-drop follow-up) and the check of
// every state a motion returns (publication, fall back to Stop, resumption after an emergency).
#include "Motion/motion_context.h"
#include "library/geometry_types.h"

class AServiceMessage;

class CMotionArbiter {
public:
    explicit CMotionArbiter(CMotionContext& context) : m_roContext(context) {}

    // A motion command (0x203); the parameter is the motion number.
    void OnCommand(AServiceMessage* message);
    // After every OnMessageHandler call with its result.
    void CheckMotionState(int state);

private:
    void HandleCommand(int number, AServiceMessage* message);
    bool IsAdmitted(int number) const;
    void Activate(int number);
    void CountStuck();
    // The wheel-drop motion with the avoidance mode of the running motion.
    void CommandWheelDropMotion(int avoidanceMode, int possible);

    CMotionContext& m_roContext;
    int m_nPrintedNumber = 0;  // of the last "Motion Activated" line
    XYInt32_t m_stPreviousCommandPose = {0, 0};
};
