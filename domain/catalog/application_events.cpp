/*
 * Turns the numbers of application events, timers, states, entry reasons and smart-control states
 * into constant texts. The event names are generated from the same list as their enumeration; the
 * other tables are written by hand, and an entry's position is its number. The static assertions
 * compare lengths only, so two swapped entries compile and give wrong names. The lookups check the
 * range before they index, and the texts are string literals that callers may keep but must not
 * free.
 */
#include "catalog/application_events.h"

namespace {

// Turns each list entry into its text without the enumeration's prefix, in list order: id 0x1005
// is index 5, "COMMAND_BEGIN_OR_PAUSE_OR_RESUME".
#define ROBOEVENT_NAME_ENTRY(name) #name,
const char* const kRoboEventNames[] = {ROBOEVENT_LIST(ROBOEVENT_NAME_ENTRY)};
#undef ROBOEVENT_NAME_ENTRY
// The count is the end value less the base, 0x104B - 0x1000 = 75, so this also fails if the
// enumeration stops starting at the base.
static_assert(sizeof(kRoboEventNames) / sizeof(kRoboEventNames[0]) == ROBOEVENT_COUNT, "one name per event");

// In the order of eRoboTimerEvent_t. A timer inserted in the middle of that enumeration needs its
// text at the same position here.
const char* const kTimerNames[] = {"WHEEL_DROP",        "KEYLOCK_BLINK",      "END_SETTING",
                                   "SHUTDOWN",          "SHUTDOWN_AFTER1MIN", "DISPLAYOFF_FULLCHARGE1MIN",
                                   "CHARGECONTACT_OFF", "ESCAPE_STATE",       "NOINPUT",
                                   "RESUME_FROM_WAIT",  "COUNT_CLEANINGTIME"};
static_assert(sizeof(kTimerNames) / sizeof(kTimerNames[0]) == eROBOTIMER_COUNT, "one name per timer");

// In this and the following reason tables the position is the reason's number and the last entry
// is the null reason. New reasons go before that last entry, because the lookup falls back to
// whatever stands there. A number means nothing without its state: "RECOVERY_SUCCESS" is 4 for
// WORKING, 7 for HOMING and 1 for DOCKING.
const char* const kStandbyReasons[] = {
    "AFTER_BOOTING",        "CHARGING_CONTACT_OFF", "BACKMOVING_COMPLETE",   "WORKING_COMPLETE",
    "WORKING_REPEAT",       "RECOVERY_FAILURE",     "HOMING_COMPLETE",       "EMERGENCY_INPUTCOMMAND",
    "RESERVATION_COMPLETE", "RESERVATION_BREAK",    "INITIALIZING_COMPLETE", "DIAGNOSIS_FAIL",
    "BACKMOVING_MOVELESS",  "WORKING_MOVELESS",     "DIAGNOSIS_MOVELESS",    "DOCKING_MOVELESS",
    "EMERGENCY_MOVELESS",   "HOMING_MOVELESS",      "JOY_MOVELESS",          "JOY_SETBIRTH",
    "RECOVERY_MOVELESS",    "RESERVATION_MOVELESS", "STANDBY_NULL"};
const char* const kBackMovingReasons[] = {"CHARGING_INPUTCOMMAND",  "CHARGING_JOYCOMMAND",
                                          "CHARGING_REMOTECONNECT", "STANDBY_INPUTCOMMAND",
                                          "JOY_INPUTCOMMAND",       "BACKMOVING_NULL"};
const char* const kInitializingReasons[] = {"BACKMOVING_COMPLETE", "STANDBY_INPUTCOMMAND", "JOY_INPUTCOMMAND",
                                            "INITIALIZING_NULL"};
const char* const kWorkingReasons[] = {"STANDBY_INPUTCOMMAND",  "WORKING_JOY_RESUME", "JOY_INPUTCOMMAND",
                                       "INITIALIZING_COMPLETE", "RECOVERY_SUCCESS",   "BACKMOVING_RECLEANING",
                                       "WORKING_NULL"};
const char* const kHomingReasons[] = {
    "STANDBY_INPUTCOMMAND",    "JOY_INPUTCOMMAND",   "WORKING_INPUTCOMMAND",
    "WORKING_COMPLETE",        "DOCKING_NEEDSEARCH", "WORKING_LOWBATTERY",
    "INITIALIZING_LOWBATTERY", "RECOVERY_SUCCESS",   "INITIALIZING_COMPLETE",
    "WORKING_TRAPTIMEOUT",     "HOMING_NULL"};
const char* const kDockingReasons[] = {"HOMING_COMPLETE", "RECOVERY_SUCCESS", "STANDBY_AUTODOCKING",
                                       "JOY_AUTODOCKING", "DOCKING_NULL"};
const char* const kChargingReasons[] = {
    "STANDBY_CONTACTON",      "JOY_CONTACTON",      "WORKING_CONTACTON",    "RECOVERY_CONTACTON",
    "HOMING_CONTACTON",       "DOCKING_CONTACTON",  "RESERVATION_COMPLETE", "RESERVATION_BREAK",
    "EMERGENCY_INPUTCOMMAND", "DIAGNOSIS_COMPLETE", "BACKMOVING_CONTACTON", "CHARGING_NULL"};
const char* const kReservationReasons[] = {"STANDBY_RESERVE", "JOY_RESERVE", "CHARGING_RESERVE",
                                           "STANDBY_SETDATE", "JOY_SETDATE", "CHARGING_SETDATE",
                                           "RESERVATION_NULL"};
const char* const kRecoveryReasons[] = {"EMERGENCY_RECOVER", "JOY_RECOVER", "JOY_RECOVER_CHANGEMODE",
                                        "RECOVERY_NULL"};
const char* const kJoyReasons[] = {"STANDBY_JOYPRESS",
                                   "STANDBY_PAUSE",
                                   "BACKMOVING_JOYPRESS",
                                   "BACKMOVING_PAUSE",
                                   "INITIALIZING_JOYPRESS",
                                   "INITIALIZING_PAUSE",
                                   "WORKING_JOYPRESS",
                                   "WORKING_PAUSE",
                                   "WORKING_WAIT",
                                   "HOMING_JOYPRESS",
                                   "HOMING_PAUSE",
                                   "HOMING_WAIT",
                                   "DOCKING_JOYPRESS",
                                   "DOCKING_PAUSE",
                                   "DOCKING_WAIT",
                                   "RECOVERY_JOYPRESS",
                                   "RECOVERY_PAUSE",
                                   "EMERGENCY_JOYPRESS",
                                   "EMERGENCY_PAUSE",
                                   "EMERGENCY_INPUTCOMMAND",
                                   "RESERVATION_COMPLETE",
                                   "RESERVATION_BREAK",
                                   "JOY_NULL"};
const char* const kEmergencyReasons[] = {"CHARGING_ERROR",     "STANDBY_ERROR",   "BACKMOVING_ERROR",
                                         "INITIALIZING_ERROR", "JOY_ERROR",       "WORKING_ERROR",
                                         "HOMING_ERROR",       "DOCKING_ERROR",   "RECOVERY_ERROR",
                                         "RESERVATION_ERROR",  "DIAGNOSIS_ERROR", "EMERGENCY_NULL"};
const char* const kDiagnosisReasons[] = {"CHARGING_INPUTCOMMAND", "DIAGNOSIS_NULL"};

// The count includes the null reason, so it is at least 1; the reason lookup relies on that when
// it takes the last index as count - 1.
struct StateNames_t {
    const char* pcName;
    const char* const* ppcReasons;
    int nReasons;
};

// The argument has to be the array itself: sizeof on a pointer to it would give a wrong count. The
// length thus follows the table when reasons are added.
#define STATE_ENTRY(name, reasons) \
    { name, reasons, static_cast<int>(sizeof(reasons) / sizeof(reasons[0])) }
// In the order of eAppState_t, since the state number is used directly as the index. Each entry
// ties a state to its own reason table, and no assertion would notice a wrong pairing.
const StateNames_t kStates[] = {
    STATE_ENTRY("STANDBY", kStandbyReasons),
    STATE_ENTRY("BACKMOVING", kBackMovingReasons),
    STATE_ENTRY("INITIALIZING", kInitializingReasons),
    STATE_ENTRY("WORKING", kWorkingReasons),
    STATE_ENTRY("HOMING", kHomingReasons),
    STATE_ENTRY("DOCKING", kDockingReasons),
    STATE_ENTRY("CHARGING", kChargingReasons),
    STATE_ENTRY("RESERVATION", kReservationReasons),
    STATE_ENTRY("RECOVERY", kRecoveryReasons),
    STATE_ENTRY("JOY", kJoyReasons),
    STATE_ENTRY("EMERGENCY", kEmergencyReasons),
    STATE_ENTRY("DIAGNOSIS", kDiagnosisReasons),
};
#undef STATE_ENTRY
static_assert(sizeof(kStates) / sizeof(kStates[0]) == eAPPSTATE_COUNT, "one entry per state");

// These positions are not eAppState_t values: "WORKING" is 2 here while eAPPSTATE_WORKING is 3,
// and "PAUSE" has no state of its own. A state number must not be passed as this index.
const char* const kResponseNames[] = {"STANDBY", "PAUSE",           "WORKING",       "HOMING",
                                      "DOCKING", "BACKMOVING_INIT", "BACKMOVING_JOY"};
static_assert(sizeof(kResponseNames) / sizeof(kResponseNames[0]) == APPSTATE_RESPONSE_NAME_COUNT,
              "seven state texts");

// The one range check behind the three state lookups. Negative numbers and eAPPSTATE_COUNT itself
// give null, which each caller tests before it reads the entry.
const StateNames_t* FindState(int state) {
    return state >= 0 && state < eAPPSTATE_COUNT ? &kStates[state] : nullptr;
}

}  // namespace

