/*
 * Plain data handed from the JSON parser, which fills it, to the control service, which looks at
 * nKind first and nCode second. The union carries no tag of its own, so the code tells a reader
 * which member holds the values; reading another one gives meaningless bytes. The structures are
 * packed, and the assertions at the end stop the build when a size changes.
 */
#pragma once
// A parsed request of the control link: which root key it used (its kind), its request code and
// the values it carries.
#include <cstddef>
#include <cstdint>

// Values 0 to 15 belong to root keys. ROBOT_STATE and NOTICE have numbers too, though the parser
// refuses them as requests.
enum eSmartControlRequestKind_t {
    eSCKIND_COMMAND = 0,
    eSCKIND_JOY = 1,
    eSCKIND_ROBOT_STATE = 2,
    eSCKIND_RESERVATION = 3,
    eSCKIND_VERSION = 4,
    eSCKIND_NOTICE = 5,
    eSCKIND_SESSION = 6,
    eSCKIND_TIME_SET = 7,
    eSCKIND_NICKNAME = 8,
    eSCKIND_BLACKBOX = 9,
    eSCKIND_REGISTER = 10,
    eSCKIND_COMMUNICATIONWORKER = 11,
    eSCKIND_DIAGNOSIS = 12,
    eSCKIND_CONNECT = 13,
    eSCKIND_JIG = 14,
    eSCKIND_CLEANING_TIME = 15,
    // The service presets this before parsing, since a zeroed nKind would read as eSCKIND_COMMAND.
    eSCKIND_EMPTY = 16,
};

// Codes are unique across all kinds, but their order does not follow the kind numbers: the
// BLACKBOX codes (kind 9) lie between those of COMMAND (0) and JOY (1).
enum SmartControlService_MESSAGE {
    eSC_COMMAND_ROBO_REG = 0x7D1,
    eSC_COMMAND_CLEAN_START = 0x7D4,
    eSC_COMMAND_HOMING = 0x7D5,
    eSC_COMMAND_CLEAN_SB = 0x7D6,
    eSC_COMMAND_CLEAN_ZZ = 0x7D7,
    eSC_COMMAND_CLEAN_SPOT = 0x7D8,
    eSC_COMMAND_PAUSE = 0x7D9,
    eSC_COMMAND_TURBO_ON = 0x7DA,
    eSC_COMMAND_TURBO_OFF = 0x7DB,
    eSC_COMMAND_REPEAT_ON = 0x7DC,
    eSC_COMMAND_REPEAT_OFF = 0x7DD,
    eSC_COMMAND_DIAGNOSIS = 0x7DE,
    eSC_COMMAND_VOICE_MALE = 0x7E4,
    eSC_COMMAND_VOICE_FEMALE = 0x7E5,
    eSC_COMMAND_SMART_VOICE = 0x7E6,
    eSC_BLACKBOX_BBL = 0x7E9,
    eSC_BLACKBOX_BLK = 0x7EA,
    eSC_BLACKBOX_ABSTRACT = 0x7EB,
    eSC_BLACKBOX_ARCHIVE = 0x7EC,
    eSC_JOY_FORWARD = 0x7EF,
    eSC_JOY_BACKWARD = 0x7F0,
    eSC_JOY_LEFT = 0x7F1,
    eSC_JOY_RIGHT = 0x7F2,
    eSC_JOY_FORWARD_LEFT = 0x7F3,
    eSC_JOY_FORWARD_RIGHT = 0x7F4,
    eSC_JOY_BACKWARD_LEFT = 0x7F5,
    eSC_JOY_BACKWARD_RIGHT = 0x7F6,
    eSC_JOY_RELEASE = 0x7F7,
    eSC_WORKER_CONNECT = 0x7FA,
    eSC_WORKER_DISCONNECT = 0x7FB,
    eSC_SESSION_ALIVE = 0x7FE,
    eSC_SESSION_BYE = 0x7FF,
    eSC_SESSION_CHECK = 0x800,
    eSC_TIME_SET = 0x803,
    eSC_NICKNAME_REQUEST = 0x806,
    eSC_NICKNAME_SET = 0x807,
    eSC_RESERVATION_STATE = 0x80A,
    eSC_RESERVATION_ADD = 0x80B,
    eSC_RESERVATION_EDIT = 0x80C,
    eSC_RESERVATION_REMOVE = 0x80D,
    eSC_REGISTER_REQUEST = 0x810,
    eSC_REGISTER_COMPLETE = 0x811,
    eSC_DIAGNOSIS_REQUEST = 0x814,
    eSC_DIAGNOSIS_STOP = 0x815,
    eSC_DIAGNOSIS_INNER_STATE = 0x816,
    eSC_DIAGNOSIS_RECENT = 0x817,
    eSC_VERSION_REQUEST = 0x81A,
    eSC_VERSION_UPDATE = 0x81B,
    eSC_CONNECT_REQUEST = 0x81F,
    eSC_CONNECT_BYE = 0x820,
    eSC_JIG_SET_BIRTH = 0x823,
    eSC_CLEANING_TIME_REQUEST = 0x826,
};

