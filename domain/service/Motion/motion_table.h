#pragma once
// The motion table: one motion object per motion number 0 to 15, created in the service's
// order and initialised once. Each motion class registers its factory for its number with
// REGISTER_MOTION in its own source file; a number without a registered class gets a
// stand-in that stops the robot and ends at once (see motion_not_available.h).
#include "Motion/imotion.h"

// Fixed properties of a motion number.
struct MotionTableEntry_t {
    int nNumber;
    const char* pcClassName;
    const char* pcNameText;  // what GetName returns
    int nEmergency;
};

// The entry of a motion number 0 to 15; null for any other number.
const MotionTableEntry_t* MOTION_GetTableEntry(int number);

using MotionFactory_t = IMotion* (*)(int number);

// Registers the factory of one motion number; the last registration of a number wins.
class CMotionRegistration {
public:
    CMotionRegistration(int number, MotionFactory_t factory);
    // The registered factory of a number; null when none is registered.
    static MotionFactory_t GetFactory(int number);
};

// In the motion's source file: REGISTER_MOTION(CMotionStop, eMOTION_STOP). A motion whose
// constructor needs more than its number registers its own factory with CMotionRegistration.
#define REGISTER_MOTION(Class, number)                        \
    static CMotionRegistration s_oMotionRegistration_##Class( \
        number, [](int motionNumber) -> IMotion* { return new Class(motionNumber); })

class CMotionTable {
public:
    CMotionTable() = default;
    ~CMotionTable();
    CMotionTable(const CMotionTable&) = delete;
    CMotionTable& operator=(const CMotionTable&) = delete;

    // Creates the sixteen motions in the service's order, then initialises them in number
    // order. Returns the number of motions that stand in for a missing class.
    int Create();
    // Finalizes and deletes every motion.
    void Destroy();
    // The motion of a number 0 to 15; null for any other number or before Create.
    IMotion* Get(int number) const;
    // Whether a number stands for a registered motion class.
    static bool IsAvailable(int number);

private:
    IMotion* m_apoMotion[eMOTION_COUNT] = {};
};
