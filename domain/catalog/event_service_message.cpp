/*
 * Builds and sends two kinds of message: requests to the event service and publications of
 * application events. Requests go through SendRequest, which puts a value in the parameter and,
 * where there is one, a record in the payload. Publications go through PublishRecord, which puts
 * the event id in the parameter and the record in the payload. Both kinds use the one payload
 * buffer of the message object, so PublishRecord clears it before filling it.
 */
#include "catalog/event_service_message.h"

#include "catalog/catalog_text.h"
#include "port/port.h"

namespace {

constexpr const char* kTopicEvent = "Event";

// Application events that have a publication of their own.
constexpr int kEventSetBackupData = 0x1000;
constexpr int kEventShutDown = 0x101D;
constexpr int kEventUpdateRequest = 0x101E;
constexpr int kEventNoticeDiagnosis = 0x103A;
constexpr int kEventRobotBackward = 0x103C;
constexpr int kEventSmartReservation = 0x1040;
constexpr int kEventDiagnosisInnerStateRequest = 0x1041;
constexpr int kEventCleaningTimeRequest = 0x1042;
constexpr int kEventSmartJig = 0x1047;
constexpr int kEventExtraData = 0x1049;
constexpr int kEventTimer = 0x104A;

// The part of the backup record that the application stores; the watchdog keeps the rest.
constexpr int kBackupDataSentLength = 8;

// The text cut to fit `size` bytes with its zero; null counts as empty. Returns its length.
int CopyCutText(char* field, int size, const char* text) {
    // The returned length leaves out the zero: "abc" gives 3. PublishEventExtraData depends on
    // this when it adds one byte for the zero.
    return CATALOG_CopyText(field, size, text != nullptr ? text : "", eCATALOG_TEXT_CUT);
}

}  // namespace

