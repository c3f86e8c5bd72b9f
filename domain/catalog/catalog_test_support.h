#pragma once
// Test helpers of the catalogue's golden tests: expected payloads written by offset, frames
// taken from a real mailbox and compared field by field, and captured diagnostics. Header
// only: every test program of the catalogue is built from its one source file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "message/service_message.h"
#include "osal/debug.h"
#include "support/golden_payload.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace catalog_test {

using test_support::Bytes;
using test_support::Golden;
using test_support::ReceivedFrame_t;
using test_support::ReceiveMessage;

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
inline void ExpectFrame(const ReceivedFrame_t& frame, int type, int sender, int id, int param,
                        const Bytes& payload, const char* name) {
    ASSERT_TRUE(frame.HasBody()) << name;
    EXPECT_EQ(frame.nType, type) << name;
    EXPECT_EQ(frame.nSender, sender) << name;
    if (type != eMSGTYPE_FRAME_PUBLISH) {
        EXPECT_EQ(frame.nTimeout, -1) << name;
    }
    EXPECT_EQ(static_cast<uint32_t>(frame.nTotalSize), FRAME_PAYLOAD_OFFSET + payload.size()) << name;
    EXPECT_EQ(frame.nId, id) << name;
    EXPECT_EQ(frame.nParam, param) << name;
    EXPECT_EQ(static_cast<uint32_t>(frame.nLength), payload.size()) << name;
    EXPECT_EQ(FirstDifference(frame.vecPayload, payload), -1) << name << ": first differing payload byte";
}

// Leaves bytes of an earlier request in the whole payload buffer.
inline void Dirty(AServiceMessage& message, uint8_t fill = 0xAB) {
    if (message.GetPayloadCapacity() > 0)
        memset(message.GetPayload(), fill, static_cast<size_t>(message.GetPayloadCapacity()));
}

inline std::string Repeat(char c, size_t count) {
    return std::string(count, c);
}

// Runs `body` at debug level `level` and returns what it printed.
inline std::string CaptureOutput(int level, const std::function<void()>& body) {
    const int nSaved = debug_level;
    DEBG_SetLevel(level);
    fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    std::string strOutput = testing::internal::GetCapturedStdout();
    DEBG_SetLevel(nSaved);
    return strOutput;
}

}  // namespace catalog_test