// The base is taken off first, then the index is checked at both ends: 0x104A gives 74, "TIMER",
// while 0x0FFF gives -1 and 0x104B gives 75, both null. Code that prints the result with %s has to
// test for null before.
const char* ROBOEVENT_GetName(int eventId) {
    const int nIndex = eventId - ROBOEVENT_BASE;
    return nIndex >= 0 && nIndex < ROBOEVENT_COUNT ? kRoboEventNames[nIndex] : nullptr;
}

const char* ROBOEVENT_GetTimerName(int timer) {
    return timer >= 0 && timer < eROBOTIMER_COUNT ? kTimerNames[timer] : nullptr;
}

const char* APPSTATE_GetName(int state) {
    const StateNames_t* pstState = FindState(state);
    return pstState != nullptr ? pstState->pcName : nullptr;
}

// An unknown state has 0 reasons, so a loop up to this count does nothing for it. For a known
// state the highest number counted is the null reason.
int APPSTATE_GetReasonCount(int state) {
    const StateNames_t* pstState = FindState(state);
    return pstState != nullptr ? pstState->nReasons : 0;
}

const char* APPSTATE_GetReasonName(int state, int reason) {
    const StateNames_t* pstState = FindState(state);
    if (pstState == nullptr)
        return nullptr;
    // Everything outside the real reasons lands on the last entry. EMERGENCY has 12 entries, so
    // this is 11: reason 10 gives "DIAGNOSIS_ERROR", while 11, 40 and -1 all give
    // "EMERGENCY_NULL".
    const int nNull = pstState->nReasons - 1;
    return pstState->ppcReasons[reason >= 0 && reason < nNull ? reason : nNull];
}

const char* APPSTATE_GetResponseName(int index) {
    return index >= 0 && index < APPSTATE_RESPONSE_NAME_COUNT ? kResponseNames[index] : nullptr;
}
