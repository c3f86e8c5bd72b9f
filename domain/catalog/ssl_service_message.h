#pragma once
// Messages of the sound-source localisation service "/SSL": localisation of one utterance and
// the job controls (sent with time-out 0, lost when the mailbox is full), and its result and
// statistics on "SSLResult".
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eSSLServiceMessage_t {
    eSSLSERVICE_REQUEST_INITIALIZE_MSG = 0x1400,
    eSSLSERVICE_REQUEST_FINALIZE_MSG = 0x1401,
    eSSLSERVICE_REQUEST_START_MSG = 0x1402,
    eSSLSERVICE_PUBLISH_RESULT = 0x1403,
    eSSLSERVICE_PUBLISH_PERFORMANCE = 0x1404,
    eSSLSERVICE_REQUEST_ACTIVATE = 0x1405,
};

#pragma pack(push, 1)
// Payload of 0x1403.
struct SSLResult_t {
    int32_t m_nAngle;
    int16_t m_nAzimuth;  // degrees
    int16_t m_nValid;    // 1 when the azimuth can be used
};
#pragma pack(pop)
static_assert(sizeof(SSLResult_t) == 8, "localisation result is 8 bytes");
static_assert(offsetof(SSLResult_t, m_nAzimuth) == 4, "localisation result layout");
static_assert(offsetof(SSLResult_t, m_nValid) == 6, "localisation result layout");

class CSSLServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 16;

    CSSLServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CSSLServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CSSLServiceMessage() override = default;

    // Localises the utterance that starts at `position` in the PCM ring.
    int SSLActivate(int position);
    // Sends `id` without payload when it is 0x1400 to 0x1402; -1 and nothing sent otherwise.
    int RequestToSSLServiceByMSG(int id);

    int SSLPublishResult(int angle, short azimuth, short valid);
    int SSLPublishPerformance(int first, int second, int third, int fourth);
};
