#pragma once
// RECOVERY (behaviour 9): turns by a commanded angle with a commanded angular velocity and
// time-out, and ends when the turn (or an emergency motion) completes or times out.
#include "Navi/behaviors/abehavior.h"

class CBehaviorRecovery : public ABehavior {
public:
    CBehaviorRecovery(short number, CGridMap* map) : ABehavior(number, map) {}

    const char* GetName() override { return m_pcNameBehavior; }

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;
};
