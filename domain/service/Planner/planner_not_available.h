#pragma once
// Stand-in for a planner number whose class is not part of this build. Its command ends at once:
// it publishes the number's plan-complete condition on "PlanState" (the application hears that
// the work ended with an exception) and returns the plan's end, so that the service makes the
// stop planner active again. Nobody waits for ever for a plan that never starts.
#include "Planner/aplanner.h"
#include "Planner/planner_table.h"

class CPlanningServiceMessage;

class CPlannerNotAvailable : public APlanner {
public:
    explicit CPlannerNotAvailable(const PlannerTableEntry_t& entry);
    ~CPlannerNotAvailable() override;
    CPlannerNotAvailable(const CPlannerNotAvailable&) = delete;
    CPlannerNotAvailable& operator=(const CPlannerNotAvailable&) = delete;

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNamePlanner; }
    int Initialize() override;
    int Finalize() override;

private:
    const char* m_pcNamePlanner;
    int m_nCondition;
    CPlanningServiceMessage* m_poPlanMessage = nullptr;
};
