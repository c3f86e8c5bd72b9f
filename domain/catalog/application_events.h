#pragma once
// The vocabulary shared by the event service and the application: the application events that
// travel on topic "Event" (the id in the message parameter, 0x1000 plus an index into the name
// table), the application's timers, the twelve states with their entry reasons and the state
// texts reported to the smart-control service. The payload records are in event_records.h.

// One list gives the enumeration and the names, so the two cannot drift apart.
#define ROBOEVENT_LIST(X)                   \
    X(SET_BACKUPDATA)                       \
    X(COMMAND_BEGIN)                        \
    X(COMMAND_RESUME)                       \
    X(COMMAND_PAUSE)                        \
    X(COMMAND_BEGIN_OR_RESUME)              \
    X(COMMAND_BEGIN_OR_PAUSE_OR_RESUME)     \
    X(COMMAND_HOMING)                       \
    X(COMMAND_JOY_PRESS)                    \
    X(COMMAND_JOY_RELEASE)                  \
    X(COMMAND_COMEHERE)                     \
    X(COMMAND_CLEAN_HERE)                   \
    X(COMMAND_PATROL)                       \
    X(COMMAND_CHANGE_MODE)                  \
    X(COMMAND_TOGGLE_TURBOMODE)             \
    X(COMMAND_TOGGLE_REPEAT)                \
    X(COMMAND_TOGGLE_MUTE)                  \
    X(COMMAND_TOGGLE_KEYLOCK)               \
    X(COMMAND_TOGGLE_VOICERECOGNITION)      \
    X(COMMAND_MACRO)                        \
    X(COMMAND_RESERVATION)                  \
    X(COMMAND_MODE_OR_UP)                   \
    X(COMMAND_HOMING_OR_DOWN)               \
    X(COMMAND_SET_BIRTH)                    \
    X(COMMAND_SETDATE)                      \
    X(COMMAND_DIAGNOSIS)                    \
    X(COMMAND_WAIT_A_MOMENT)                \
    X(COMMAND_FROM_SOUND)                   \
    X(COMMAND_SNDCHANGE)                    \
    X(COMMAND_SMARTVOICE)                   \
    X(COMMAND_SHUTDOWN)                     \
    X(COMMAND_UPDATE_REQUEST)               \
    X(COMMAND_HIDDEN)                       \
    X(RESPONSE_BACKMOVE_COMPLETE)           \
    X(RESPONSE_INITIALIZE_COMPLETE)         \
    X(RESPONSE_WORKING_COMPLETE)            \
    X(RESPONSE_WORKING_EXCEPTION)           \
    X(RESPONSE_WORKING_TRAP_TIMEOUT)        \
    X(RESPONSE_WORKING_STATUS)              \
    X(RESPONSE_HOMING_COMPLETE)             \
    X(RESPONSE_DOCKING_COMPLETE)            \
    X(RESPONSE_RECOVERY_SUCCESS)            \
    X(RESPONSE_RECOVERY_FAIL)               \
    X(RESPONSE_NEED_SEARCH)                 \
    X(RESPONSE_CURRENT_STATE)               \
    X(RESPONSE_AUTODOCKING)                 \
    X(RESPONSE_COMEHERE_COMPLETE)           \
    X(EMERGENCY_DUSTBIN)                    \
    X(EMERGENCY_WHEEL_DROP)                 \
    X(EMERGENCY_WHEEL_STUCK_LEFT)           \
    X(EMERGENCY_WHEEL_STUCK_RIGHT)          \
    X(EMERGENCY_WHEEL_ENCODERERROR)         \
    X(EMERGENCY_AGITATOR)                   \
    X(EMERGENCY_SUCTION)                    \
    X(EMERGENCY_ROBOT_STUCK)                \
    X(NOTICE_CHARGER_CONTACT)               \
    X(NOTICE_BATTERY_LEVEL)                 \
    X(NOTICE_MOP)                           \
    X(NOTICE_FLOOR)                         \
    X(NOTICE_DIAGNOSIS)                     \
    X(NOTICE_RECOVERY_READY)                \
    X(NOTICE_ROBOT_BACKWARD)                \
    X(NOTICE_CONNECTION)                    \
    X(NOTICE_REGISTERMODE)                  \
    X(NOTICE_REQUEST_TOTAL_ROBOT_STATE)     \
    X(NOTICE_SMART_RESERVATION)             \
    X(NOTICE_DIAGNOSIS_INNER_STATE_REQUEST) \
    X(NOTICE_CLEANING_TIME_REQUEST)         \
    X(NOTICE_DIAGNOSIS_STOP)                \
    X(NOTICE_NICKNAME_CHANGED)              \
    X(NOTICE_SMART_UPDATE_START)            \
    X(NOTICE_SMART_UPDATE_STOP)             \
    X(NOTICE_SMART_JIG)                     \
    X(EXCEPTIONAL_CONDITION)                \
    X(EXTRADATA)                            \
    X(TIMER)

