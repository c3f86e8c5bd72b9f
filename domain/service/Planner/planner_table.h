#pragma once
// The planner table: one planner object per planner number 0 to 4, created in number order and
// initialised once. Each planner class registers its factory for its number with
// REGISTER_PLANNER in its own source file; a number without a registered class gets a stand-in
// that ends its plan at once (see planner_not_available.h).
#include "Planner/iplanner.h"

// Fixed properties of a planner number.
struct PlannerTableEntry_t {
    int nNumber;
    const char* pcClassName;
    const char* pcNameText;  // what GetName returns
    // Plan-complete condition that the stand-in publishes for the number, so that whoever waits
    // for the plan's end hears of it; -1: none.
    int nUnavailableCondition;
};

// The entry of a planner number 0 to 4; null for any other number.
const PlannerTableEntry_t* PLANNER_GetTableEntry(int number);

using PlannerFactory_t = IPlanner* (*)(short number);

// Registers the factory of one planner number; the last registration of a number wins, and a
// null factory removes it.
class CPlannerRegistration {
public:
    CPlannerRegistration(int number, PlannerFactory_t factory);
    // The registered factory of a number; null when none is registered.
    static PlannerFactory_t GetFactory(int number);
};

// In the planner's source file: REGISTER_PLANNER(CZZPlanner, ePLANNER_ZZ).
// Every planner class has the constructor (short number).
#define REGISTER_PLANNER(Class, number)                         \
    static CPlannerRegistration s_oPlannerRegistration_##Class( \
        number, [](short plannerNumber) -> IPlanner* { return new Class(plannerNumber); })

class CPlannerTable {
public:
    CPlannerTable() = default;
    ~CPlannerTable();
    CPlannerTable(const CPlannerTable&) = delete;
    CPlannerTable& operator=(const CPlannerTable&) = delete;

    // Creates the five planners in number order, then initialises them in number order.
    // Returns the number of stand-ins.
    int Create();
    // Finalizes every planner in number order, then deletes them.
    void Destroy();
    // The planner of a number 0 to 4; null for any other number or before Create.
    IPlanner* Get(int number) const;
    bool IsCreated() const { return m_apoPlanner[ePLANNER_STOP] != nullptr; }
    // Whether a number stands for a registered planner class.
    static bool IsAvailable(int number);

private:
    IPlanner* m_apoPlanner[ePLANNER_COUNT] = {};
};
