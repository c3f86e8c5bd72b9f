#include "Navi/behaviors/behavior_table.h"

#include "Navi/behaviors/behavior_not_available.h"

namespace {

// Rows must stay in number order without gaps, because BEHAVIOR_GetTableEntry uses the number as
// the index.
const BehaviorTableEntry_t kBehaviorTable[eNAVIGATION_BEHAVIOR_COUNT] = {
    {eNAVIGATION_BEHAVIOR_STOP, "CBehaviorStop", "STOP", true},
    {eNAVIGATION_BEHAVIOR_ZIGZAG, "CBehaviorZigzag", "ZIGZAG", true},
    {eNAVIGATION_BEHAVIOR_SPOT, "CBehaviorSpot", "SPOT", false},
    {eNAVIGATION_BEHAVIOR_PATHFOLLOWING, "CBehaviorPathFollowing", "PATHFOLLOWING", true},
    {eNAVIGATION_BEHAVIOR_DOCKING, "CBehaviorDocking", "DOCKING", false},
    {eNAVIGATION_BEHAVIOR_BACKMOVING, "CBehaviorBackMoving", "BACKMOVING", false},
    {eNAVIGATION_BEHAVIOR_GENERIC, "CBehaviorGeneric", "GENERIC", false},
    {eNAVIGATION_BEHAVIOR_TRAP, "CBehaviorTrap", "TRAP", true},
    {eNAVIGATION_BEHAVIOR_DIAGNOSIS, "CBehaviorDiagnosis", "DIAGNOSIS", false},
    {eNAVIGATION_BEHAVIOR_RECOVERY, "CBehaviorRecovery", "RECOVERY", false},
    {eNAVIGATION_BEHAVIOR_MACRO, "CBehaviorMacro", "MACRO", true},
    {eNAVIGATION_BEHAVIOR_SEARCHING, "CBehaviorSearching", "SEARCHING", false},
    {eNAVIGATION_BEHAVIOR_COMEHERE, "CBehaviorComeHere", "COMEHERE", false},
    {eNAVIGATION_BEHAVIOR_SWF, "CBehaviorSectorWallFollowing", "SWF", true},
    {eNAVIGATION_BEHAVIOR_SZZ, "CBehaviorSectorZigzag", "SZZ", true},
};

// Registrations run before main in any order, so the list lives in a function.
BehaviorFactory_t* Factories() {
    // Starts out all null, and a slot still null means that no class registered for that number.
    static BehaviorFactory_t s_apfnFactory[eNAVIGATION_BEHAVIOR_COUNT] = {};
    return s_apfnFactory;
}

}  // namespace

const BehaviorTableEntry_t* BEHAVIOR_GetTableEntry(int number) {
    if (number < 0 || number >= eNAVIGATION_BEHAVIOR_COUNT)
        return nullptr;
    return &kBehaviorTable[number];
}

CBehaviorRegistration::CBehaviorRegistration(int number, BehaviorFactory_t factory) {
    // A number out of range is dropped silently, and its class is then never created through the
    // table.
    if (number >= 0 && number < eNAVIGATION_BEHAVIOR_COUNT)
        Factories()[number] = factory;
}

BehaviorFactory_t CBehaviorRegistration::GetFactory(int number) {
    if (number < 0 || number >= eNAVIGATION_BEHAVIOR_COUNT)
        return nullptr;
    return Factories()[number];
}

CBehaviorTable::~CBehaviorTable() {
    Destroy();
}

int CBehaviorTable::Create(CGridMap* map) {
    // Frees the objects of an earlier Create, which the loop below would otherwise overwrite and
    // leak.
    Destroy();
    int nStandIns = 0;
    for (const BehaviorTableEntry_t& stEntry : kBehaviorTable) {
        BehaviorFactory_t pfnFactory = CBehaviorRegistration::GetFactory(stEntry.nNumber);
        CGridMap* poMap = stEntry.bWithMap ? map : nullptr;
        IBehavior* poBehavior =
            pfnFactory != nullptr ? pfnFactory(static_cast<short>(stEntry.nNumber), poMap) : nullptr;
        // Also covers a factory that returns null, so every slot holds an object afterwards. With
        // 13 of the 15 numbers registered and working, Create returns 2.
        if (poBehavior == nullptr) {
            poBehavior = new CBehaviorNotAvailable(stEntry);
            ++nStandIns;
        }
        m_apoBehavior[stEntry.nNumber] = poBehavior;
    }
    // A second pass, so no behaviour is initialised before all of them exist. The results of
    // Initialize are not looked at.
    for (IBehavior* poBehavior : m_apoBehavior)
        poBehavior->Initialize();
    return nStandIns;
}

void CBehaviorTable::Destroy() {
    for (IBehavior*& poBehavior : m_apoBehavior) {
        if (poBehavior == nullptr)
            continue;
        poBehavior->Finalize();
        delete poBehavior;
        // Clearing the slot lets Destroy run again harmlessly, as when the destructor follows an
        // explicit call, and makes IsCreated false.
        poBehavior = nullptr;
    }
}

IBehavior* CBehaviorTable::Get(int number) const {
    if (number < 0 || number >= eNAVIGATION_BEHAVIOR_COUNT)
        return nullptr;
    return m_apoBehavior[number];
}

bool CBehaviorTable::IsAvailable(int number) {
    return CBehaviorRegistration::GetFactory(number) != nullptr;
}
