/*
 * Each call of Step advances two independent state machines, one for the remote and one for the
 * touch keys, and merges what they report into one event. The remote code is first chosen by vote,
 * and touches are blanked while the guard average is negative. The machines compare and store raw
 * codes; translation into key codes comes last. Because time is measured by calls, Step has to see
 * quiet packets too, or releases and repeats would not come.
 */
#include "Input/input_key_decoder.h"

#include <algorithm>

namespace {

// CLICK means the single event has already been sent and the decoder is only waiting for silence;
// HOLD lasts until the release has been reported.
enum eRemoteState_t { eREMOTE_IDLE = 0, eREMOTE_CLICK = 1, eREMOTE_HOLD = 2 };
constexpr uint8_t kTouchLongPress = 2;

// A hold count this high wraps back a little, so it never overflows.
constexpr uint32_t kHoldWrap = 0xFFFFFFF0u;
// Ten below the wrap point. With the default step of 5 both limits are multiples of 5, so repeats
// keep their rhythm across the wrap.
constexpr uint32_t kHoldWrapTo = 0xFFFFFFE6u;

uint32_t GrowHold(uint32_t hold) {
    return hold + 1 >= kHoldWrap ? kHoldWrapTo : hold + 1;
}

// Codes 22 and 23 fall in neither class although the key table has entries for them, so StepRemote
// treats them as silence.
bool IsClickType(uint8_t raw) {
    return (raw >= 1 && raw <= 10) || raw == 0x18 || raw == 0xFF;
}

bool IsHoldType(uint8_t raw) {
    return raw >= 11 && raw <= 21;
}

// Raw remote codes 1 to 24 -> key codes.
const uint8_t kRemoteKeys[25] = {0,    0x0E, 0x0F, 0x10, 0x11, 0x12, 0x20, 0x21, 0x1F, 0x1E, 0x1C, 0x13, 0x14,
                                 0x15, 0x16, 0x1B, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A};

}  // namespace

// Receiver 3 can add a vote to a code seen by another receiver but cannot put one forward. Codes
// {3, 4, 4, 0} give 4 with two votes.
uint8_t CInputKeyDecoder::VoteRemote(const uint8_t codes[4]) {
    int nBest = -1;
    int nBestCount = 0;
    for (int i = 0; i < 3; ++i) {
        if (codes[i] == 0)
            continue;
        int nCount = 1;
        for (int j = i + 1; j < 4; ++j)
            nCount += codes[j] == codes[i] ? 1 : 0;
        // The strict comparison lets the lowest receiver win a tie: {3, 4, 0, 0} gives 3.
        if (nCount > nBestCount) {
            nBest = i;
            nBestCount = nCount;
        }
    }
    return nBest >= 0 ? codes[nBest] : codes[3];
}

uint8_t CInputKeyDecoder::MapRemote(uint8_t raw) {
    if (raw == 0xFF)
        return 0xFF;
    return raw < sizeof(kRemoteKeys) ? kRemoteKeys[raw] : 0;
}

// Matches the whole mask, so a combination without its own case, such as 0x06, gives 0 while the
// event keeps its kind.
uint8_t CInputKeyDecoder::MapTouch(uint8_t touched) {
    switch (touched) {
        case 0x01:
            return 1;
        case 0x02:
            return 2;
        case 0x04:
            return 3;
        case 0x08:
            return 4;
        case 0x03:
            return 5;
        case 0x09:
            return 6;
        case 0x10:
            return 7;
        default:
            return 0;
    }
}

// Turns a hold length into repeat steps, capped to fit 16 bits: 59 packets at a step of 5 give 11.
// The step must not be 0.
uint16_t CInputKeyDecoder::RepeatCount(uint32_t hold) const {
    return static_cast<uint16_t>(
        std::min<uint32_t>(hold / static_cast<uint32_t>(m_stCounts.nDownLongCount), 65535u));
}

InputManagerServiceMessageUserData_t CInputKeyDecoder::Step(const SensorData_t& packet) {
    InputManagerServiceMessageUserData_t stEvent = {};
    const uint8_t nRaw = VoteRemote(packet.m_anRemoteCode);
    uint8_t nTouched = static_cast<uint8_t>(packet.m_nTouchKeys & 0xFF);
    // The guard signal rises when something other than a finger (water, a bump) disturbs the
    // keys: while its running average is negative no touch counts.
    m_nTouchGuard = packet.m_anAcceleration[2] / 5 + (m_nTouchGuard / 5) * 4;
    // A suppressed touch is handled as lifted fingers, so a press in progress ends here with its
    // click or release instead of being frozen. The average fades by a fifth per packet: samples
    // of -1000, -1000 and 0 give -200, -360 and -288.
    if (m_nTouchGuard < 0)
        nTouched = 0;
    // The remote goes first because StepRemote may assign the whole event, which would wipe touch
    // fields already filled in.
    StepRemote(nRaw, &stEvent);
    StepTouch(nTouched, &stEvent);
    stEvent.m_nRemoteKey = MapRemote(stEvent.m_nRemoteKey);
    stEvent.m_nTouchKey = MapTouch(stEvent.m_nTouchKey);
    return stEvent;
}

