#pragma once
// Messages of the voice-recognition service "/VR": recognition of one utterance, feature
// caching and resets (sent with time-out 0, lost when the mailbox is full), and its result and
// statistics on "VRResult".
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eVRServiceMessage_t {
    eVRSERVICE_REQUEST_INITIALIZE_MSG = 0x1500,
    eVRSERVICE_REQUEST_FINALIZE_MSG = 0x1501,
    eVRSERVICE_REQUEST_START_MSG = 0x1502,
    eVRSERVICE_REQUEST_RESET = 0x1503,
    eVRSERVICE_PUBLISH_RESULT = 0x1504,
    eVRSERVICE_PUBLISH_PERFORMANCE = 0x1505,
    eVRSERVICE_REQUEST_ACTIVATE = 0x1507,
    eVRSERVICE_REQUEST_CACHING_ON = 0x1508,
    eVRSERVICE_REQUEST_CACHING_OFF = 0x1509,
};

constexpr int VR_RESULT_TEXT_SIZE = 0x2B30 - 12;

#pragma pack(push, 1)
// Payload of 0x1504.
struct VRResult_t {
    int32_t m_nIndex;  // command index
    int32_t m_nReserved;
    uint32_t m_nConfidence;
    char m_acText[VR_RESULT_TEXT_SIZE];  // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(VRResult_t) == 0x2B30, "voice-recognition result is 11,056 bytes");
static_assert(offsetof(VRResult_t, m_nConfidence) == 8, "voice-recognition result layout");
static_assert(offsetof(VRResult_t, m_acText) == 12, "voice-recognition result layout");

class CVRServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = static_cast<int>(sizeof(VRResult_t));

    CVRServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CVRServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CVRServiceMessage() override = default;

    int VRReset();
    // Recognises the utterance that the keyword detection located.
    int VRActivate(int featureStart, int featureEnd, int pcmStart, int pcmEnd, int keywordIndex);
    int CachingActivate();
    int CachingDeActivate();
    // Sends `id` without payload when it is 0x1500 to 0x1502; -1 and nothing sent otherwise.
    int RequestToVRServiceByMSG(int id);

    // A text longer than the field's 11,043 characters is cut there (the printed lengths show
    // it); -1 for a null text.
    int VRPublishResult(int index, const char* text, unsigned int confidence);
    int VRPublishPerformance(int first, int second, int third, int fourth);
};
