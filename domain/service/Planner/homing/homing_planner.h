#pragma once
// HOMING (planner 3): brings the robot back to the best homing pose the navigation service
// knows, or searches for the dock's signal, escapes traps on the way and, when home cannot be
// reached, drives to the most open spot of the map. Its logic is the state machine of
// homing_planner_states.h, run to completion on every message.
#include "Planner/aplanner.h"

class AStateHoming;

class CHomingPlanner : public APlanner {
public:
    explicit CHomingPlanner(short number = ePLANNER_HOMING) : APlanner(number) {}

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNamePlanner; }
    int Initialize() override { return 0; }
    // Destroys the four state singletons and with them their shared data.
    int Finalize() override;

    // Null before the first command and after a command it cannot start.
    AStateHoming* GetCurrentState() { return m_poState; }
    // The planning state's entry event for a command type; -1 for a type homing does not know.
    static int GetEntryEvent(int commandType);

    static const char* const m_pcNamePlanner;

private:
    AStateHoming* m_poState = nullptr;
};