void CInputKeyDecoder::StepRemote(uint8_t raw, InputManagerServiceMessageUserData_t* event) {
    const uint32_t nMargin = static_cast<uint32_t>(m_stCounts.nStosMargin);
    // Muted packets count as silence, so they still bring a held key closer to its release.
    if (m_nRemoteMute != 0) {
        --m_nRemoteMute;
        raw = 0;
    }
    if (raw != 0 && !IsClickType(raw) && !IsHoldType(raw))
        raw = 0;
    if (raw == 0) {
        if (m_nRemoteState == eREMOTE_HOLD) {
            ++m_nRemoteGap;
            // The hold grows only in silent packets. Receiving the held key again resets the gap
            // but keeps the hold, so thirteen rounds of one code and five silent packets make a
            // hold of 65.
            m_nRemoteHold = GrowHold(m_nRemoteHold);
            // Tested before the repeat, so a packet that qualifies for both reports only the
            // release.
            if (m_nRemoteGap >= nMargin) {
                *event = {m_nRemoteKey, eINPUTKIND_LONG_RELEASE, RepeatCount(m_nRemoteHold), 0, 0, 0};
                m_nRemoteState = eREMOTE_IDLE;
                m_nRemoteKey = 0;
                m_nRemoteGap = 0;
                m_nRemoteHold = 0;
                // Ignores late codes of the key just released, which would otherwise start a new
                // long press. A margin of 10 gives 40 / 3 = 13 packets.
                m_nRemoteMute = static_cast<uint8_t>((nMargin * 4) / 3);
            } else if (m_nRemoteHold % static_cast<uint32_t>(m_stCounts.nDownLongCount) == 0 &&
                       m_nRemoteHold >= static_cast<uint32_t>(m_stCounts.nDownLongCheck)) {
                *event = {m_nRemoteKey, eINPUTKIND_LONG_REPEAT, RepeatCount(m_nRemoteHold), 0, 0, 0};
            }
        } else if (m_nRemoteState == eREMOTE_CLICK) {
            if (++m_nRemoteGap >= nMargin)
                m_nRemoteState = eREMOTE_IDLE;
        } else {
            m_nRemoteState = eREMOTE_IDLE;
            m_nRemoteKey = 0;
            m_nRemoteGap = 0;
            m_nRemoteHold = 0;
        }
        return;
    }
    if (IsClickType(raw)) {
        if (m_nRemoteState == eREMOTE_CLICK && raw == m_nRemoteKey) {
            // The same click still being received.
        } else if (m_nRemoteState == eREMOTE_HOLD) {
            // Another key ends the hold indirectly: the gap restarts at 0 below, and the muted
            // packets then count as silence. With a margin of 10, a click code at packet 2 leads
            // to the release at packet 12. The key goes out without a kind.
            m_nRemoteMute = static_cast<uint8_t>(nMargin);
            event->m_nRemoteKey = raw;
        } else {
            event->m_nRemoteKey = raw;
            event->m_nRemoteKind = eINPUTKIND_CLICK;
            m_nRemoteState = eREMOTE_CLICK;
            m_nRemoteKey = raw;
        }
    } else if (m_nRemoteState == eREMOTE_HOLD && raw == m_nRemoteKey) {
        // The held key still being received.
    } else if (m_nRemoteState == eREMOTE_HOLD) {
        // Same forced release as for a click code, but the new key is not reported.
        m_nRemoteMute = static_cast<uint8_t>(nMargin);
    } else {
        event->m_nRemoteKey = raw;
        event->m_nRemoteKind = eINPUTKIND_LONG_BEGIN;
        m_nRemoteState = eREMOTE_HOLD;
        m_nRemoteKey = raw;
    }
    // Reached by every accepted code, so silence has to start over after it.
    m_nRemoteGap = 0;
}

void CInputKeyDecoder::StepTouch(uint8_t touched, InputManagerServiceMessageUserData_t* event) {
    const uint32_t nUpCheck = static_cast<uint32_t>(m_stCounts.nTouchUpCheck);
    if (touched == 0) {
        // The hold is one less than the number of packets touched, since the first one counts as
        // 0. Three packets reach the default click length of 2.
        if (m_nTouchHold >= nUpCheck && m_nTouchState == kTouchLongPress) {
            event->m_nTouchKey = m_nTouchKey;
            event->m_nTouchKind = eINPUTKIND_LONG_RELEASE;
            event->m_nTouchCount = RepeatCount(m_nTouchHold);
        } else if (m_nTouchHold < static_cast<uint32_t>(m_stCounts.nTouchClickCheck)) {
            // Too short for a click; touching the same keys again continues the count.
            return;
        } else if (m_nTouchState == 0) {
            event->m_nTouchKey = m_nTouchKey;
            event->m_nTouchKind = eINPUTKIND_CLICK;
        }
        m_nTouchState = 0;
        m_nTouchKey = 0;
        m_nTouchHold = 0;
        return;
    }
    // A different mask starts a new press, even when a second finger joins the first, and the
    // former keys get no event.
    m_nTouchHold = touched == m_nTouchKey ? GrowHold(m_nTouchHold) : 0;
    m_nTouchKey = touched;
    // With the default of 50 the long press begins at packet 51. The next multiple of 5 is a hold
    // of 55, so the first repeat comes at packet 56 with count 11.
    if (m_nTouchHold < nUpCheck) {
        m_nTouchState = 0;
    } else if (m_nTouchState != kTouchLongPress) {
        m_nTouchState = kTouchLongPress;
        event->m_nTouchKey = touched;
        event->m_nTouchKind = eINPUTKIND_LONG_BEGIN;
    } else if (m_nTouchHold % static_cast<uint32_t>(m_stCounts.nDownLongCount) == 0) {
        event->m_nTouchKey = touched;
        event->m_nTouchKind = eINPUTKIND_LONG_REPEAT;
        event->m_nTouchCount = RepeatCount(m_nTouchHold);
    }
}
