#pragma once
// Configured key sequences: a remote pattern of clicks, or a touch pattern whose last key is
// held, that either stands for a special key code or (remote only) runs a configured command
// line. Keys of a pattern must follow each other within IDLE_LIMIT packets.
#include <cstdint>

#include "catalog/input_manager_service_message.h"

class CScriptRunner;

class CInputPatterns {
public:
    static constexpr int PATTERNS = 6;
    static constexpr int MAX_LENGTH = 16;
    static constexpr int MAX_STORED = 15;
    static constexpr uint8_t IDLE_LIMIT = 150;
    // Hold count at which the held last key of a touch pattern counts.
    static constexpr uint16_t TOUCH_HOLD_COUNT = 20;

    // Definitions are letters: remote "A" to "I", touch "A" to "D"; null, empty or longer than
    // 16 letters: no pattern. Codes are the parameter values (remote 0 to 212, touch 0 to 247);
    // out of range or negative: none. A remote command line takes the place of its code.
    void SetRemotePattern(int index, const char* letters, int code, const char* commandLine);
    void SetTouchPattern(int index, const char* letters, int code);

    // May replace the codes of the event; a recognised remote pattern with a command line has
    // it run by `runner` and clears the event's remote half.
    void Check(InputManagerServiceMessageUserData_t* event, CScriptRunner* runner);

private:
    struct Track_t {
        uint8_t anInput[MAX_LENGTH];
        uint8_t nLength;
        uint8_t nIdle;
        uint8_t anDefinition[PATTERNS][MAX_LENGTH];
        uint8_t anCode[PATTERNS];
        uint8_t anPosition[PATTERNS];
    };
    // -1 when every pattern mismatched, 0 when still open, 1 + index of a recognised pattern.
    static int Walk(Track_t* track, bool mayRecognise);
    static void Clear(Track_t* track);
    static void Define(Track_t* track, int index, const char* letters, const uint8_t* keys, int letterCount);
    void CheckRemote(InputManagerServiceMessageUserData_t* event, CScriptRunner* runner);
    void CheckTouch(InputManagerServiceMessageUserData_t* event);
    void CheckIdle(const InputManagerServiceMessageUserData_t& event);

    Track_t m_stRemote = {};
    Track_t m_stTouch = {};
    const char* m_apcScript[PATTERNS] = {};
};
