#pragma once
// Requests to the black box "/BlackBox": tagged log records (texts, value arrays, poses,
// locations, binary bulk data), statistics, the opening and closing of diary logs and the link
// state; and the black box's publication of a finished diary on "BlackboxMessage".
//
// Logging must never hold up the robot: log, diary and statistics records go out with time-out 0
// and are lost when the black box's mailbox is full (the send result says so; nobody retries).
#include <cstddef>
#include <cstdint>

#include "library/geometry_types.h"
#include "message/service_message.h"

enum eBlackBoxServiceMessage_t {
    eBLACKBOX_LOG = 0xE02,
    eBLACKBOX_LOG_CREATE = 0xE03,
    eBLACKBOX_LOG_RELEASE = 0xE04,
    eBLACKBOX_STATISTIC = 0xE05,
    eBLACKBOX_CLEAR_STATISTIC = 0xE06,
    eBLACKBOX_CONNECTION_STATE = 0xE07,
    eBLACKBOX_DIARY_LOG_OPTION = 0xE08,
    eBLACKBOX_DIARY_LOG_END = 0xE09,
};

// Parameter of 0xE03 and 0xE08; the black box treats other values as 0.
enum eDiaryCreateOption {
    eDIARY_CREATE_DISCARD = 0,  // end the open diary without keeping it
    eDIARY_CREATE_NEW = 1,
    eDIARY_CREATE_KEEP = 2,     // leave everything as it is
    eDIARY_CREATE_RECLEAN = 3,  // the run goes on as a re-clean
};

// Parameter of 0xE04; the black box treats other values as 1.
enum eDiaryReleaseOption {
    eDIARY_RELEASE_NONE = 0,
    eDIARY_RELEASE_KEEP = 1,
    eDIARY_RELEASE_DISCARD = 2,
    eDIARY_RELEASE_REMOVE_ALL = 3,  // discard and delete every file of the diary folder
};

constexpr int BLACKBOX_TAG_SIZE = 4;
constexpr int BLACKBOX_NAME_SIZE = 16;  // 15 characters and a zero
// Longest text of a formatted record; LogSimpleString's text may be one longer.
constexpr int BLACKBOX_MAX_TEXT_LENGTH = 510;
constexpr int BLACKBOX_TEXT_SIZE = BLACKBOX_MAX_TEXT_LENGTH + 2;
constexpr unsigned int BLACKBOX_MAX_BULK_SIZE = 0x40000;
constexpr int BLACKBOX_DIARY_END_SIZE = 256;

#pragma pack(push, 1)
// Head of every log and statistics record; the whole payload of a statistics record.
struct BlackBoxLogHeader_t {
    char m_acTag[BLACKBOX_TAG_SIZE];  // no terminating zero
    char m_acName[BLACKBOX_NAME_SIZE];
};

// Text record: the payload ends with the text's terminating zero.
struct BlackBoxLogRecord_t {
    BlackBoxLogHeader_t m_stHeader;
    char m_acText[BLACKBOX_TEXT_SIZE];
};

// Bulk record ("BULK"): the payload ends after `m_nSize` data bytes.
struct BlackBoxLogBulk_t {
    BlackBoxLogHeader_t m_stHeader;
    uint32_t m_nSize;
    int8_t m_acData[BLACKBOX_MAX_BULK_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(BlackBoxLogHeader_t) == 20, "black-box record head is 20 bytes");
static_assert(offsetof(BlackBoxLogHeader_t, m_acName) == 4, "black-box record head layout");
static_assert(sizeof(BlackBoxLogRecord_t) == 532, "black-box text record is 532 bytes at most");
static_assert(offsetof(BlackBoxLogRecord_t, m_acText) == 20, "black-box text record layout");
static_assert(sizeof(BlackBoxLogBulk_t) == 0x40018, "black-box bulk record is 0x40018 bytes at most");
static_assert(offsetof(BlackBoxLogBulk_t, m_nSize) == 20, "black-box bulk record layout");
static_assert(offsetof(BlackBoxLogBulk_t, m_acData) == 24, "black-box bulk record layout");

class CBlackBoxServiceMessage : public AServiceMessage {
public:
    CBlackBoxServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, static_cast<int>(sizeof(BlackBoxLogBulk_t))) {}
    explicit CBlackBoxServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CBlackBoxServiceMessage() override = default;

    // Log records (0xE02). A formatted text is cut at 510 characters, each part formatted into
    // the room left; LogSimpleString keeps up to 511. A null name or text counts as empty.
    int LogSimpleString(const char* name, const char* text);
    int LogString(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // "%d ," of the count, of each value, then the formatted text; -1 for null values.
    int LogValueArray(const char* name, const int* values, int count, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    int LogValueArray(const char* name, const float* values, int count, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    int LogPose(const char* name, XYThetaInt32_t pose, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int LogPose(const char* name, XYThetaFloat32_t pose, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int LogPoseSimple(const char* name, XYThetaInt32_t pose, const char* text);
    int LogPoseSimple(const char* name, XYThetaFloat32_t pose, const char* text);
    int LogLocation(const char* name, XYInt32_t point, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int LogLocation(const char* name, XYFloat32_t point, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // -1 without sending for more than 0x40000 bytes, or for null data with a size.
    int LogBulkData(const char* name, const signed char* data, unsigned int size);

    // Diaries.
    int LogCreate(eDiaryCreateOption option);
    int LogRelease(eDiaryReleaseOption option);
    // Release option 3; with `sync` a synchronous call that returns the black box's result.
    int RemoveAllDiaryData(bool sync);
    int DiaryLogOption(eDiaryCreateOption option);

    // Statistics (0xE05), kept by the black box under the name.
    int WriteStatisticTime(const char* name);
    int WriteStatisticCummulateTimeStart(const char* name);
    int WriteStatisticCummulateTime(const char* name);
    int WriteStatisticIncrementCount(const char* name, int increment);
    int ClearStatistic();

    int NotifyConnectionState(int state);

    // The black box's publication: the file name (cut at 255 characters) and zeros, 256 bytes.
    int PublishDiaryLogEnd(const char* fileName);

    // Writes the tag (up to 4 characters, zero-padded) and the name (its first 15 characters,
    // zero-padded) at the start of the payload.
    void SetLogHeader(const char* tag, const char* name);
    // The received record at the start of the payload, as each kind reads it.
    BlackBoxLogHeader_t* GetLogHeader();
    BlackBoxLogRecord_t* GetLog();
    BlackBoxLogBulk_t* GetBulkLog();

private:
    BlackBoxLogRecord_t* BeginTextRecord(const char* tag, const char* name);
    int SendTextRecord(int length);
    int SendStatistic(const char* tag, const char* name, int param);
};
