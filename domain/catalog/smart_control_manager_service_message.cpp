/*
 * Turns typed calls into messages that are either published on a topic or sent to the link. A call
 * whose single value fits the message parameter goes through PublishCleared or SendCleared, which
 * empty the payload first; a call with more data fills a packed record and passes it on as the
 * payload. Apart from SendRequestDummy, which hands its value straight to SendMessage, the calls
 * work in the payload held by the message object, so each overwrites what was there before.
 * Refused arguments give -1 before that payload is touched; otherwise the result of PublishMessage
 * or SendMessage is returned unchanged.
 */
#include "catalog/smart_control_manager_service_message.h"

#include <cstring>

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "driver/rtc.h"
#include "port/port.h"

namespace {

constexpr const char* kSmartControlTopic = "SmartControlMessage";
// PublishDummy uses a topic of its own, so subscribers of the main topic do not receive it there.
constexpr const char* kDummyTopic = "SMARTCONTROL_DUMMY";
// Payload of the answers that carry their value in the parameter.
constexpr int kWordLength = 4;

// RTC_DATETIME_T belongs to the clock driver and can grow without this catalog being edited; the
// build then stops here instead of PublishTimesetDataTransfer failing at run time.
static_assert(sizeof(RTC_DATETIME_T) <= SMARTCONTROL_PAYLOAD_SIZE, "the date record fits the payload");

// Lays the whole payload out as an array of records, so that SendReservationResponseData can
// address them by index. 40 records of 20 bytes take 800 of the 816 payload bytes.
struct ReservationList_t {
    SmartControlManagerPublishReservationData_t m_astRecords[SMARTCONTROL_MAX_RESERVATIONS];
};
// Guards the record limit: 41 records would need 820 bytes and break the build, so raising
// SMARTCONTROL_MAX_RESERVATIONS or the record size means enlarging the payload too.
static_assert(sizeof(ReservationList_t) <= SMARTCONTROL_PAYLOAD_SIZE,
              "the reservation list fits the payload");

}  // namespace

// The value travels in `param`; `payloadLength` only sets how many zero bytes go with it, and
// callers here pass 0 or kWordLength.
int CSmartControlManagerServiceMessage::PublishCleared(unsigned short id, int param, int payloadLength) {
    // The message object keeps its payload between calls, so without this step the bytes of an
    // earlier message could go out under the new id.
    ClearPayload();
    return PublishMessage(kSmartControlTopic, id, param, payloadLength);
}

// Counterpart of PublishCleared for the direct path: same clearing, but no topic, and the caller
// chooses how long SendMessage may wait.
int CSmartControlManagerServiceMessage::SendCleared(unsigned short id, int param, int payloadLength,
                                                    int timeout) {
    ClearPayload();
    return SendMessage(id, param, payloadLength, timeout);
}

int CSmartControlManagerServiceMessage::PublishDummy(int value) {
    // Copied into a 32-bit variable so that the payload is four bytes wide whatever the size of
    // int.
    const int32_t nValue = value;
    if (SetPayload(&nValue, sizeof(nValue)) < 0)
        return -1;
    return PublishMessage(kDummyTopic, eSMARTCONTROLMANAGER_PUBLISH_DUMMY, 0, sizeof(nValue));
}

int CSmartControlManagerServiceMessage::PublishShutdown() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM, eSMARTCONTROLMANAGER_SYSTEM_SHUTDOWN, 0);
}

int CSmartControlManagerServiceMessage::PublishRequestUpdate() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM, eSMARTCONTROLMANAGER_SYSTEM_REQUEST_UPDATE, 0);
}

int CSmartControlManagerServiceMessage::PublishRequestDiagnosisInnerState() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM,
                          eSMARTCONTROLMANAGER_SYSTEM_REQUEST_DIAGNOSIS_INNER_STATE, 0);
}

int CSmartControlManagerServiceMessage::PublishRequestCleaningTime() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM,
                          eSMARTCONTROLMANAGER_SYSTEM_REQUEST_CLEANING_TIME, 0);
}

int CSmartControlManagerServiceMessage::PublishDiagnosisStop() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM, eSMARTCONTROLMANAGER_SYSTEM_DIAGNOSIS_STOP, 0);
}

int CSmartControlManagerServiceMessage::PublishNicknameChanged() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM, eSMARTCONTROLMANAGER_SYSTEM_NICKNAME_CHANGED,
                          0);
}

