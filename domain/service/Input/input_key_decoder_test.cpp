// Key decoding and key patterns on scripted packets, with the default counts.
#include "Input/input_key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "Input/input_patterns.h"

namespace {

struct Key_t {
    int nPacket;  // 1-based packet of the run
    uint8_t nCode;
    uint8_t nKind;
    uint16_t nCount;
};

SensorData_t Packet(uint8_t touched, uint8_t remote = 0, int32_t guard = 0) {
    SensorData_t stPacket = {};
    stPacket.m_nTouchKeys = touched;
    stPacket.m_anRemoteCode[0] = remote;
    stPacket.m_anAcceleration[2] = guard;
    return stPacket;
}

// Touch events of a run of packets: `touched` for `held` packets, then `released` empty ones.
std::vector<Key_t> Touch(CInputKeyDecoder& decoder, uint8_t touched, int held, int released = 3) {
    std::vector<Key_t> keys;
    for (int i = 1; i <= held + released; ++i) {
        const InputManagerServiceMessageUserData_t e = decoder.Step(Packet(i <= held ? touched : 0));
        if (e.m_nTouchKind != 0 || e.m_nTouchKey != 0)
            keys.push_back({i, e.m_nTouchKey, e.m_nTouchKind, e.m_nTouchCount});
    }
    return keys;
}

// Remote events of a script of raw codes, one per packet.
std::vector<Key_t> Remote(CInputKeyDecoder& decoder, const std::vector<uint8_t>& codes) {
    std::vector<Key_t> keys;
    for (size_t i = 0; i < codes.size(); ++i) {
        const InputManagerServiceMessageUserData_t e = decoder.Step(Packet(0, codes[i]));
        if (e.m_nRemoteKind != 0 || e.m_nRemoteKey != 0)
            keys.push_back({static_cast<int>(i + 1), e.m_nRemoteKey, e.m_nRemoteKind, e.m_nRemoteCount});
    }
    return keys;
}

void ExpectKeys(const std::vector<Key_t>& got, const std::vector<Key_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].nPacket, want[i].nPacket) << i;
        EXPECT_EQ(got[i].nCode, want[i].nCode) << i;
        EXPECT_EQ(got[i].nKind, want[i].nKind) << i;
        EXPECT_EQ(got[i].nCount, want[i].nCount) << i;
    }
}

