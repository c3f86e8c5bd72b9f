#pragma once
// Messages of the keyword and double-clap service "/Keyword", which owns the microphones:
// listening modes and job controls from the sound coordinator (sent with time-out 0, lost when
// the mailbox is full), and its detections and microphone status on "Keyword".
#include <cstdint>

#include "message/service_message.h"

enum eKeywordServiceMessage_t {
    eKEYWORDSERVICE_REQUEST_INITIALIZE_MSG = 0x1100,
    eKEYWORDSERVICE_REQUEST_FINALIZE_MSG = 0x1101,  // stop keyword work
    eKEYWORDSERVICE_REQUEST_START_MSG = 0x1102,     // keyword spotting
    eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_RUNNING = 0x1103,
    eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP = 0x1104,
    eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT = 0x1105,
    eKEYWORDSERVICE_PUBLISH_CLAP_RESULT = 0x1106,
    eKEYWORDSERVICE_PUBLISH_KEYWORD_PERFORMANCE = 0x1107,
    eKEYWORDSERVICE_REQUEST_RECORD_FINALIZE_MSG = 0x1201,
    eKEYWORDSERVICE_REQUEST_CHECK_MIC = 0x1203,
    eKEYWORDSERVICE_PUBLISH_MIC_STATUS = 0x1204,
    eKEYWORDSERVICE_REQUEST_FRONTEND_FINALIZE_MSG = 0x1207,
};

class CKeywordServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 32;
    // Detections and statistics travel as five int32 in 20 bytes.
    static constexpr int RESULT_LENGTH = 20;

    CKeywordServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CKeywordServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CKeywordServiceMessage() override = default;

    // Clap listening while the robot cleans; the argument is the actuation mode.
    int KeywordRecognitionActivateOnRunning(int mode);
    // Keyword listening while the robot stands.
    int KeywordRecognitionActivateOnStop(int mode);
    // Sends `id` without payload when it is one of the service's controls (0x1100 to 0x1104,
    // 0x1201, 0x1203, 0x1207); -1 and nothing sent for any other id.
    int RequestToKeywordServiceByMSG(int id);

    int KeywordPublishResult(int featureStart, int featureEnd, int pcmStart, int pcmEnd, int keywordIndex);
    // The clap's position in the PCM ring.
    int ClapPublishResult(int position);
    int KeywordPublishPerformance(int first, int second, int third, int fourth, int fifth);
    // Four energies and four powers; -1 when either is null.
    int PublishMICStatus(int* energy, int* power);

private:
    int PublishResult(unsigned short id, const int32_t* values, int count);
};
