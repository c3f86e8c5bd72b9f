#pragma once
// Messages of the remote-control link "/SmartControl": every request of a phone or web client
// is published on "SmartControlMessage" (the event service turns it into application events),
// and the application's answers and state reports are sent back to it for the client.
#include <cstddef>
#include <cstdint>

#include "library/geometry_types.h"
#include "message/service_message.h"

enum eSmartControlManagerServiceMessage_t {
    // Publications; several carry a sub-code in the parameter.
    eSMARTCONTROLMANAGER_PUBLISH_DUMMY = 0x1700,
    eSMARTCONTROLMANAGER_PUBLISH_SYSTEM = 0x1701,
    eSMARTCONTROLMANAGER_PUBLISH_COMMAND = 0x1702,
    eSMARTCONTROLMANAGER_PUBLISH_JOY = 0x1703,
    eSMARTCONTROLMANAGER_PUBLISH_TIMESET = 0x1704,
    eSMARTCONTROLMANAGER_PUBLISH_RESERVATION = 0x1705,
    eSMARTCONTROLMANAGER_PUBLISH_VOICE_CHANGE = 0x1706,
    eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION = 0x1707,
    eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE = 0x1708,
    eSMARTCONTROLMANAGER_PUBLISH_REQUEST_TOTAL_ROBOT_STATE = 0x1709,
    eSMARTCONTROLMANAGER_PUBLISH_SMART_VOICE_COMMAND = 0x170A,
    eSMARTCONTROLMANAGER_PUBLISH_UPDATE_NOTICE = 0x170B,
    eSMARTCONTROLMANAGER_PUBLISH_JIG_INFO = 0x170C,
    // Sub-codes of 0x1701.
    eSMARTCONTROLMANAGER_SYSTEM_SHUTDOWN = 0x170F,
    eSMARTCONTROLMANAGER_SYSTEM_REQUEST_UPDATE = 0x1710,
    eSMARTCONTROLMANAGER_SYSTEM_REQUEST_DIAGNOSIS_INNER_STATE = 0x1711,
    eSMARTCONTROLMANAGER_SYSTEM_REQUEST_CLEANING_TIME = 0x1712,
    eSMARTCONTROLMANAGER_SYSTEM_DIAGNOSIS_STOP = 0x1713,
    eSMARTCONTROLMANAGER_SYSTEM_NICKNAME_CHANGED = 0x1714,
    // Requests to the link.
    eSMARTCONTROLMANAGER_REQUEST_REFRESH_NETWORK_SETTING = 0x1717,
    eSMARTCONTROLMANAGER_COMMAND_REQUEST_ROBOREGONOFF = 0x1718,
    eSMARTCONTROLMANAGER_REQUEST_DUMMY = 0x1719,
    // Command codes of 0x1702.
    eSMARTCONTROLMANAGER_COMMAND_CLEAN_START = 0x171A,
    eSMARTCONTROLMANAGER_COMMAND_HOMING = 0x171B,
    eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SB = 0x171C,
    eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_ZZ = 0x171D,
    eSMARTCONTROLMANAGER_COMMAND_CLEAN_MODE_SPOT = 0x171E,
    eSMARTCONTROLMANAGER_COMMAND_TRANSFER_MOVETO = 0x171F,
    eSMARTCONTROLMANAGER_COMMAND_TRANSFER_DESIGNATED = 0x1720,
    eSMARTCONTROLMANAGER_COMMAND_TRANSFER_PATROL = 0x1721,
    eSMARTCONTROLMANAGER_COMMAND_PAUSE = 0x1725,
    eSMARTCONTROLMANAGER_COMMAND_TURBO_ON = 0x1726,
    eSMARTCONTROLMANAGER_COMMAND_TURBO_OFF = 0x1727,
    eSMARTCONTROLMANAGER_COMMAND_REPEAT_ON = 0x1728,
    eSMARTCONTROLMANAGER_COMMAND_REPEAT_OFF = 0x1729,
    eSMARTCONTROLMANAGER_COMMAND_DIAGNOSIS = 0x172A,
    // Answers and reports of the application.
    eSMARTCONTROLMANAGER_RESPONSE = 0x172D,
    eSMARTCONTROLMANAGER_RESPONSE_TOTAL_ROBOT_STATE = 0x172E,
    eSMARTCONTROLMANAGER_RESPONSE_ROBOT_STATE = 0x172F,
    eSMARTCONTROLMANAGER_RESPONSE_CLEAN_MODE = 0x1730,
    eSMARTCONTROLMANAGER_RESPONSE_TURBO_MODE = 0x1731,
    eSMARTCONTROLMANAGER_RESPONSE_REPEAT_MODE = 0x1732,
    eSMARTCONTROLMANAGER_RESPONSE_BATTERY_LEVEL = 0x1733,
    eSMARTCONTROLMANAGER_RESPONSE_RESERVATION_DATA = 0x1734,
    eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_RESULT = 0x1735,
    eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_ERROR = 0x1736,
    eSMARTCONTROLMANAGER_RESPONSE_VOICE_MODE = 0x1737,
    eSMARTCONTROLMANAGER_RESPONSE_UPDATE = 0x1738,
    eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_INNER_STATE = 0x1739,
    eSMARTCONTROLMANAGER_RESPONSE_CLEANING_TIME = 0x173A,
    // Sub-codes of 0x1705.
    eSMARTCONTROLMANAGER_RESERVATION_LIST = 0x173D,
    eSMARTCONTROLMANAGER_RESERVATION_ADD = 0x173E,
    eSMARTCONTROLMANAGER_RESERVATION_EDIT = 0x173F,
    eSMARTCONTROLMANAGER_RESERVATION_REMOVE = 0x1740,
    eSMARTCONTROLMANAGER_RESPONSE_RESERVATION_LIST = 0x1741,
    // Sub-code of 0x1704.
    eSMARTCONTROLMANAGER_TIMESET = 0x1744,
};

