#pragma once
// SB (planner 2): cleans the floor sector by sector in 3 m squares. Its logic is the state
// machine of sb_planner_states.h, run to completion on every message.
#include "Planner/aplanner.h"

class AStateSB;

class CSBPlanner : public APlanner {
public:
    explicit CSBPlanner(short number = ePLANNER_SB) : APlanner(number) {}

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNamePlanner; }
    int Initialize() override;
    // Destroys the state singletons and with them the sector machine and its planner record.
    int Finalize() override;

    // Null before the first command.
    AStateSB* GetCurrentState() { return m_poState; }

    static const char* const m_pcNamePlanner;

private:
    AStateSB* m_poState = nullptr;
};
