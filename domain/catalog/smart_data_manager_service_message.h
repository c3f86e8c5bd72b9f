#pragma once
// Messages of the data link "/SmartData", which transfers black-box files to the phone:
// requests from the remote-control link and its publications on "SmartDataMessage".
#include <cstddef>
#include <cstdint>

#include "message/service_message.h"

enum eSmartDataManagerServiceMessage_t {
    eSMARTDATAMANAGER_PUBLISH_MD5_PASSED = 0x1801,
    eSMARTDATAMANAGER_PUBLISH_MD5_FAILED = 0x1802,
    eSMARTDATAMANAGER_PUBLISH_RECENT_ABSTRACT = 0x1803,
    eSMARTDATAMANAGER_PUBLISH_DISCONNECTED = 0x1804,
    eSMARTDATAMANAGER_REQUEST_BBL = 0x1805,  // one diary
    eSMARTDATAMANAGER_REQUEST_BLK = 0x1806,
    eSMARTDATAMANAGER_REQUEST_ABSTRACT = 0x1807,
    eSMARTDATAMANAGER_REQUEST_RECENT_ABSTRACT = 0x1808,
    eSMARTDATAMANAGER_REQUEST_ARCHIVE = 0x1809,
    eSMARTDATAMANAGER_REQUEST_CLOSE_CONNECT = 0x180A,
};

constexpr int SMARTDATA_PAYLOAD_SIZE = 0x480;
constexpr int SMARTDATA_RECENT_TEXT_OFFSET = 128;

#pragma pack(push, 1)
// Payload of a recent-abstract publication.
struct SmartDataRecentText_t {
    uint8_t m_anReserved[SMARTDATA_RECENT_TEXT_OFFSET];
    char m_acText[SMARTDATA_PAYLOAD_SIZE - SMARTDATA_RECENT_TEXT_OFFSET];  // zero-terminated
};
// Payload of a file request.
struct SmartDataPath_t {
    char m_acPath[SMARTDATA_PAYLOAD_SIZE];  // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(SmartDataRecentText_t) == SMARTDATA_PAYLOAD_SIZE, "recent text layout");
static_assert(offsetof(SmartDataRecentText_t, m_acText) == 128, "recent text layout");
static_assert(sizeof(SmartDataPath_t) == SMARTDATA_PAYLOAD_SIZE, "path layout");

class CSmartDataManagerServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = SMARTDATA_PAYLOAD_SIZE;

    CSmartDataManagerServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    explicit CSmartDataManagerServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CSmartDataManagerServiceMessage() override = default;

    int PublishSmartDataManagerMessage(int id);
    // The text ("false" when there is no recent file) is cut to the 1,023 characters its field
    // holds; -1 for a null text.
    int PublishRecentBlackBoxData(int id, const char* text);
    // The path names the file to send; -1 and nothing sent for a null path or one that does not
    // fit the payload with its zero (a cut path would name another file).
    int SendBlackboxBBLDataTransfer(int id, const char* path);
    int SendBlackboxBLKDataTransfer(int id, const char* path);
    int SendSmartDataManagerMessage(int id);

private:
    int SendPath(int id, const char* path);
};