// Parameter of 0x170C.
enum eSmartControlManagerPublishJigMsgParam_t {
    eSMARTCONTROLMANAGER_JIG_SET_BIRTH = 0,  // factory reset
    eSMARTCONTROLMANAGER_JIG_BEGIN = 1,
};

constexpr int SMARTCONTROL_PAYLOAD_SIZE = 0x330;
constexpr int SMARTCONTROL_TRANSFER_POINTS = 100;
constexpr int SMARTCONTROL_RESERVATION_MODE_SIZE = 14;
// Reservation records that fit one payload.
constexpr int SMARTCONTROL_MAX_RESERVATIONS = 40;
// Bytes of the index list of a reservation removal.
constexpr int SMARTCONTROL_REMOVE_LIST_SIZE = 40;

#pragma pack(push, 1)
// One reservation: the payload of an add or edit request and each entry of the list 0x1741.
struct SmartControlManagerPublishReservationData_t {
    int8_t m_nIndex;
    uint8_t m_nHour;
    uint8_t m_nMinute;
    uint8_t m_nWeekdays;  // bit 6 = first day character
    uint8_t m_nRepeat;
    uint8_t m_nEnable;
    char m_acMode[SMARTCONTROL_RESERVATION_MODE_SIZE];  // cleaning mode, zero-terminated
};

// Payload of the point transfers 0x171F to 0x1721, fields named after the method's arguments.
struct SmartControlManagerTransferData_t {
    int32_t m_nFirst;
    XYInt32_t m_astPoints[SMARTCONTROL_TRANSFER_POINTS];
    int32_t m_nThird;
    int32_t m_nFifth;
    int32_t m_nFourth;
};

// Payload of the instant move and rotate commands.
struct SmartControlManagerInstantData_t {
    XYInt32_t m_stPoint;  // move only
    int32_t m_nValue;
    int32_t m_nRotation;  // rotate only
};

// Payload of 0x1703.
struct SmartControlManagerJoyData_t {
    uint8_t m_nKey;
    uint8_t m_nReserved;
    uint16_t m_nValue;
};

// Payload of 0x172E, 0x172F and 0x1734 (each fills the fields it concerns).
struct SmartControlManagerRobotState_t {
    int32_t m_nState;
    int32_t m_nCleanMode;
    int16_t m_nTurbo;
    int16_t m_nRepeat;
    int8_t m_nBattery;
    uint8_t m_nReserved1;
    uint16_t m_nReservation;  // reservation word
    int32_t m_nCleaningTime;
    int8_t m_nReservationMode;
    int8_t m_nEmergency;
    uint8_t m_anReserved2[2];
    int32_t m_nVoiceMode;
    char m_acStateName[SMARTCONTROL_PAYLOAD_SIZE - 28];  // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(SmartControlManagerPublishReservationData_t) == 20, "reservation record is 20 bytes");
static_assert(offsetof(SmartControlManagerPublishReservationData_t, m_acMode) == 6, "reservation layout");
static_assert(sizeof(SmartControlManagerTransferData_t) == SMARTCONTROL_PAYLOAD_SIZE, "transfer data layout");
static_assert(offsetof(SmartControlManagerTransferData_t, m_nThird) == 804, "transfer data layout");
static_assert(offsetof(SmartControlManagerTransferData_t, m_nFifth) == 808, "transfer data layout");
static_assert(offsetof(SmartControlManagerTransferData_t, m_nFourth) == 812, "transfer data layout");
static_assert(sizeof(SmartControlManagerInstantData_t) == 16, "instant data is 16 bytes");
static_assert(offsetof(SmartControlManagerInstantData_t, m_nValue) == 8, "instant data layout");
static_assert(sizeof(SmartControlManagerJoyData_t) == 4, "joystick data is 4 bytes");
static_assert(offsetof(SmartControlManagerJoyData_t, m_nValue) == 2, "joystick data layout");
static_assert(sizeof(SmartControlManagerRobotState_t) == SMARTCONTROL_PAYLOAD_SIZE, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nTurbo) == 8, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nBattery) == 12, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nReservation) == 14, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nCleaningTime) == 16, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nReservationMode) == 20, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nEmergency) == 21, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_nVoiceMode) == 24, "robot state layout");
static_assert(offsetof(SmartControlManagerRobotState_t, m_acStateName) == 28, "robot state layout");

class CSmartControlManagerServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = SMARTCONTROL_PAYLOAD_SIZE;

    CSmartControlManagerServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CSmartControlManagerServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CSmartControlManagerServiceMessage() override = default;

    // Publications of the link. Methods that take a text or an array return -1 for a null one.
    int PublishDummy(int value);  // on "SMARTCONTROL_DUMMY"
    int PublishShutdown();
    int PublishRequestUpdate();
    int PublishRequestDiagnosisInnerState();
    int PublishRequestCleaningTime();
    int PublishDiagnosisStop();
    int PublishNicknameChanged();
    int PublishSmartControlManagerCommandMessage(int command);
    // `points` holds SMARTCONTROL_TRANSFER_POINTS points.
    int PublishTransferMovetoData(int first, XYInt32_t* points, int third, int fourth, int fifth);
    int PublishTransferDesignatedData(int first, XYInt32_t* points, int third, int fourth, int fifth);
    int PublishTransferPatrolData(int first, XYInt32_t* points, int third, int fourth, int fifth);
    int PublishInstantMoveDataTransfer(int command, int value, XYInt32_t* point);
    int PublishInstantRotateDataTransfer(int command, int value, int rotation);
    int PublishJoyInputData(unsigned char key, unsigned short value);
    // The payload is the clock's date record; `year` is the year minus 2000.
    int PublishTimesetDataTransfer(int reserved, unsigned char day, unsigned char hour, unsigned char minute,
                                   unsigned char month, unsigned char second, unsigned char weekday,
                                   unsigned char year);
    int PublishReservationMessage(int kind);
    // The mode text is cut to the record's 13 characters.
    int PublishReservationAddData(unsigned char hour, unsigned char minute, unsigned char weekdays,
                                  const char* mode, unsigned char repeat, unsigned char enable);
    int PublishReservationEditData(signed char index, unsigned char hour, unsigned char minute,
                                   unsigned char weekdays, const char* mode, unsigned char repeat,
                                   unsigned char enable);
    // Publishes SMARTCONTROL_REMOVE_LIST_SIZE bytes of `list`, which must hold that many; the
    // receiver empties the whole reservation list, so the count does not travel.
    int PublishReservationRemoveData(signed char count, signed char* list);
    int PublishVoiceChange(int voice);
    int PublishNetworkConnection(int state);
    int PublishRegisterMode(int mode);
    int PublishRequestTotalRobotState();
    int PublishSmartVoiceCommand(int command);
    int PublishUpdateNotice(int value);
    int PublishJigInfo(eSmartControlManagerPublishJigMsgParam_t kind);
    int PublishSmartControlManagerMessage(int id, int param);

    // Requests and answers to the link.
    int SendRefreshNetworkSetting();  // time-out 0
    // 0 sends the registration toggle 0x1718, 1 sends 0x1719; -1 and nothing sent otherwise.
    int SendRequestDummy(int value);
    int SendSmartControlManagerMessage(int id);
    int SendResponse(int result);
    // The application's state "JOY" is reported as "PAUSE".
    int SendResponseTotalRobotState(int state, int cleanMode, short turbo, short repeat, signed char battery,
                                    unsigned short reservation, int cleaningTime, signed char reservationMode,
                                    signed char emergency, int voiceMode, const char* stateName);
    int SendResponseRobotState(int state, signed char emergency, const char* name);
    int SendResponseCleanMode(int mode);
    int SendResponseTurboMode(short turbo);
    int SendResponseRepeatMode(short repeat);
    int SendResponseBatteryLevel(signed char level);
    // Mode "SB" travels as 1, "ZZ" as 2, any other or none as 0.
    int SendResponseReservationData(unsigned short reservation, const char* mode);
    int SendResponseDiagnosisError(int error);
    int SendResponseVoiceMode(int mode);
    int SendResponseUpdate(int result);
    int SendResponseDiagnosisInnerState(int state);
    int SendResponseCleaningTime(int time);
    // `count` records, then `text` as the first record's mode (cut to 13 characters). -1 and
    // nothing sent for a count outside 0 to SMARTCONTROL_MAX_RESERVATIONS, null records with a
    // count, or a null text.
    int SendReservationResponseData(int count, SmartControlManagerPublishReservationData_t* records,
                                    const char* text);

    // Of a received message: its payload.
    signed char* GetPublishDataTransfer() { return GetPayload(); }

private:
    // Message with a zero-filled payload of `payloadLength` bytes.
    int PublishCleared(unsigned short id, int param, int payloadLength);
    int SendCleared(unsigned short id, int param, int payloadLength, int timeout);
    int PublishTransfer(int subCode, int first, const XYInt32_t* points, int third, int fourth, int fifth);
    int PublishReservation(int subCode, signed char index, unsigned char hour, unsigned char minute,
                           unsigned char weekdays, const char* mode, unsigned char repeat,
                           unsigned char enable);
};
