/*
 * Ties each planner number to its fixed properties, its factory and its live object, in three
 * arrays indexed by that number. Registrations fill the factory array; Create reads it and
 * initialises the planners only once all of them exist. The table owns the planners until Destroy,
 * which Create and the destructor also call.
 */
#include "Planner/planner_table.h"

#include "Planner/planner_not_available.h"
#include "catalog/planning_service_message.h"

namespace {

// Rows must stay in number order, because the lookup uses the number as the index.
const PlannerTableEntry_t kPlannerTable[ePLANNER_COUNT] = {
    {ePLANNER_STOP, "CStopPlanner", "STOP", -1},
    {ePLANNER_ZZ, "CZZPlanner", "ZZ", ePLANNINGSERVICE_ZZPLANENDING_ONEROUND},
    {ePLANNER_SB, "CSBPlanner", "SB", ePLANNINGSERVICE_SBPLANENDING_ONEROUND},
    {ePLANNER_HOMING, "CHomingPlanner", "HOMING", ePLANNINGSERVICE_HOMINGPLANENDING_NOHOME},
    {ePLANNER_MACRO, "CMacroPlanner", "MACRO", ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION},
};

// Registrations run before main in any order, so the list lives in a function.
PlannerFactory_t* Factories() {
    static PlannerFactory_t s_apfnFactory[ePLANNER_COUNT] = {};
    return s_apfnFactory;
}

}  // namespace

const PlannerTableEntry_t* PLANNER_GetTableEntry(int number) {
    if (number < 0 || number >= ePLANNER_COUNT)
        return nullptr;
    return &kPlannerTable[number];
}

CPlannerRegistration::CPlannerRegistration(int number, PlannerFactory_t factory) {
    if (number >= 0 && number < ePLANNER_COUNT)
        Factories()[number] = factory;
}

PlannerFactory_t CPlannerRegistration::GetFactory(int number) {
    if (number < 0 || number >= ePLANNER_COUNT)
        return nullptr;
    return Factories()[number];
}

CPlannerTable::~CPlannerTable() {
    Destroy();
}

int CPlannerTable::Create() {
    // Without this, a second Create would overwrite the slots and lose the old planners.
    Destroy();
    int nStandIns = 0;
    for (const PlannerTableEntry_t& stEntry : kPlannerTable) {
        PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(stEntry.nNumber);
        IPlanner* poPlanner =
            pfnFactory != nullptr ? pfnFactory(static_cast<short>(stEntry.nNumber)) : nullptr;
        // A factory that returns null is treated and counted like a missing one.
        if (poPlanner == nullptr) {
            poPlanner = new CPlannerNotAvailable(stEntry);
            ++nStandIns;
        }
        m_apoPlanner[stEntry.nNumber] = poPlanner;
    }
    for (IPlanner* poPlanner : m_apoPlanner)
        poPlanner->Initialize();
    return nStandIns;
}

void CPlannerTable::Destroy() {
    // One slot stands for all, since Create fills every slot and the loop below clears every slot.
    if (!IsCreated())
        return;
    for (IPlanner* poPlanner : m_apoPlanner)
        poPlanner->Finalize();
    // The reference clears the slot itself, which makes IsCreated false again.
    for (IPlanner*& poPlanner : m_apoPlanner) {
        delete poPlanner;
        poPlanner = nullptr;
    }
}

IPlanner* CPlannerTable::Get(int number) const {
    if (number < 0 || number >= ePLANNER_COUNT)
        return nullptr;
    return m_apoPlanner[number];
}

bool CPlannerTable::IsAvailable(int number) {
    return CPlannerRegistration::GetFactory(number) != nullptr;
}
