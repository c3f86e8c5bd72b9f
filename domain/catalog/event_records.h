#pragma once
// Payload views of the application events that the event service publishes on topic "Event".
// Little-endian, laid out with natural alignment (checked below).
#include <cstddef>
#include <cstdint>

// State record of every application event: the event service clears it for each message it
// handles and writes only the fields that message concerns, so every other field is 0.
struct EventRobotState_t {
    uint8_t m_nWheelDrop;          // low four bits lift and drop; 0x10 the wheel-drop motion failed
    uint8_t m_nWheelStuckLeft;     // 0 or 1
    uint8_t m_nWheelStuckRight;    // 0 or 1
    uint8_t m_nWheelError;         // 1 left encoder, 2 right encoder, 5 wheel motor
    uint8_t m_nAgitator;           // 0 normal, 2 error
    uint8_t m_nSuction;            // 0 normal, 2 error
    uint8_t m_nDustBin;            // 0 removed, 1 in place, 2 full
    uint8_t m_nMop;                // 0 or 1
    uint8_t m_nChargerContact;     // 0 off, 1 charging, 2 on the charger switched off, 3 complete
    uint8_t m_nFloor;              // 0 normal, 1 carpet
    uint8_t m_nJoystick;           // 1 forward, 2 backward, 4 left, 8 right, 16 stop
    uint8_t m_nBatteryLevel;       // 0 to 8
    uint8_t m_nSubCode;            // event-specific
    uint8_t m_nInputType;          // 0 internal, 1 click, 2 long press, 3 held, 4 released, 5 voice, 6 phone
    uint8_t m_nInputCode;          // key, remote-control or voice code
    uint8_t m_nAutoDocking;        // 1 when the docking signal calls for docking
    uint16_t m_nHoldCount;         // while a key is held
    uint16_t m_nAngle;             // read as signed: degrees towards the caller of a voice command
    uint8_t m_nNetworkConnection;  // 0 disconnected, 1 connected
    uint8_t m_nRegisterMode;
    uint8_t m_nTurboRequest;       // 1 off, 2 on, other toggle
    uint8_t m_nRepeatRequest;      // 1 off, 2 on, other toggle
    uint8_t m_nSoundSetRequest;    // 0 next set, 1 first, 2 second
    uint8_t m_nSmartVoiceCommand;  // 1 forward, 2 backward, 3 left, 4 right, 5 turn around
    uint8_t m_anReserved26[2];
};
static_assert(sizeof(EventRobotState_t) == 28, "application event record is 28 bytes");
static_assert(offsetof(EventRobotState_t, m_nSubCode) == 12, "application event record layout");
static_assert(offsetof(EventRobotState_t, m_nHoldCount) == 16, "application event record layout");
static_assert(offsetof(EventRobotState_t, m_nAngle) == 18, "application event record layout");
static_assert(offsetof(EventRobotState_t, m_nNetworkConnection) == 20, "application event record layout");
static_assert(offsetof(EventRobotState_t, m_nSmartVoiceCommand) == 25, "application event record layout");

// Text field of a reservation: the cleaning mode ("SB" or "ZZ") and its terminating zero.
constexpr int EVENT_RESERVATION_TEXT_SIZE = 12;

// A reservation handed between the phone link and the application (NOTICE_SMART_RESERVATION),
// and the application's answer to the event service.
struct EventSmartReservation_t {
    int8_t m_nIndex;  // slot of an edit
    uint8_t m_nEnable;
    uint8_t m_nDaily;
    uint8_t m_nHour;
    uint8_t m_nMinute;
    uint8_t m_nDayMask;
    uint8_t m_nCancel;
    uint8_t m_nRequest;
    char m_acText[EVENT_RESERVATION_TEXT_SIZE];  // zero-terminated
};
static_assert(sizeof(EventSmartReservation_t) == 20, "reservation record is 20 bytes");
static_assert(offsetof(EventSmartReservation_t, m_nHour) == 3, "reservation record layout");
static_assert(offsetof(EventSmartReservation_t, m_acText) == 8, "reservation record layout");

// Floor kinds of NOTICE_ROBOT_BACKWARD.
enum EventFloor_t {
    eEVENTFLOOR_NORMAL = 0,
    eEVENTFLOOR_CARPET = 1,
};

// NOTICE_ROBOT_BACKWARD.
struct EventNoticeMotionReverseStateInfo_t {
    int32_t m_nMotion;
    uint16_t m_nReverse;
    uint16_t m_nFloor;  // EventFloor_t
};
static_assert(sizeof(EventNoticeMotionReverseStateInfo_t) == 8, "motion reverse record is 8 bytes");
static_assert(offsetof(EventNoticeMotionReverseStateInfo_t, m_nFloor) == 6, "motion reverse record layout");

// Text of EXTRADATA: at most 31 characters and the terminating zero.
constexpr int EVENT_EXTRADATA_SIZE = 32;
