#pragma once
// Stand-in for a behaviour number whose class is not part of this build. Its command is
// refused at once with the exception status, so that the manager stops the robot, answers the
// planner on "ResponseBehavior" and makes STOP active again; no caller waits for ever.
#include "Navi/behaviors/abehavior.h"
#include "Navi/behaviors/behavior_table.h"

class CBehaviorNotAvailable : public ABehavior {
public:
    explicit CBehaviorNotAvailable(const BehaviorTableEntry_t& entry);

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }

private:
    const char* m_pcNameBehavior;
};
