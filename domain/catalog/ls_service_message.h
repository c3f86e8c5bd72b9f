#pragma once
// Messages to the utterance recording service "/LS", which dumps the audio of each voice
// interaction: arming, start and end of a dump. Sent with time-out 0: a full mailbox loses them.
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eLSServiceMessage_t {
    eLSSERVICE_KEYWORD_ACTIVATE_ON_STOP = 0x1603,
    eLSSERVICE_KEYWORD_ACTIVATE_ON_RUN = 0x1604,
    eLSSERVICE_RECORD_START = 0x1605,
    eLSSERVICE_RECORD_END_ON_STOP = 0x1606,
    eLSSERVICE_RECORD_END_ON_RUN = 0x1607,
};

constexpr int LS_RECORD_TEXT_SIZE = 0x2808 - 4;

#pragma pack(push, 1)
// Payload of 0x1606.
struct LSRecordEnd_t {
    int32_t m_nResult;                   // recognition index
    char m_acText[LS_RECORD_TEXT_SIZE];  // zero-terminated
    uint32_t m_nConfidence;
};
#pragma pack(pop)
static_assert(sizeof(LSRecordEnd_t) == 0x280C, "record end is 10,252 bytes");
static_assert(offsetof(LSRecordEnd_t, m_acText) == 4, "record end layout");
static_assert(offsetof(LSRecordEnd_t, m_nConfidence) == 0x2808, "record end layout");

class CLSServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = static_cast<int>(sizeof(LSRecordEnd_t));
    // Start and run-mode end travel in 16 bytes.
    static constexpr int RECORD_LENGTH = 16;

    CLSServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CLSServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CLSServiceMessage() override = default;

    int LSKeywordActivateOnStop();
    int LSKeywordActivateOnRun();
    // PCM start, PCM end and keyword index of the utterance.
    int LSRecordStart(int pcmStart, int pcmEnd, int keywordIndex);
    // A text longer than the field's 10,243 characters is cut there; -1 for a null text.
    int LSRecordEndOnSTOP(int result, const char* text, unsigned int confidence);
    // The position in the PCM ring where the run-mode utterance began.
    int LSRecordEndOnRUN(int position);

private:
    int SendRecord(unsigned short id, const int32_t* values, int count);
};
