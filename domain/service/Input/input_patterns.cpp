/*
 * Gathers remote clicks and touch keys packet by packet and matches them against the configured
 * patterns. Check runs the remote half, the touch half and then the idle count, while Walk does
 * the matching for both on separate Track_t records. A finished or full try is not wiped at once:
 * nIdle is set to IDLE_LIMIT, so that the next quiet packet makes CheckIdle clear the track. The
 * event is changed in place.
 */
#include "Input/input_patterns.h"

#include <cstring>

#include "library/script_runner.h"
#include "osal/debug.h"

namespace {

// Letters "A" to "I" of a remote pattern and "A" to "D" of a touch pattern, as key codes.
const uint8_t kRemoteLetters[] = {0x0E, 0x0F, 0x10, 0x20, 0x12, 0x11, 0x1C, 0x1E, 0x1F};
const uint8_t kTouchLetters[] = {1, 2, 4, 3};

constexpr int kRemoteCodeBase = 43;
constexpr int kRemoteCodeMax = 212;
constexpr int kTouchCodeBase = 8;
constexpr int kTouchCodeMax = 247;

bool IsPattern(int index) {
    return index >= 0 && index < CInputPatterns::PATTERNS;
}

// The base keeps 0 free to mean no code: remote 0 to 212 becomes 43 to 255 and touch 0 to 247
// becomes 8 to 255, which still fits a uint8_t.
uint8_t CodeFor(int value, int max, int base) {
    return value >= 0 && value <= max ? static_cast<uint8_t>(value + base) : 0;
}

}  // namespace

void CInputPatterns::Define(Track_t* track, int index, const char* letters, const uint8_t* keys,
                            int letterCount) {
    // Cleared before the checks, so a null, empty or too long definition removes the old pattern;
    // the zeros also end a pattern shorter than 16 letters.
    memset(track->anDefinition[index], 0, MAX_LENGTH);
    const size_t length = letters != nullptr ? strnlen(letters, MAX_LENGTH + 1) : 0;
    if (length == 0 || length > static_cast<size_t>(MAX_LENGTH))
        return;
    for (size_t i = 0; i < length; ++i) {
        const int nLetter = letters[i] - 'A';
        // Any other character becomes 0, which ends the pattern.
        track->anDefinition[index][i] = nLetter >= 0 && nLetter < letterCount ? keys[nLetter] : 0;
    }
}

void CInputPatterns::SetRemotePattern(int index, const char* letters, int code, const char* commandLine) {
    if (!IsPattern(index))
        return;
    Define(&m_stRemote, index, letters, kRemoteLetters, static_cast<int>(sizeof(kRemoteLetters)));
    m_stRemote.anCode[index] = CodeFor(code, kRemoteCodeMax, kRemoteCodeBase);
    // Only the pointer is kept, so the caller's string must outlive its use here. An empty command
    // line counts as none and lets the code apply.
    m_apcScript[index] = commandLine != nullptr && commandLine[0] != '\0' ? commandLine : nullptr;
}

void CInputPatterns::SetTouchPattern(int index, const char* letters, int code) {
    if (!IsPattern(index))
        return;
    Define(&m_stTouch, index, letters, kTouchLetters, static_cast<int>(sizeof(kTouchLetters)));
    m_stTouch.anCode[index] = CodeFor(code, kTouchCodeMax, kTouchCodeBase);
}

void CInputPatterns::Clear(Track_t* track) {
    memset(track->anInput, 0, sizeof(track->anInput));
    memset(track->anPosition, 0, sizeof(track->anPosition));
    track->nLength = 0;
    track->nIdle = 0;
}

// Each pattern resumes at its own anPosition. With "ABCD" as pattern 0, three clicks leave the
// position at 3; the fourth matches at p = 3, the next definition byte is 0, and 1 is returned. If
// two patterns end on the same key, the lower index wins.
int CInputPatterns::Walk(Track_t* track, bool mayRecognise) {
    int nMismatches = 0;
    for (int k = 0; k < PATTERNS; ++k) {
        const uint8_t* pnDefinition = track->anDefinition[k];
        for (int p = track->anPosition[k]; p < track->nLength; ++p) {
            if (pnDefinition[p] != track->anInput[p]) {
                // The stored keys stay, so the next call compares this pattern from the first of
                // them again.
                track->anPosition[k] = 0;
                ++nMismatches;
                break;
            }
            const bool bEnds = p + 1 >= MAX_LENGTH || pnDefinition[p + 1] == 0;
            if (bEnds && p >= 3 && mayRecognise)
                return k + 1;
            track->anPosition[k] = static_cast<uint8_t>(p + 1);
        }
    }
    // An undefined pattern starts with 0, fails on the first nonzero key and so counts as a
    // mismatch too.
    return nMismatches == PATTERNS ? -1 : 0;
}

