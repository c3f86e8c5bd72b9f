#pragma once
// BACKMOVING (behaviour 5): backs off with a timed straight run (normally backwards) or turns by
// a commanded angle, optionally finishing early once the front ultrasonic sensors see free
// space. Data word 0 tells which step ended: 0 the move, 1 the rotation.
#include "Navi/behaviors/abehavior.h"

class CBehaviorBackMoving : public ABehavior {
public:
    CBehaviorBackMoving(short number, CGridMap* map) : ABehavior(number, map) {}

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }

    static const char* const m_pcNameBehavior;

    enum eStep_t { eSTEP_NONE = 0, eSTEP_MOVE = 1, eSTEP_ROTATE = 2 };

    // Sets up a command as its 0x60D does: 0 for a move or rotation, the exception status for
    // any other kind (nothing is started and no earlier step is left to run).
    int InitBackMovingBehavior(int distance, int angle, int kind, int check);

private:
    int NotifyMotionStateChange(AServiceMessage* message);
    int ExcuteBackMovingBehavior(const short* ultrasonic);
    int StepMove();
    int StepRotate(const short* ultrasonic);
    // Counts a sensor record with both front ultrasonic ranges clear; true while they are.
    bool CountFreeSpace(const short* ultrasonic);
    int FinishRotation(int status);

    int m_nMotionState = 0;
    int m_nKind = 0;  // NavigationBackMovingMotion_t
    int m_nLineVelocity = 0;
    int m_nAngularVelocity = 0;
    int m_nAngle = 0;
    bool m_bStepStarted = false;
    int m_nStep = eSTEP_NONE;
    int m_nDistance = 0;
    int m_nUltrasonicCheck = 0;
    int m_nFreeSpaceCount = 0;
    int m_nCheckWindowCount = 0;
};
