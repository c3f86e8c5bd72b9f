// Phone labels and prosody targets of a phrased sentence: the syllables of the prosodic record
// become one letter per phone with its boundary value, pauses at phrase ends and the
// pronunciation adjustments across phones, and the pitch and duration trees give each phone
// its targets. The results stay in the arrays below until the next sentence.
#pragma once

#include <cstdint>

struct TTS_INFO;

constexpr int LABEL_CAPACITY = 300;       // phones and pauses of one sentence before the cut
constexpr int PHONE_SYMBOLS_WHOLE = 198;  // a longer symbol string is cut ...
constexpr int PHONE_SYMBOLS_CUT = 197;    // ... to this many symbols
constexpr int PHONE_ARRAY_BYTES = 200;
// The pitch tree's value and deviation are scaled by 8/11 for the back end.
constexpr int PITCH_SCALE_NUM = 8, PITCH_SCALE_DEN = 11;

extern int g_nphones;
// True when the last sentence's symbol string was longer than 198 symbols and got cut.
extern bool g_phones_cut;
extern uint8_t g_alphabetID[PHONE_ARRAY_BYTES];  // the letters, 0-terminated
extern uint8_t g_st_Bnd[PHONE_ARRAY_BYTES];
extern uint8_t g_xpit[PHONE_ARRAY_BYTES];
extern uint8_t g_xpit_dev[PHONE_ARRAY_BYTES];
extern uint8_t g_xLdur[PHONE_ARRAY_BYTES];
extern uint8_t g_xLdur_dev[PHONE_ARRAY_BYTES];
extern uint8_t g_xRdur[PHONE_ARRAY_BYTES];
extern uint8_t g_xRdur_dev[PHONE_ARRAY_BYTES];

// The letter of a phone code of the prosodic record ('-' for a code that names no phone).
char qv_phone(unsigned char code);

// Called, when set, with the inputs of the pitch tree and of the duration trees of every phone
// that gets targets: the trees' trainer labels its recordings with them.
using TreeInputsObserver = void (*)(int phone, const unsigned char* pitchInputs,
                                    const unsigned char* durationInputs);
void SetTreeInputsObserver(TreeInputsObserver observer);

// Reads newtib->pSentence and Cinfo (filled for the same sentence); writes the arrays above.
void PassToSynthesis(TTS_INFO* newtib);