void CInputPatterns::Check(InputManagerServiceMessageUserData_t* event, CScriptRunner* runner) {
    CheckRemote(event, runner);
    CheckTouch(event);
    // Last, so that it sees the changed event: a remote command line zeroes key and kind, and with
    // a count of 0 this same packet already clears the track.
    CheckIdle(*event);
}

void CInputPatterns::CheckRemote(InputManagerServiceMessageUserData_t* event, CScriptRunner* runner) {
    if (event->m_nRemoteKind != eINPUTKIND_CLICK)
        return;
    if (m_stRemote.nLength >= MAX_STORED) {
        m_stRemote.nIdle = IDLE_LIMIT;
        return;
    }
    m_stRemote.anInput[m_stRemote.nLength++] = event->m_nRemoteKey;
    m_stRemote.nIdle = 0;
    const int nResult = Walk(&m_stRemote, true);
    if (nResult > 0) {
        const int k = nResult - 1;
        DEBG_Print(eDEBG_INFO, "CInputManagerService::CheckRemoteInputPattern - PATTERN %u OK\n",
                   static_cast<unsigned>(k));
        if (m_apcScript[k] != nullptr) {
            if (runner != nullptr)
                runner->Run(m_apcScript[k]);
            event->m_nRemoteKey = 0;
            event->m_nRemoteKind = 0;
        } else if (m_stRemote.anCode[k] != 0) {
            event->m_nRemoteKey = m_stRemote.anCode[k];
        }
    }
    if (nResult != 0)
        m_stRemote.nIdle = IDLE_LIMIT;
}

void CInputPatterns::CheckTouch(InputManagerServiceMessageUserData_t* event) {
    // Testing for equality takes one hold once, whatever higher counts follow.
    const bool bHeld =
        event->m_nTouchKind == eINPUTKIND_LONG_REPEAT && event->m_nTouchCount == TOUCH_HOLD_COUNT;
    if (event->m_nTouchKind != eINPUTKIND_CLICK && !bHeld)
        return;
    if (m_stTouch.nLength >= MAX_STORED) {
        m_stTouch.nIdle = IDLE_LIMIT;
        return;
    }
    m_stTouch.anInput[m_stTouch.nLength++] = event->m_nTouchKey;
    // A hold ends the try whether or not it completes a pattern.
    m_stTouch.nIdle = bHeld ? IDLE_LIMIT : 0;
    const int nResult = Walk(&m_stTouch, bHeld);
    if (nResult > 0) {
        const int k = nResult - 1;
        DEBG_Print(eDEBG_INFO, "CInputManagerService::CheckTouchInputPattern - PATTERN %u OK\n",
                   static_cast<unsigned>(k));
        if (m_stTouch.anCode[k] != 0) {
            event->m_nTouchKey = m_stTouch.anCode[k];
            event->m_nTouchKind = eINPUTKIND_CLICK;
        }
    } else if (nResult < 0) {
        m_stTouch.nIdle = IDLE_LIMIT;
    }
}

void CInputPatterns::CheckIdle(const InputManagerServiceMessageUserData_t& event) {
    const bool bRemoteQuiet =
        event.m_nRemoteKey == 0 && event.m_nRemoteKind == 0 && event.m_nRemoteCount == 0;
    // Only quiet packets are counted: 150 after the last stored key are tolerated, the 151st
    // clears the track. The return leaves the touch count for the next packet.
    if (bRemoteQuiet && m_stRemote.nLength > 0 && ++m_stRemote.nIdle > IDLE_LIMIT) {
        Clear(&m_stRemote);
        return;
    }
    const bool bTouchQuiet = event.m_nTouchKey == 0 && event.m_nTouchKind == 0 && event.m_nTouchCount == 0;
    if (bTouchQuiet && m_stTouch.nLength > 0 && ++m_stTouch.nIdle > IDLE_LIMIT)
        Clear(&m_stTouch);
}
