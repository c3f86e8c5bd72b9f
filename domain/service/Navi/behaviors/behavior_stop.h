#pragma once
// STOP (behaviour 0): stops the robot on its command and completes at once. The manager keeps
// it active whenever nothing else runs.
#include "Navi/behaviors/abehavior.h"

class CBehaviorStop : public ABehavior {
public:
    CBehaviorStop(short number, CGridMap* map) : ABehavior(number, map) {}

    const char* GetName() override { return m_pcNameBehavior; }

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;
};