// Shares id 0x1702 with the point transfers and the instant commands, so a receiver must look at
// the command code in the parameter before it reads the payload: here that is just four zero
// bytes.
int CSmartControlManagerServiceMessage::PublishSmartControlManagerCommandMessage(int command) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_COMMAND, command, kWordLength);
}

// The three point transfers differ only in the sub-code they give to PublishTransfer; the payload
// layout is the same, so a layout change affects all of them.
int CSmartControlManagerServiceMessage::PublishTransferMovetoData(int first, XYInt32_t* points, int third,
                                                                  int fourth, int fifth) {
    return PublishTransfer(eSMARTCONTROLMANAGER_COMMAND_TRANSFER_MOVETO, first, points, third, fourth, fifth);
}

int CSmartControlManagerServiceMessage::PublishTransferDesignatedData(int first, XYInt32_t* points, int third,
                                                                      int fourth, int fifth) {
    return PublishTransfer(eSMARTCONTROLMANAGER_COMMAND_TRANSFER_DESIGNATED, first, points, third, fourth,
                           fifth);
}

int CSmartControlManagerServiceMessage::PublishTransferPatrolData(int first, XYInt32_t* points, int third,
                                                                  int fourth, int fifth) {
    return PublishTransfer(eSMARTCONTROLMANAGER_COMMAND_TRANSFER_PATROL, first, points, third, fourth, fifth);
}

// Builds the full 816-byte record on the stack: 4 bytes for `first`, 800 for the points and 12 for
// the last three values. The record is not zeroed beforehand, which is fine only while every field
// is assigned below; a new field must be assigned too, or stack contents would be published.
int CSmartControlManagerServiceMessage::PublishTransfer(int subCode, int first, const XYInt32_t* points,
                                                        int third, int fourth, int fifth) {
    if (points == nullptr)
        return -1;
    SmartControlManagerTransferData_t stData;
    stData.m_nFirst = first;
    // Copies 100 points of 8 bytes whatever the caller means to use, so a shorter array would be
    // read past its end. Unused entries must still exist and hold defined values.
    memcpy(stData.m_astPoints, points, sizeof(stData.m_astPoints));
    stData.m_nThird = third;
    // In the record the fifth value comes before the fourth, at offsets 808 and 812. Assigning by
    // field name keeps that right; filling the record in argument order would swap the two.
    stData.m_nFifth = fifth;
    stData.m_nFourth = fourth;
    if (SetPayload(&stData, sizeof(stData)) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_COMMAND, subCode, sizeof(stData));
}

int CSmartControlManagerServiceMessage::PublishInstantMoveDataTransfer(int command, int value,
                                                                       XYInt32_t* point) {
    if (point == nullptr)
        return -1;
    // Zeroing leaves m_nRotation at 0, since a move has no rotation to report.
    SmartControlManagerInstantData_t stData = {};
    stData.m_stPoint = *point;
    stData.m_nValue = value;
    if (SetPayload(&stData, sizeof(stData)) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_COMMAND, command,
                          PAYLOAD_CAPACITY);
}

// Uses the same record as the move command, with the point left at zero. The record has no field
// telling the two apart, so the command code in the parameter has to do it.
int CSmartControlManagerServiceMessage::PublishInstantRotateDataTransfer(int command, int value,
                                                                         int rotation) {
    SmartControlManagerInstantData_t stData = {};
    stData.m_nValue = value;
    stData.m_nRotation = rotation;
    if (SetPayload(&stData, sizeof(stData)) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_COMMAND, command,
                          PAYLOAD_CAPACITY);
}

int CSmartControlManagerServiceMessage::PublishJoyInputData(unsigned char key, unsigned short value) {
    // Zeroing also covers the reserved byte between key and value, which keeps the value at offset
    // 2 and would otherwise carry a stray stack byte.
    SmartControlManagerJoyData_t stData = {};
    stData.m_nKey = key;
    stData.m_nValue = value;
    if (SetPayload(&stData, sizeof(stData)) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_JOY, 0, PAYLOAD_CAPACITY);
}

// The arguments are not in calendar order: month follows minute, and second comes before weekday
// and year. All seven are unsigned char, so the compiler does not notice two swapped values; check
// call sites against this list.
int CSmartControlManagerServiceMessage::PublishTimesetDataTransfer(int /*reserved*/, unsigned char day,
                                                                   unsigned char hour, unsigned char minute,
                                                                   unsigned char month, unsigned char second,
                                                                   unsigned char weekday,
                                                                   unsigned char year) {
    RTC_DATETIME_T stDate = {};
    // Filled by field name because the record belongs to the clock driver; neither its field order
    // nor the argument order matters here.
    stDate.nWeekDay = weekday;
    stDate.nMonth = month;
    stDate.nDay = day;
    stDate.nYear = year;
    stDate.nHour = hour;
    stDate.nMinute = minute;
    stDate.nSecond = second;
    if (SetPayload(&stDate, sizeof(stDate)) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_TIMESET,
                          eSMARTCONTROLMANAGER_TIMESET, PAYLOAD_CAPACITY);
}