std::vector<uint8_t> Repeat(uint8_t code, int count) {
    return std::vector<uint8_t>(static_cast<size_t>(count), code);
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(InputKeyDecoderTest, TouchClicksLongPressesAndReleases) {
    CInputKeyDecoder decoder{InputCounts_t()};
    // Touch key 0x04 (start) held for three packets: one click of code 3 on release.
    ExpectKeys(Touch(decoder, 0x04, 3), {{4, 3, eINPUTKIND_CLICK, 0}});
    // Two packets are too short; the same keys again continue the count.
    ExpectKeys(Touch(decoder, 0x01, 2), {});
    ExpectKeys(Touch(decoder, 0x01, 1), {{2, 1, eINPUTKIND_CLICK, 0}});
    // Held for 60 packets: long press at the 51st, a repeat with count 11 at the 56th, release.
    ExpectKeys(Touch(decoder, 0x08, 60), {{51, 4, eINPUTKIND_LONG_BEGIN, 0},
                                          {56, 4, eINPUTKIND_LONG_REPEAT, 11},
                                          {61, 4, eINPUTKIND_LONG_RELEASE, 11}});
    // Two keys together, and keys no code stands for.
    ExpectKeys(Touch(decoder, 0x03, 3), {{4, 5, eINPUTKIND_CLICK, 0}});
    ExpectKeys(Touch(decoder, 0x09, 3), {{4, 6, eINPUTKIND_CLICK, 0}});
    ExpectKeys(Touch(decoder, 0x10, 3), {{4, 7, eINPUTKIND_CLICK, 0}});
    ExpectKeys(Touch(decoder, 0x06, 3), {{4, 0, eINPUTKIND_CLICK, 0}});
}

TEST(InputKeyDecoderTest, ANegativeGuardAverageSuppressesTouches) {
    CInputKeyDecoder decoder{InputCounts_t()};
    for (int i = 0; i < 5; ++i)
        decoder.Step(Packet(0x04, 0, -1000));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(decoder.Step(Packet(0, 0, -1000)).m_nTouchKind, 0);
}

TEST(InputKeyDecoderTest, RemoteVoteAndCodes) {
    struct Case {
        uint8_t anCodes[4];
        uint8_t nVote;
    };
    const Case cases[] = {
        {{5, 0, 5, 7}, 5}, {{0, 0, 0, 9}, 9}, {{3, 4, 0, 0}, 3}, {{3, 4, 4, 0}, 4}, {{0, 0, 0, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CInputKeyDecoder::VoteRemote(c.anCodes), c.nVote);
    EXPECT_EQ(CInputKeyDecoder::MapRemote(1), 0x0E);
    EXPECT_EQ(CInputKeyDecoder::MapRemote(11), 0x13);
    EXPECT_EQ(CInputKeyDecoder::MapRemote(16), 0x22);
    EXPECT_EQ(CInputKeyDecoder::MapRemote(24), 0x2A);
    EXPECT_EQ(CInputKeyDecoder::MapRemote(0xFF), 0xFF);
    EXPECT_EQ(CInputKeyDecoder::MapRemote(25), 0);
}

TEST(InputKeyDecoderTest, RemoteClicksHoldsAndMutes) {
    CInputKeyDecoder decoder{InputCounts_t()};
    // A click-type key received in many packets is one click; a new click needs 10 silent
    // packets in between.
    ExpectKeys(Remote(decoder, Join(Join(Repeat(1, 8), Repeat(0, 5)), Join(Repeat(1, 2), Repeat(0, 10)))),
               {{1, 0x0E, eINPUTKIND_CLICK, 0}});
    ExpectKeys(Remote(decoder, Join(Repeat(1, 1), Repeat(0, 2))), {{1, 0x0E, eINPUTKIND_CLICK, 0}});
    ExpectKeys(Remote(decoder, Repeat(0, 10)), {});
    // A hold-type key (raw 11, joystick forward): long press at once, release after 10 silent
    // packets, then 13 muted packets.
    ExpectKeys(Remote(decoder, Join(Repeat(11, 1), Join(Repeat(0, 10), Join(Repeat(11, 13), Repeat(11, 1))))),
               {{1, 0x13, eINPUTKIND_LONG_BEGIN, 0},
                {11, 0x13, eINPUTKIND_LONG_RELEASE, 2},
                {25, 0x13, eINPUTKIND_LONG_BEGIN, 0}});
    // While held, silent stretches count the hold: repeats every 5 from 50 on.
    std::vector<uint8_t> held;
    for (int i = 0; i < 13; ++i)
        held = Join(held, Join(Repeat(11, 1), Repeat(0, 5)));
    const std::vector<Key_t> repeats = Remote(decoder, held);
    ASSERT_FALSE(repeats.empty());
    EXPECT_EQ(repeats.front().nKind, eINPUTKIND_LONG_REPEAT);
    EXPECT_EQ(repeats.front().nCount, 10);
    ExpectKeys(Remote(decoder, Repeat(0, 30)), {{5, 0x13, eINPUTKIND_LONG_RELEASE, 14}});
    // A click-type code while a hold-type key is held: reported once with kind 0, then muted.
    ExpectKeys(Remote(decoder, Join(Repeat(11, 1), Join(Repeat(2, 11), Repeat(0, 40)))),
               {{1, 0x13, eINPUTKIND_LONG_BEGIN, 0},
                {2, 0x0F, eINPUTKIND_NONE, 0},
                {12, 0x13, eINPUTKIND_LONG_RELEASE, 2}});
}

InputManagerServiceMessageUserData_t RemoteClick(uint8_t code) {
    return {code, eINPUTKIND_CLICK, 0, 0, 0, 0};
}

TEST(InputPatternsTest, FourKeyRemotePatternReplacesTheLastCode) {
    CInputPatterns patterns;
    patterns.SetRemotePattern(0, "ABCA", 0, nullptr);
    patterns.SetRemotePattern(1, "ABC", 5, nullptr);  // three keys are never enough
    const uint8_t keys[] = {0x0E, 0x0F, 0x10, 0x0E};
    InputManagerServiceMessageUserData_t event = {};
    for (uint8_t key : keys) {
        event = RemoteClick(key);
        patterns.Check(&event, nullptr);
    }
    EXPECT_EQ(event.m_nRemoteKey, 43);
    EXPECT_EQ(event.m_nRemoteKind, eINPUTKIND_CLICK);
    // After a recognised pattern the stored keys are cleared by the idle packets.
    for (int i = 0; i < 2; ++i) {
        InputManagerServiceMessageUserData_t quiet = {};
        patterns.Check(&quiet, nullptr);
    }
    for (uint8_t key : keys) {
        event = RemoteClick(key);
        patterns.Check(&event, nullptr);
    }
    EXPECT_EQ(event.m_nRemoteKey, 43);
}

TEST(InputPatternsTest, TouchPatternNeedsItsLastKeyHeld) {
    CInputPatterns patterns;
    patterns.SetTouchPattern(0, "ABCD", 2);
    InputManagerServiceMessageUserData_t event = {};
    for (uint8_t code : {1, 2, 4}) {
        event = {0, 0, 0, code, eINPUTKIND_CLICK, 0};
        patterns.Check(&event, nullptr);
        EXPECT_EQ(event.m_nTouchKey, code);
    }
    event = {0, 0, 0, 3, eINPUTKIND_LONG_REPEAT, 19};
    patterns.Check(&event, nullptr);
    EXPECT_EQ(event.m_nTouchKey, 3);
    event = {0, 0, 0, 3, eINPUTKIND_LONG_REPEAT, 20};
    patterns.Check(&event, nullptr);
    EXPECT_EQ(event.m_nTouchKey, 10);
    EXPECT_EQ(event.m_nTouchKind, eINPUTKIND_CLICK);
}

}  // namespace
