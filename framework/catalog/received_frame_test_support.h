#pragma once
// Test helpers of the catalogue's golden tests: expected payloads written by offset, frames
// taken from a real mailbox and split into header, body head and payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "message/service_message.h"
#include "support/port_map_fixture.h"

namespace catalog_test {

using Bytes = std::vector<uint8_t>;

// An expected payload: `size` zero bytes with little-endian values placed at their offsets.
class Golden {
public:
    explicit Golden(size_t size) : m_vecBytes(size, 0) {}
    Golden& I32(size_t offset, int32_t value) { return Put(offset, &value, sizeof(value)); }
    Golden& I16(size_t offset, int16_t value) { return Put(offset, &value, sizeof(value)); }
    Golden& U8(size_t offset, uint8_t value) { return Put(offset, &value, sizeof(value)); }
    Golden& F32(size_t offset, float value) { return Put(offset, &value, sizeof(value)); }
    Golden& Text(size_t offset, const std::string& text) { return Put(offset, text.data(), text.size()); }
    Golden& Raw(size_t offset, const void* data, size_t size) { return Put(offset, data, size); }
    operator Bytes() const { return m_vecBytes; }  // NOLINT: tables read better without a call

private:
    Golden& Put(size_t offset, const void* data, size_t size) {
        if (offset + size <= m_vecBytes.size())
            memcpy(m_vecBytes.data() + offset, data, size);
        else
            m_vecBytes.clear();  // a table entry beyond its payload fails the comparison
        return *this;
    }
    Bytes m_vecBytes;
};

// One frame as it arrived, with a message object over it for the class's accessors.
struct ReceivedFrame {
    Bytes vecRaw;
    FrameworkMessageHeader_t stHeader = {};
    ServiceMessageBody_t stBody = {};
    Bytes vecPayload;

    bool Valid() const { return vecRaw.size() >= static_cast<size_t>(FRAME_PAYLOAD_OFFSET); }
    // Valid while this frame lives.
    AServiceMessage Wrap() {
        return AServiceMessage(reinterpret_cast<signed char*>(vecRaw.data()),
                               static_cast<int>(vecRaw.size()));
    }
};

inline ReceivedFrame Receive(const char* service, int timeoutMs = 1000) {
    ReceivedFrame stFrame;
    stFrame.vecRaw = test_support::ReceiveFrame(service, timeoutMs);
    if (!stFrame.Valid())
        return stFrame;
    memcpy(&stFrame.stHeader, stFrame.vecRaw.data(), sizeof(stFrame.stHeader));
    memcpy(&stFrame.stBody, stFrame.vecRaw.data() + FRAME_HEADER_SIZE, sizeof(stFrame.stBody));
    stFrame.vecPayload.assign(stFrame.vecRaw.begin() + FRAME_PAYLOAD_OFFSET, stFrame.vecRaw.end());
    return stFrame;
}

// Offset of the first byte where `actual` differs from `expected` (the shorter length when one
// is a prefix of the other); -1 when they are equal.
inline long FirstDifference(const Bytes& actual, const Bytes& expected) {
    const size_t nCommon = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < nCommon; ++i) {
        if (actual[i] != expected[i])
            return static_cast<long>(i);
    }
    return actual.size() == expected.size() ? -1 : static_cast<long>(nCommon);
}

// A received frame of `type` from `sender` with the given id, parameter and exactly `payload`;
// requests wait for room without a time limit.
inline void ExpectFrame(const ReceivedFrame& frame, int type, int sender, int id, int param,
                        const Bytes& payload, const char* name) {
    ASSERT_TRUE(frame.Valid()) << name;
    EXPECT_EQ(frame.stHeader.m_nFrameworkType, type) << name;
    EXPECT_EQ(frame.stHeader.m_SenderId, sender) << name;
    if (type != eMSGTYPE_FRAME_PUBLISH) {
        EXPECT_EQ(frame.stHeader.m_nTimeout, -1) << name;
    }
    EXPECT_EQ(frame.stHeader.m_nTotalSize, FRAME_PAYLOAD_OFFSET + payload.size()) << name;
    EXPECT_EQ(frame.stBody.m_nFrameMessageType, id) << name;
    EXPECT_EQ(frame.stBody.m_nParam, param) << name;
    EXPECT_EQ(frame.stBody.m_nLength, payload.size()) << name;
    EXPECT_EQ(FirstDifference(frame.vecPayload, payload), -1) << name << ": first differing payload byte";
}

// Leaves bytes of an earlier request in the whole payload buffer.
inline void Dirty(AServiceMessage& message, uint8_t fill = 0xAB) {
    if (message.GetPayloadCapacity() > 0)
        memset(message.GetPayload(), fill, static_cast<size_t>(message.GetPayloadCapacity()));
}

}  // namespace catalog_test