enum eSmartVoiceCommand_t {
    // Also the result for a spoken direction the parser does not know; the request itself still
    // succeeds.
    eSMARTVOICE_NONE = 0,
    eSMARTVOICE_FORWARD = 1,
    eSMARTVOICE_BACKWARD = 2,
    eSMARTVOICE_TURN_AROUND = 3,
    eSMARTVOICE_TURN_LEFT = 4,
    eSMARTVOICE_TURN_RIGHT = 5,
};

// Includes the terminator, so the longest text is 127 characters.
constexpr int SMARTCONTROL_REQUEST_DATA_SIZE = 128;
constexpr int SMARTCONTROL_MODE_TEXT_SIZE = 11;
// A request listing more indexes than this is refused as a whole.
constexpr int SMARTCONTROL_INDEX_LIST_SIZE = 10;

#pragma pack(push, 1)
// A field the request leaves out holds a marker, not zero: 0xFF in nEnable, nRepeat and the first
// index entry, -1 in nIndex and "UNKNOWN" in acCleanMode. Zero therefore remains a real value, for
// example enable "false".
struct ReservationInfo {
    int8_t nHour;
    int8_t nMinute;
    uint8_t nEnable;
    uint8_t nRepeat;
    uint8_t nWeekdays;  // bit 6 = first day character, bit 7 = repeat
    char acCleanMode[SMARTCONTROL_MODE_TEXT_SIZE];
    int8_t nIndex;
    int8_t nRemoveCount;
    uint8_t anIndexList[SMARTCONTROL_INDEX_LIST_SIZE];
};
struct TimesetInfo {
    uint8_t nWeekday;
    uint8_t nMonth;
    uint8_t nDay;
    uint8_t nYear;  // minus 2000
    uint8_t nHour;
    uint8_t nMinute;
    uint8_t nSecond;
};
struct SmartControlManagerMessage_t {
    int32_t nKind;
    int32_t nCode;
    union {
        int32_t nDirection;                           // smart voice
        char acText[SMARTCONTROL_REQUEST_DATA_SIZE];  // nickname, diary number
        ReservationInfo stReservation;
        TimesetInfo stTimeset;
    } uData;
};
#pragma pack(pop)
// Five single bytes, 11 of mode text, two more bytes and 10 indexes: 5 + 11 + 2 + 10 = 28.
static_assert(sizeof(ReservationInfo) == 28, "reservation request is 28 bytes");
static_assert(sizeof(TimesetInfo) == 7, "time request is 7 bytes");
// Two 4-byte numbers and the union, whose largest member is the 128-byte text: 4 + 4 + 128 = 136.
static_assert(sizeof(SmartControlManagerMessage_t) == 136, "parsed request is 136 bytes");
