#pragma once
// COMEHERE (behaviour 12): turns towards a caller by a commanded angle, then drives a commanded
// distance; ends when the move completes, at an obstacle, an emergency or a time-out.
#include "Navi/behaviors/abehavior.h"

class CBehaviorComeHere : public ABehavior {
public:
    CBehaviorComeHere(short number, CGridMap* map) : ABehavior(number, map) {}

    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;
    int SetMopAttachment(bool attached) override;

    static const char* const m_pcNameBehavior;

    enum ePhase_t { ePHASE_IDLE = 0, ePHASE_ROTATING = 1, ePHASE_MOVING = 2 };
    int GetPhase() const { return m_nPhase; }

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;
    // Whether a motion report belongs to the current phase (2) or ends the behaviour.
    int CheckMotionIsCorrect(int motion, int state);
    int StepComeHereRotation(int motion, int state);
    int StepComeHereMove(int motion, int state);
    void StartMove();

    int m_nMoveDistance = 0;
    int m_nLineVelocity = 0;
    int m_nPhase = ePHASE_IDLE;
    bool m_bMopAttached = false;
};