#define ROBOEVENT_ENUM_ENTRY(name) eROBOEVENT_##name,
// Application event ids.
enum eRoboEvent_t { eROBOEVENT_FIRST = 0x0FFF, ROBOEVENT_LIST(ROBOEVENT_ENUM_ENTRY) eROBOEVENT_END };
#undef ROBOEVENT_ENUM_ENTRY

constexpr int ROBOEVENT_BASE = 0x1000;
constexpr int ROBOEVENT_COUNT = eROBOEVENT_END - ROBOEVENT_BASE;
static_assert(eROBOEVENT_SET_BACKUPDATA == 0x1000, "application event ids start at 0x1000");
static_assert(eROBOEVENT_COMMAND_BEGIN_OR_PAUSE_OR_RESUME == 0x1005, "application event ids");
static_assert(eROBOEVENT_COMMAND_HIDDEN == 0x101F, "application event ids");
static_assert(eROBOEVENT_RESPONSE_BACKMOVE_COMPLETE == 0x1020, "application event ids");
static_assert(eROBOEVENT_EMERGENCY_DUSTBIN == 0x102E, "application event ids");
static_assert(eROBOEVENT_NOTICE_CHARGER_CONTACT == 0x1036, "application event ids");
static_assert(eROBOEVENT_NOTICE_SMART_JIG == 0x1047, "application event ids");
static_assert(eROBOEVENT_TIMER == 0x104A && ROBOEVENT_COUNT == 75, "75 application events");

// The application's timers, run at the time service through the event service; an expiry comes
// as eROBOEVENT_TIMER with the index in the payload's first word.
enum eRoboTimerEvent_t {
    eROBOTIMER_WHEEL_DROP = 0,
    eROBOTIMER_KEYLOCK_BLINK,
    eROBOTIMER_END_SETTING,
    eROBOTIMER_SHUTDOWN,
    eROBOTIMER_SHUTDOWN_AFTER1MIN,
    eROBOTIMER_DISPLAYOFF_FULLCHARGE1MIN,
    eROBOTIMER_CHARGECONTACT_OFF,
    eROBOTIMER_ESCAPE_STATE,
    eROBOTIMER_NOINPUT,
    eROBOTIMER_RESUME_FROM_WAIT,
    eROBOTIMER_COUNT_CLEANINGTIME,
    eROBOTIMER_COUNT,
};

// Operations of a timer request.
enum eRoboTimerOperation_t {
    eROBOTIMER_START = 0,
    eROBOTIMER_STOP = 1,
    eROBOTIMER_RESTART = 2,
    eROBOTIMER_PAUSE = 3,
};

// Input types of an event record (byte 13).
enum eRoboInputType_t {
    eROBOINPUT_INTERNAL = 0,
    eROBOINPUT_CLICK = 1,
    eROBOINPUT_LONG_BEGIN = 2,
    eROBOINPUT_LONG_HELD = 3,
    eROBOINPUT_LONG_RELEASE = 4,
    eROBOINPUT_VOICE = 5,
    eROBOINPUT_PHONE = 6,
};

// The application's states.
enum eAppState_t {
    eAPPSTATE_STANDBY = 0,
    eAPPSTATE_BACKMOVING,
    eAPPSTATE_INITIALIZING,
    eAPPSTATE_WORKING,
    eAPPSTATE_HOMING,
    eAPPSTATE_DOCKING,
    eAPPSTATE_CHARGING,
    eAPPSTATE_RESERVATION,
    eAPPSTATE_RECOVERY,
    eAPPSTATE_JOY,
    eAPPSTATE_EMERGENCY,
    eAPPSTATE_DIAGNOSIS,
    eAPPSTATE_COUNT,
};

// Number of state texts reported to the smart-control service.
constexpr int APPSTATE_RESPONSE_NAME_COUNT = 7;

// Name of an application event id; null outside 0x1000 to 0x104A.
const char* ROBOEVENT_GetName(int eventId);
// Name of a timer index; null outside 0 to 10.
const char* ROBOEVENT_GetTimerName(int timer);

// Name of a state; null for an unknown state.
const char* APPSTATE_GetName(int state);
// Reasons of a state, the last one being its null reason.
int APPSTATE_GetReasonCount(int state);
// Name of an entry reason; a reason outside the table gives the state's null reason. Null for
// an unknown state.
const char* APPSTATE_GetReasonName(int state, int reason);
// The state texts of the smart-control service: "STANDBY", "PAUSE", "WORKING", "HOMING",
// "DOCKING", "BACKMOVING_INIT", "BACKMOVING_JOY"; null outside 0 to 6.
const char* APPSTATE_GetResponseName(int index);
