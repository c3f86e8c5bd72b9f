#pragma once
// Requests of the application to the event service "/Event", and the service's one
// publication, topic "Event", which carries every application event to the application: the
// event id in the parameter and a record in the payload.
#include "catalog/event_records.h"
#include "message/service_message.h"
#include "message/watchdog_service_message.h"

enum eEventServiceMessage_t {
    eEVENTSERVICE_READY = 0x100,
    eEVENTSERVICE_REQUEST_INITIALIZE_ROBOT = 0x101,
    eEVENTSERVICE_PUBLISH_EVENT = 0x102,
    eEVENTSERVICE_REQUEST_TIMER = 0x103,
    eEVENTSERVICE_REQUEST_RECOVERY = 0x104,
    eEVENTSERVICE_REQUEST_BACKMOVING = 0x105,
    eEVENTSERVICE_BACKUP_DATA = 0x106,
    eEVENTSERVICE_WORKING_STATE = 0x107,
    eEVENTSERVICE_REQUEST_ALARM = 0x108,
    eEVENTSERVICE_VOICE_RECOGNITION_ENABLE = 0x109,
    eEVENTSERVICE_REQUEST_BACKUP_DATA = 0x10A,
    eEVENTSERVICE_RESPONSE_SMART_RESERVATION = 0x10B,
};

// Parameters of eEVENTSERVICE_RESPONSE_SMART_RESERVATION.
enum eEventSmartReservationResponse_t {
    eEVENTRESERVATION_REQUEST = 0,
    eEVENTRESERVATION_ADD = 1,
    eEVENTRESERVATION_EDIT = 2,
    eEVENTRESERVATION_REMOVE = 3,
};

class CEventServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 32;
    // Application timers become timer ids from this base on, which must stay below 0x200.
    static constexpr int TIMER_ID_BASE = 0x130;
    static constexpr int TIMER_ID_LIMIT = 0x200;

    CEventServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    // Reads a received message in place.
    explicit CEventServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CEventServiceMessage() override = default;

    // Requests to "/Event". The value of the one-argument requests travels in the parameter.
    int EventSendReadyMsg(int value);
    int SendRequestInitializeRobot(int mode);
    // Timer `timer` with period (ticks), repeat count and operation (0 start, 1 stop, 2 restart,
    // 3 pause); -99 without sending for a timer outside 0 to 0xCF.
    int SendRequestTimer(int timer, unsigned int period, unsigned int count, unsigned int operation);
    int SendRequestRecovery();
    int SendRequestBackMoving(int kind);
    // The first 8 bytes of the record; the watchdog adds the rest. -1 for a null record.
    int SendBackupData(const BackupDataFromWatchdogService_t* data);
    int SendWorkingState(int state);
    int SendRequestAlarm(int kind, short hour, short minute);
    int SendVoiceRecognitionEnable(int mode);
    int SendRequestBackupData();
    // Answers to a reservation from the phone. The text (the cleaning mode) is cut to 11
    // characters so that it keeps its terminating zero in its 12 bytes; null is an empty text.
    int SendResponseSmartReservationRequest(const char* text);
    int SendResponseSmartReservationAdd(unsigned char enable, unsigned char daily, unsigned char hour,
                                        unsigned char minute, unsigned char dayMask, const char* text);
    int SendResponseSmartReservationEdit(signed char index, unsigned char enable, unsigned char daily,
                                         unsigned char hour, unsigned char minute, unsigned char dayMask,
                                         const char* text);
    int SendResponseSmartReservationRemove();

    // Publications on "Event". A record passed as null goes out as zeros.
    int PublishEvent(int eventId, const EventRobotState_t* state);
    int PublishBackupData(const BackupDataFromWatchdogService_t* data);
    int PublishShutDown();
    int PublishSmartUpdateRequest();
    int PublishDiagnosisResult(unsigned int result);
    int PublishEventNoticeMotionReverseState(int state, unsigned short value, EventFloor_t floor);
    int PublishSmartReservation(const EventSmartReservation_t* reservation);
    int PublishSmartDiagnosisInnerStateRequest();
    int PublishCleaningTimeRequest();
    int PublishSmartJigInformation(int value);
    // The text and its zero; a text of more than 31 characters is cut to 31. Null is empty.
    int PublishEventExtraData(const char* text);
    int PublishEventTimer(int timer);

private:
    int SendRequest(int id, int param, const void* payload, int length);
    int SendReservation(int kind, const EventSmartReservation_t& reservation, const char* text);
    // The payload becomes `length` bytes of `record` (zeros when null) and is published.
    int PublishRecord(int eventId, const void* record, int length);
    int PublishWord(int eventId, uint32_t word);
};
