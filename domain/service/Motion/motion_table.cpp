#include "Motion/motion_table.h"

#include "Motion/motion_not_available.h"

namespace {

// Looked up by position, so row n must hold motion number n: moving a row without its enum value
// would hand out another motion's name and emergency flag.
const MotionTableEntry_t kMotionTable[eMOTION_COUNT] = {
    {eMOTION_STOP, "CMotionStop", "Stop", 0},
    {eMOTION_MOVE_BY_VELOCITY, "CMotionMoveByVelocity", "MoveByVelocity", 0},
    {eMOTION_ABS_ROTATE, "CMotionAbsRotate", "AbsRotate", 0},
    {eMOTION_REL_ROTATE, "CMotionRelRotate", "RelRotate", 0},
    {eMOTION_JOY_DRIVE, "CMotionJoyDrive", "JoyDrive", 0},
    {eMOTION_WALL_FOLLOWING, "CMotionWallFollowing", "WallFollowing", 0},
    {eMOTION_LINE_FOLLOWING, "CMotionLineFollowing", "LineFollowing", 0},
    {eMOTION_ABS_MOVE, "CMotionAbsMove", "AbsMove", 0},
    {eMOTION_REL_MOVE, "CMotionRelMove", "RelMove", 0},
    {eMOTION_MOVE_FORWARD, "CMotionMoveForward", "MoveForward", 0},
    {eMOTION_ARC_FOLLOWING, "CMotionArcFollowing", "ArcFollowing", 0},
    {eMOTION_BUMPING, "CMotionBumping", "BumpingMotion", 1},
    {eMOTION_CLIFF, "CMotionCliff", "CliffMotion", 1},
    {eMOTION_WHEEL_DROP, "CMotionWheelDrop", "WheelDropMotion", 1},
    {eMOTION_DOORSILL, "CMotionDoorsill", "DoorsillMotion", 1},
    {eMOTION_MOTOR_ERROR, "CMotionMotorError", "MotorErrorMotion", 1},
};

// The order in which the service constructs its motions.
const int kCreationOrder[eMOTION_COUNT] = {
    eMOTION_STOP,         eMOTION_JOY_DRIVE,        eMOTION_WALL_FOLLOWING, eMOTION_LINE_FOLLOWING,
    eMOTION_ABS_MOVE,     eMOTION_REL_MOVE,         eMOTION_ABS_ROTATE,     eMOTION_REL_ROTATE,
    eMOTION_MOVE_FORWARD, eMOTION_MOVE_BY_VELOCITY, eMOTION_ARC_FOLLOWING,  eMOTION_BUMPING,
    eMOTION_CLIFF,        eMOTION_WHEEL_DROP,       eMOTION_DOORSILL,       eMOTION_MOTOR_ERROR,
};

// Registrations run before main in any order, so the list lives in a function.
MotionFactory_t* Factories() {
    // Starts with null in each slot, which is how a number without a registration is recognised
    // later.
    static MotionFactory_t s_apfnFactory[eMOTION_COUNT] = {};
    return s_apfnFactory;
}

}  // namespace

const MotionTableEntry_t* MOTION_GetTableEntry(int number) {
    if (number < 0 || number >= eMOTION_COUNT)
        return nullptr;
    return &kMotionTable[number];
}

CMotionRegistration::CMotionRegistration(int number, MotionFactory_t factory) {
    // A number outside the table is dropped silently, which keeps the write inside the array.
    if (number >= 0 && number < eMOTION_COUNT)
        Factories()[number] = factory;
}

MotionFactory_t CMotionRegistration::GetFactory(int number) {
    if (number < 0 || number >= eMOTION_COUNT)
        return nullptr;
    return Factories()[number];
}

CMotionTable::~CMotionTable() {
    Destroy();
}

int CMotionTable::Create() {
    // A repeated Create first frees the earlier objects; without this their pointers would be
    // overwritten and leak.
    Destroy();
    int nStandIns = 0;
    for (int nNumber : kCreationOrder) {
        MotionFactory_t pfnFactory = CMotionRegistration::GetFactory(nNumber);
        IMotion* poMotion = pfnFactory != nullptr ? pfnFactory(nNumber) : nullptr;
        if (poMotion == nullptr) {
            poMotion = new CMotionNotAvailable(kMotionTable[nNumber]);
            ++nStandIns;
        }
        m_apoMotion[nNumber] = poMotion;
    }
    // Runs without a null check, which holds only while kCreationOrder names each number exactly
    // once: an omitted number would leave a null here, and a repeated one would leak its first
    // object.
    for (IMotion* poMotion : m_apoMotion)
        poMotion->Initialize();
    return nStandIns;
}

void CMotionTable::Destroy() {
    for (IMotion*& poMotion : m_apoMotion) {
        // Skipping empty slots, together with the reset to null below, lets Destroy run before
        // Create or several times in a row.
        if (poMotion == nullptr)
            continue;
        poMotion->Finalize();
        delete poMotion;
        poMotion = nullptr;
    }
}

IMotion* CMotionTable::Get(int number) const {
    if (number < 0 || number >= eMOTION_COUNT)
        return nullptr;
    return m_apoMotion[number];
}

bool CMotionTable::IsAvailable(int number) {
    // Asks the shared registrations rather than a table, so it can be called before any table has
    // been created.
    return CMotionRegistration::GetFactory(number) != nullptr;
}