// Sends a reservation sub-code without data. Add, edit and remove have their own methods because
// they carry a payload; the list request 0x173D has none and can go out this way.
int CSmartControlManagerServiceMessage::PublishReservationMessage(int kind) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_RESERVATION, kind, 0);
}

int CSmartControlManagerServiceMessage::PublishReservationAddData(unsigned char hour, unsigned char minute,
                                                                  unsigned char weekdays, const char* mode,
                                                                  unsigned char repeat,
                                                                  unsigned char enable) {
    // A new reservation has no index yet, so 0 is only a filler; the sub-code tells the receiver
    // that it is an add and not an edit of entry 0.
    return PublishReservation(eSMARTCONTROLMANAGER_RESERVATION_ADD, 0, hour, minute, weekdays, mode, repeat,
                              enable);
}

int CSmartControlManagerServiceMessage::PublishReservationEditData(signed char index, unsigned char hour,
                                                                   unsigned char minute,
                                                                   unsigned char weekdays, const char* mode,
                                                                   unsigned char repeat,
                                                                   unsigned char enable) {
    return PublishReservation(eSMARTCONTROLMANAGER_RESERVATION_EDIT, index, hour, minute, weekdays, mode,
                              repeat, enable);
}

// The mode stays inside the record's text field, where the receiver reads it.
int CSmartControlManagerServiceMessage::PublishReservation(int subCode, signed char index, unsigned char hour,
                                                           unsigned char minute, unsigned char weekdays,
                                                           const char* mode, unsigned char repeat,
                                                           unsigned char enable) {
    // The record is prepared on the stack, so a mode text that cannot be copied ends the call with
    // the message's payload still as it was.
    SmartControlManagerPublishReservationData_t stRecord = {};
    stRecord.m_nIndex = index;
    stRecord.m_nHour = hour;
    stRecord.m_nMinute = minute;
    stRecord.m_nWeekdays = weekdays;
    stRecord.m_nRepeat = repeat;
    stRecord.m_nEnable = enable;
    // The field has 14 bytes, one of them for the terminator. A mode of 20 characters is therefore
    // shortened to its first 13 and still published, not refused.
    if (CATALOG_CopyText(stRecord.m_acMode, sizeof(stRecord.m_acMode), mode, eCATALOG_TEXT_CUT) < 0)
        return -1;
    if (SetPayload(&stRecord, sizeof(stRecord)) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_RESERVATION, subCode,
                          PAYLOAD_CAPACITY);
}

int CSmartControlManagerServiceMessage::PublishReservationRemoveData(signed char /*count*/,
                                                                     signed char* list) {
    if (list == nullptr)
        return -1;
    // The fixed size serves both as the number of bytes read from `list` and as the published
    // length; change both together.
    if (SetPayload(list, SMARTCONTROL_REMOVE_LIST_SIZE) < 0)
        return -1;
    return PublishMessage(kSmartControlTopic, eSMARTCONTROLMANAGER_PUBLISH_RESERVATION,
                          eSMARTCONTROLMANAGER_RESERVATION_REMOVE, SMARTCONTROL_REMOVE_LIST_SIZE);
}

int CSmartControlManagerServiceMessage::PublishVoiceChange(int voice) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_VOICE_CHANGE, voice, 0);
}

int CSmartControlManagerServiceMessage::PublishNetworkConnection(int state) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION, state, 0);
}

int CSmartControlManagerServiceMessage::PublishRegisterMode(int mode) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE, mode, 0);
}

int CSmartControlManagerServiceMessage::PublishRequestTotalRobotState() {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_REQUEST_TOTAL_ROBOT_STATE, 0, 0);
}

int CSmartControlManagerServiceMessage::PublishSmartVoiceCommand(int command) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_SMART_VOICE_COMMAND, command, 0);
}

int CSmartControlManagerServiceMessage::PublishUpdateNotice(int value) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_UPDATE_NOTICE, value, 0);
}