// The narrowing to unsigned short loses nothing for the request ids, 0x100 to 0x10B. The result of
// SendMessage goes back to the caller unchanged.
int CEventServiceMessage::SendRequest(int id, int param, const void* payload, int length) {
    // With no payload (length 0) the payload area is left alone: nothing of it is sent.
    return SendMessage(static_cast<unsigned short>(id), param, payload, length,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

int CEventServiceMessage::EventSendReadyMsg(int value) {
    return SendRequest(eEVENTSERVICE_READY, value, nullptr, 0);
}

int CEventServiceMessage::SendRequestInitializeRobot(int mode) {
    return SendRequest(eEVENTSERVICE_REQUEST_INITIALIZE_ROBOT, mode, nullptr, 0);
}

// The upper bound follows from the id range: timer 0xCF becomes 0x1FF and passes, while 0xD0
// becomes 0x200 and is refused.
int CEventServiceMessage::SendRequestTimer(int timer, unsigned int period, unsigned int count,
                                           unsigned int operation) {
    // A negative timer would map onto a timer id below the base, which the event service
    // receives as one of its own requests when the timer expires.
    if (timer < 0 || timer + TIMER_ID_BASE >= TIMER_ID_LIMIT)
        return -99;
    // The receiver finds period, count and operation at bytes 0, 4 and 8. The timer goes in the
    // parameter as passed in, without TIMER_ID_BASE; the base is used here only for the range
    // check.
    const uint32_t anTimer[3] = {period, count, operation};
    return SendRequest(eEVENTSERVICE_REQUEST_TIMER, timer, anTimer, sizeof(anTimer));
}

int CEventServiceMessage::SendRequestRecovery() {
    return SendRequest(eEVENTSERVICE_REQUEST_RECOVERY, 0, nullptr, 0);
}

int CEventServiceMessage::SendRequestBackMoving(int kind) {
    return SendRequest(eEVENTSERVICE_REQUEST_BACKMOVING, kind, nullptr, 0);
}

int CEventServiceMessage::SendBackupData(const BackupDataFromWatchdogService_t* data) {
    // Without this check a null pointer would go on together with a length of 8.
    if (data == nullptr)
        return -1;
    // The 8 bytes cover the two 16-bit fields and the 32-bit one. The unique id starts at byte 8
    // and is not sent, so a new field placed before it would change what goes out.
    return SendRequest(eEVENTSERVICE_BACKUP_DATA, 0, data, kBackupDataSentLength);
}

int CEventServiceMessage::SendWorkingState(int state) {
    return SendRequest(eEVENTSERVICE_WORKING_STATE, state, nullptr, 0);
}

int CEventServiceMessage::SendRequestAlarm(int kind, short hour, short minute) {
    // Signed 16-bit fields let a caller send -1 for hour and minute, which go out as 0xFFFF each.
    const int16_t anTime[2] = {hour, minute};
    return SendRequest(eEVENTSERVICE_REQUEST_ALARM, kind, anTime, sizeof(anTime));
}

int CEventServiceMessage::SendVoiceRecognitionEnable(int mode) {
    return SendRequest(eEVENTSERVICE_VOICE_RECOGNITION_ENABLE, mode, nullptr, 0);
}

int CEventServiceMessage::SendRequestBackupData() {
    return SendRequest(eEVENTSERVICE_REQUEST_BACKUP_DATA, 0, nullptr, 0);
}

int CEventServiceMessage::SendReservation(int kind, const EventSmartReservation_t& reservation,
                                          const char* text) {
    // The text is written into a copy because the caller's record is const. Doing it here gives
    // all the answers that carry a record the same cut and the same handling of null.
    EventSmartReservation_t stRecord = reservation;
    CopyCutText(stRecord.m_acText, EVENT_RESERVATION_TEXT_SIZE, text);
    return SendRequest(eEVENTSERVICE_RESPONSE_SMART_RESERVATION, kind, &stRecord, sizeof(stRecord));
}

int CEventServiceMessage::SendResponseSmartReservationRequest(const char* text) {
    return SendReservation(eEVENTRESERVATION_REQUEST, EventSmartReservation_t{}, text);
}

int CEventServiceMessage::SendResponseSmartReservationAdd(unsigned char enable, unsigned char daily,
                                                          unsigned char hour, unsigned char minute,
                                                          unsigned char dayMask, const char* text) {
    // Zero-initialised so that fields without an argument, such as m_nIndex, go out as 0.
    EventSmartReservation_t stRecord{};
    stRecord.m_nEnable = enable;
    stRecord.m_nDaily = daily;
    stRecord.m_nHour = hour;
    stRecord.m_nMinute = minute;
    stRecord.m_nDayMask = dayMask;
    return SendReservation(eEVENTRESERVATION_ADD, stRecord, text);
}

int CEventServiceMessage::SendResponseSmartReservationEdit(signed char index, unsigned char enable,
                                                           unsigned char daily, unsigned char hour,
                                                           unsigned char minute, unsigned char dayMask,
                                                           const char* text) {
    EventSmartReservation_t stRecord{};
    // The index is signed: -2 goes out as the byte 0xFE.
    stRecord.m_nIndex = index;
    stRecord.m_nEnable = enable;
    stRecord.m_nDaily = daily;
    stRecord.m_nHour = hour;
    stRecord.m_nMinute = minute;
    stRecord.m_nDayMask = dayMask;
    return SendReservation(eEVENTRESERVATION_EDIT, stRecord, text);
}

int CEventServiceMessage::SendResponseSmartReservationRemove() {
    // A removal has no record; the parameter 3 alone tells it from the other answers.
    return SendRequest(eEVENTSERVICE_RESPONSE_SMART_RESERVATION, eEVENTRESERVATION_REMOVE, nullptr, 0);
}

// The length applies to a null record too, so a receiver gets a frame of the usual size, filled
// with zeros.
int CEventServiceMessage::PublishRecord(int eventId, const void* record, int length) {
    // A record left out must not publish whatever an earlier event carried.
    ClearPayload();
    // Null is tested first, which skips the copy and keeps the cleared bytes. A failed copy
    // returns before anything is published.
    if (record != nullptr && SetPayload(record, length) < 0)
        return -1;
    return PublishMessage(kTopicEvent, eEVENTSERVICE_PUBLISH_EVENT, eventId, length);
}

int CEventServiceMessage::PublishWord(int eventId, uint32_t word) {
    return PublishRecord(eventId, &word, sizeof(word));
}

int CEventServiceMessage::PublishEvent(int eventId, const EventRobotState_t* state) {
    return PublishRecord(eventId, state, sizeof(EventRobotState_t));
}

int CEventServiceMessage::PublishBackupData(const BackupDataFromWatchdogService_t* data) {
    // Publishes the whole 20-byte record, unique id included, unlike SendBackupData.
    return PublishRecord(kEventSetBackupData, data, sizeof(BackupDataFromWatchdogService_t));
}

int CEventServiceMessage::PublishShutDown() {
    // An event without a value still carries a word, four zero bytes.
    return PublishWord(kEventShutDown, 0);
}

int CEventServiceMessage::PublishSmartUpdateRequest() {
    return PublishWord(kEventUpdateRequest, 0);
}

int CEventServiceMessage::PublishDiagnosisResult(unsigned int result) {
    return PublishWord(kEventNoticeDiagnosis, result);
}

int CEventServiceMessage::PublishEventNoticeMotionReverseState(int state, unsigned short value,
                                                               EventFloor_t floor) {
    // Eight bytes: the state in the first four, then the value and the floor in two each.
    EventNoticeMotionReverseStateInfo_t stInfo{};
    stInfo.m_nMotion = state;
    stInfo.m_nReverse = value;
    stInfo.m_nFloor = static_cast<uint16_t>(floor);
    return PublishRecord(kEventRobotBackward, &stInfo, sizeof(stInfo));
}

int CEventServiceMessage::PublishSmartReservation(const EventSmartReservation_t* reservation) {
    return PublishRecord(kEventSmartReservation, reservation, sizeof(EventSmartReservation_t));
}

int CEventServiceMessage::PublishSmartDiagnosisInnerStateRequest() {
    return PublishWord(kEventDiagnosisInnerStateRequest, 0);
}

int CEventServiceMessage::PublishCleaningTimeRequest() {
    return PublishWord(kEventCleaningTimeRequest, 0);
}

int CEventServiceMessage::PublishSmartJigInformation(int value) {
    // The cast keeps the bits, so -1 travels as 0xFFFFFFFF and reads back as -1 in a signed word.
    return PublishWord(kEventSmartJig, static_cast<uint32_t>(value));
}

int CEventServiceMessage::PublishEventExtraData(const char* text) {
    char acText[EVENT_EXTRADATA_SIZE] = {};
    const int nLength = CopyCutText(acText, EVENT_EXTRADATA_SIZE, text);
    // Only the text and its zero are sent: "abc" takes 4 bytes, null takes 1, and 40 characters
    // are cut to 31 and take 32, which just fills PAYLOAD_CAPACITY.
    return PublishRecord(kEventExtraData, acText, nLength + 1);
}

int CEventServiceMessage::PublishEventTimer(int timer) {
    // Every timer shares one event id; the number in the payload tells them apart.
    return PublishWord(kEventTimer, static_cast<uint32_t>(timer));
}
