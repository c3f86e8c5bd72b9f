#pragma once
// Turns the touch-key and remote-control bytes of one sensor packet into a key event: votes
// among the four remote receivers, decides clicks, long presses, repeats and releases by
// counting packets, and maps raw codes to key codes. All times are counts of sensor packets.
#include <cstdint>

#include "catalog/das_records.h"
#include "catalog/input_manager_service_message.h"

// The counts of the decoder; a missing or non-positive parameter keeps the default.
struct InputCounts_t {
    int nStosMargin = 10;      // silent packets after which a remote key counts as released
    int nDownLongCheck = 50;   // hold length at which a remote long press starts repeating
    int nTouchClickCheck = 2;  // hold length a touch must reach to count as a click
    int nTouchUpCheck = 50;    // hold length at which a touch becomes a long press
    int nDownLongCount = 5;    // repeat step of long presses
};

class CInputKeyDecoder {
public:
    explicit CInputKeyDecoder(const InputCounts_t& counts) : m_stCounts(counts) {}

    // The key event of one packet (all zero when nothing happened), with key codes.
    InputManagerServiceMessageUserData_t Step(const SensorData_t& packet);

    // The code the receivers agree on most; receiver 3 only when 0 to 2 saw nothing.
    static uint8_t VoteRemote(const uint8_t codes[4]);
    static uint8_t MapRemote(uint8_t raw);
    static uint8_t MapTouch(uint8_t touched);

private:
    void StepRemote(uint8_t raw, InputManagerServiceMessageUserData_t* event);
    void StepTouch(uint8_t touched, InputManagerServiceMessageUserData_t* event);
    uint16_t RepeatCount(uint32_t hold) const;

    InputCounts_t m_stCounts;
    uint8_t m_nRemoteState = 0;  // 0 idle, 1 a click-type key held, 2 a hold-type key held
    uint8_t m_nRemoteKey = 0;
    uint8_t m_nTouchState = 0;  // 0, or 2 during a long press
    uint8_t m_nTouchKey = 0;
    uint8_t m_nRemoteMute = 0;
    uint16_t m_nRemoteGap = 0;
    uint32_t m_nRemoteHold = 0;
    uint32_t m_nTouchHold = 0;
    int32_t m_nTouchGuard = 0;
};
