#pragma once
// The behaviour table: one behaviour object per behaviour number 0 to 14, created in number
// order and initialised once. Each behaviour class registers its factory for its number with
// REGISTER_BEHAVIOR in its own source file; a number without a registered class gets a
// stand-in that refuses its command (see behavior_not_available.h).
#include "Navi/behaviors/ibehavior.h"

class CGridMap;

// Fixed properties of a behaviour number.
struct BehaviorTableEntry_t {
    int nNumber;
    const char* pcClassName;
    const char* pcNameText;  // what GetName returns
    bool bWithMap;           // constructed with the navigation map
};

// The entry of a behaviour number 0 to 14; null for any other number.
const BehaviorTableEntry_t* BEHAVIOR_GetTableEntry(int number);

// `map` is the navigation map for the numbers whose entry says so, else null.
using BehaviorFactory_t = IBehavior* (*)(short number, CGridMap* map);

// Registers the factory of one behaviour number; the last registration of a number wins.
class CBehaviorRegistration {
public:
    CBehaviorRegistration(int number, BehaviorFactory_t factory);
    // The registered factory of a number; null when none is registered.
    static BehaviorFactory_t GetFactory(int number);
};

// In the behaviour's source file: REGISTER_BEHAVIOR(CBehaviorStop, eNAVIGATION_BEHAVIOR_STOP).
// Every behaviour class has the constructor (short number, CGridMap* map).
#define REGISTER_BEHAVIOR(Class, number)                          \
    static CBehaviorRegistration s_oBehaviorRegistration_##Class( \
        number,                                                   \
        [](short behaviorNumber, CGridMap* map) -> IBehavior* { return new Class(behaviorNumber, map); })

class CBehaviorTable {
public:
    CBehaviorTable() = default;
    ~CBehaviorTable();
    CBehaviorTable(const CBehaviorTable&) = delete;
    CBehaviorTable& operator=(const CBehaviorTable&) = delete;

    // Creates the fifteen behaviours in number order, each with the map where its entry says
    // so, then initialises them in number order. Returns the number of stand-ins.
    int Create(CGridMap* map);
    // Finalizes and deletes every behaviour in number order.
    void Destroy();
    // The behaviour of a number 0 to 14; null for any other number or before Create.
    IBehavior* Get(int number) const;
    bool IsCreated() const { return m_apoBehavior[0] != nullptr; }
    // Whether a number stands for a registered behaviour class.
    static bool IsAvailable(int number);

private:
    IBehavior* m_apoBehavior[eNAVIGATION_BEHAVIOR_COUNT] = {};
};
