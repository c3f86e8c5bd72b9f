#pragma once
// The frame that every mailbox, message queue and link carries: a 32-byte header and a body.
// Wire records: fixed-width fields, little-endian, no padding. Sender and receiver of every
// frame share these definitions.
#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "frames are read and written in place as little-endian");

// Values of FrameworkMessageHeader_t::m_nFrameworkType.
enum eFrameworkType {
    eMSGTYPE_FRAME_SUBSCRIBE = 1,
    eMSGTYPE_FRAME_UNSUBSCRIBE = 2,
    eMSGTYPE_FRAME_PUBLISH = 3,
    eMSGTYPE_FRAME_START = 4,
    eMSGTYPE_FRAME_RESET = 5,
    eMSGTYPE_FRAME_STOP = 6,
    eMSGTYPE_FRAME_FINALIZE = 7,
    eMSGTYPE_FRAME_USER = 8,
    eMSGTYPE_FRAME_SYNC_CALL = 9,
    eMSGTYPE_FRAME_ACK = 10,
    eMSGTYPE_FRAME_PERMISSION = 11,
    eMSGTYPE_FRAME_SET_DEBUGLEVEL = 12,
    eMSGTYPE_FRAME_DEBUG = 13,
};

#pragma pack(push, 1)

struct FrameworkMessageHeader_t {
    uint8_t m_nVersion;  // 1 in every frame this system builds
    uint8_t m_anReserved[3];
    uint32_t m_nSeconds;  // send time, wall clock
    uint32_t m_nMicroSeconds;
    uint16_t m_SenderId;  // 0: none
    uint16_t m_RecieverId;
    uint16_t m_nFrameworkType;  // eFrameworkType
    uint16_t m_nParam;          // topic id, ack result, reply id, permission bits or debug level
    int32_t m_nTimeout;         // ms the sending port may wait for room; -1 without limit
    uint32_t m_nChecksum;       // byte sum of the body
    uint32_t m_nTotalSize;      // 32 + body length
};

// Head of the body of user, synchronous-call and publish frames; the payload follows it.
struct ServiceMessageBody_t {
    uint16_t m_nFrameMessageType;  // message id of the receiver's catalogue
    uint16_t m_nReserved;
    int32_t m_nParam;
    uint32_t m_nLength;  // payload bytes after this head
};

// Body of subscribe and unsubscribe frames. The three values belong to the publisher
// (the time service reads period, repeat count and timer id from them).
struct SubscribeMessageBody_t {
    int16_t m_nTopicId;
    uint16_t m_nSubscriberId;
    int32_t m_nFirst;
    int32_t m_nSecond;
    int32_t m_nThird;
    uint32_t m_nReserved;  // the smallest body a frame carries is 20 bytes
};

#pragma pack(pop)

static_assert(sizeof(FrameworkMessageHeader_t) == 32, "frame header is 32 bytes");
static_assert(offsetof(FrameworkMessageHeader_t, m_nSeconds) == 4, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_nMicroSeconds) == 8, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_SenderId) == 12, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_RecieverId) == 14, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_nFrameworkType) == 16, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_nParam) == 18, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_nTimeout) == 20, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_nChecksum) == 24, "header layout");
static_assert(offsetof(FrameworkMessageHeader_t, m_nTotalSize) == 28, "header layout");

static_assert(sizeof(ServiceMessageBody_t) == 12, "body head is 12 bytes");
static_assert(offsetof(ServiceMessageBody_t, m_nParam) == 4, "body layout");
static_assert(offsetof(ServiceMessageBody_t, m_nLength) == 8, "body layout");

static_assert(sizeof(SubscribeMessageBody_t) == 20, "subscribe body is 20 bytes");
static_assert(offsetof(SubscribeMessageBody_t, m_nSubscriberId) == 2, "subscribe body layout");
static_assert(offsetof(SubscribeMessageBody_t, m_nFirst) == 4, "subscribe body layout");
static_assert(offsetof(SubscribeMessageBody_t, m_nThird) == 12, "subscribe body layout");

constexpr int FRAME_HEADER_SIZE = static_cast<int>(sizeof(FrameworkMessageHeader_t));
constexpr int FRAME_BODY_HEAD_SIZE = static_cast<int>(sizeof(ServiceMessageBody_t));
// Offset of the payload in the frame.
constexpr int FRAME_PAYLOAD_OFFSET = FRAME_HEADER_SIZE + FRAME_BODY_HEAD_SIZE;
// Every frame this system builds has at least this body: lifecycle, ack, permission,
// debug-level, subscribe and time-service frames carry exactly 20 bytes.
constexpr int FRAME_MIN_BODY_SIZE = 20;
// Frames are smaller than this.
constexpr uint32_t FRAME_MAX_TOTAL_SIZE = 0x200000;