int CSmartControlManagerServiceMessage::PublishJigInfo(eSmartControlManagerPublishJigMsgParam_t kind) {
    return PublishCleared(eSMARTCONTROLMANAGER_PUBLISH_JIG_INFO, kind, 0);
}

// General form for ids without a method of their own. The id is narrowed to 16 bits without a
// check, so 0x11702 would go out as 0x1702.
int CSmartControlManagerServiceMessage::PublishSmartControlManagerMessage(int id, int param) {
    return PublishCleared(static_cast<unsigned short>(id), param, kWordLength);
}

// The only request here that passes the non-blocking time-out; the other Send methods pass the
// infinite one, so their callers must be able to afford a wait.
int CSmartControlManagerServiceMessage::SendRefreshNetworkSetting() {
    return SendCleared(eSMARTCONTROLMANAGER_REQUEST_REFRESH_NETWORK_SETTING, 0, 0,
                       IPort::IPORT_NONBLOCK_TIMEOUT);
}

// Any other value would be a caller's mistake; reporting it as sent would hide it.
int CSmartControlManagerServiceMessage::SendRequestDummy(int value) {
    // Checked first because the choice of id below has just two outcomes: without this test a 2
    // would be sent as if it were 1.
    if (value != 0 && value != 1)
        return -1;
    const int32_t nValue = value;
    const unsigned short nId =
        value == 0 ? eSMARTCONTROLMANAGER_COMMAND_REQUEST_ROBOREGONOFF : eSMARTCONTROLMANAGER_REQUEST_DUMMY;
    // Passes the value by pointer instead of filling the payload first. The parameter stays 0, so
    // the receiver finds the value only in the four payload bytes.
    return SendMessage(nId, 0, &nValue, sizeof(nValue), IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendSmartControlManagerMessage(int id) {
    return SendCleared(static_cast<unsigned short>(id), 0, kWordLength, IPort::IPORT_INFINITE_TIMEOUT);
}

// The result travels in the parameter with an empty payload, unlike most single-value answers
// below, which add four zero bytes.
int CSmartControlManagerServiceMessage::SendResponse(int result) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE, result, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseTotalRobotState(
    int state, int cleanMode, short turbo, short repeat, signed char battery, unsigned short reservation,
    int cleaningTime, signed char reservationMode, signed char emergency, int voiceMode,
    const char* stateName) {
    // Tested before the payload is cleared, and needed because strcmp below must not be given a
    // null pointer.
    if (stateName == nullptr)
        return -1;
    // Gives a typed view of the zeroed payload. The fields are written in place, which is why no
    // SetPayload call comes before SendMessage; reserved bytes stay zero.
    SmartControlManagerRobotState_t* pstState = ClearedPayloadAs<SmartControlManagerRobotState_t>(*this);
    if (pstState == nullptr)
        return -1;
    pstState->m_nState = state;
    pstState->m_nCleanMode = cleanMode;
    pstState->m_nTurbo = turbo;
    pstState->m_nRepeat = repeat;
    pstState->m_nBattery = battery;
    pstState->m_nReservation = reservation;
    pstState->m_nCleaningTime = cleaningTime;
    pstState->m_nReservationMode = reservationMode;
    pstState->m_nEmergency = emergency;
    pstState->m_nVoiceMode = voiceMode;
    // The client knows no joystick state; to it the robot is paused.
    const char* pcName = strcmp(stateName, "JOY") == 0 ? "PAUSE" : stateName;
    // The name field takes what remains after the 28 bytes of numbers, 788 bytes, so up to 787
    // characters fit before the text is cut.
    CATALOG_CopyText(pstState->m_acStateName, sizeof(pstState->m_acStateName), pcName, eCATALOG_TEXT_CUT);
    return SendMessage(eSMARTCONTROLMANAGER_RESPONSE_TOTAL_ROBOT_STATE, 0, PAYLOAD_CAPACITY,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// Short report that fills only state, emergency and name. The other fields, such as battery and
// clean mode, stay zero and are not current values, so a receiver must go by the message id before
// reading them.
int CSmartControlManagerServiceMessage::SendResponseRobotState(int state, signed char emergency,
                                                               const char* name) {
    if (name == nullptr)
        return -1;
    SmartControlManagerRobotState_t* pstState = ClearedPayloadAs<SmartControlManagerRobotState_t>(*this);
    if (pstState == nullptr)
        return -1;
    pstState->m_nState = state;
    pstState->m_nEmergency = emergency;
    // The name is copied as given: the replacement of "JOY" is made only in
    // SendResponseTotalRobotState, so a caller that wants it here must do it beforehand.
    CATALOG_CopyText(pstState->m_acStateName, sizeof(pstState->m_acStateName), name, eCATALOG_TEXT_CUT);
    // The state goes out twice, in the record and as the parameter, so a receiver can take it from
    // either.
    return SendMessage(eSMARTCONTROLMANAGER_RESPONSE_ROBOT_STATE, state, PAYLOAD_CAPACITY,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseCleanMode(int mode) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_CLEAN_MODE, mode, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseTurboMode(short turbo) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_TURBO_MODE, turbo, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseRepeatMode(short repeat) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_REPEAT_MODE, repeat, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// The level widens to int with its sign kept, so -1 arrives as -1 in the parameter and not as 255.
int CSmartControlManagerServiceMessage::SendResponseBatteryLevel(signed char level) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_BATTERY_LEVEL, level, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// Reuses the robot state record but fills only the clean mode and the reservation word. A null
// mode is accepted here, unlike a null name in the state reports, and the message is still sent.
int CSmartControlManagerServiceMessage::SendResponseReservationData(unsigned short reservation,
                                                                    const char* mode) {
    SmartControlManagerRobotState_t* pstState = ClearedPayloadAs<SmartControlManagerRobotState_t>(*this);
    if (pstState == nullptr)
        return -1;
    int32_t nMode = 0;
    // The match is exact and case-sensitive: "SB" gives 1, while "sb" or "SB1" falls through to 0.
    if (mode != nullptr && strcmp(mode, "SB") == 0)
        nMode = 1;
    else if (mode != nullptr && strcmp(mode, "ZZ") == 0)
        nMode = 2;
    pstState->m_nCleanMode = nMode;
    pstState->m_nReservation = reservation;
    return SendMessage(eSMARTCONTROLMANAGER_RESPONSE_RESERVATION_DATA, 0, PAYLOAD_CAPACITY,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseDiagnosisError(int error) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_ERROR, error, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseVoiceMode(int mode) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_VOICE_MODE, mode, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseUpdate(int result) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_UPDATE, result, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CSmartControlManagerServiceMessage::SendResponseDiagnosisInnerState(int state) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_DIAGNOSIS_INNER_STATE, state, kWordLength,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// The time travels in the parameter and the payload length is 0, so a receiver must not expect the
// four bytes that the neighbouring answers carry.
int CSmartControlManagerServiceMessage::SendResponseCleaningTime(int time) {
    return SendCleared(eSMARTCONTROLMANAGER_RESPONSE_CLEANING_TIME, time, 0, IPort::IPORT_INFINITE_TIMEOUT);
}

// More records than the payload holds would be written past it, so such a list is refused.
// The text goes into the first record's mode field and is cut there, so that it never spills
// into the records after it.
int CSmartControlManagerServiceMessage::SendReservationResponseData(
    int count, SmartControlManagerPublishReservationData_t* records, const char* text) {
    // The count must be checked before it is used as a size: a negative one cast to size_t would
    // become a huge copy length. Null records are accepted only with a count of 0, where nothing
    // is read from them.
    if (count < 0 || count > SMARTCONTROL_MAX_RESERVATIONS || (count > 0 && records == nullptr) ||
        text == nullptr) {
        return -1;
    }
    // The payload is zeroed here, before the records are copied, so `records` must not point into
    // this message's own payload. Clearing also leaves the slots after the last record zero.
    ReservationList_t* pstList = ClearedPayloadAs<ReservationList_t>(*this);
    if (pstList == nullptr)
        return -1;
    // Three records copy 60 bytes and leave the other 37 slots zero. With a count of 0 the copy is
    // skipped, as the pointer may then be null.
    if (count > 0)
        memcpy(pstList->m_astRecords, records, static_cast<size_t>(count) * sizeof(*records));
    // Must follow the copy, which would otherwise overwrite the text. The first record's own mode
    // is lost in favour of `text`; with a count of 0 the text still travels in this slot, although
    // no record is announced.
    SmartControlManagerPublishReservationData_t& stFirst = pstList->m_astRecords[0];
    CATALOG_CopyText(stFirst.m_acMode, sizeof(stFirst.m_acMode), text, eCATALOG_TEXT_CUT);
    // The payload length is the same for any list, so the count in the parameter is what tells the
    // receiver how many slots hold records.
    return SendMessage(eSMARTCONTROLMANAGER_RESPONSE_RESERVATION_LIST, count, PAYLOAD_CAPACITY,
                       IPort::IPORT_INFINITE_TIMEOUT);
}
