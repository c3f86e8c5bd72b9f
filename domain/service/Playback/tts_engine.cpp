/*
 * Wraps the engine's entry points so that a caller can walk through a text piece by piece, either
 * reading the samples in place with TTS_Engine_Speak or copying them out with
 * TTS_Engine_Operation.
 */
#include "Playback/tts_engine.h"

#include <cstring>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry.h"
#include "osal/debug.h"

int TTS_Engine_Initialize(const char* path) {
    Dustrell_TTS_SETSPEED(0);
    // The entry point takes a writable path; it refuses one of more than 250 characters.
    const char* pcPath = path != nullptr ? path : "";
    // The + 1 copies the closing zero as well; a null path is passed on as an empty one.
    std::vector<char> vecPath(pcPath, pcPath + std::strlen(pcPath) + 1);
    if (Dustrell_TTS_SETPATH(vecPath.data()) >= 0)
        return 1;
    DEBG_Print(eDEBG_INFO, "Error with Dustrell_TTS_SETPATH... check path \n");
    return 0;
}

int TTS_Engine_Finalize() {
    Dustrell_TTS_STOP();
    return 1;
}

int TTS_Engine_Speak(const char* text, const int16_t** samples, int* count) {
    *samples = nullptr;
    *count = 0;
    // The entry point reads the text only; it takes it writable.
    const int nConsumed = Dustrell_TTS_PLAY(const_cast<char*>(text));
    // Text can be consumed without giving sound; the caller then gets a null pointer and count 0.
    if (nConsumed > 0 && tts_play_buffer != nullptr && TOTAL_PLAY_LEN > 0) {
        *samples = tts_play_buffer + TTS_WAV_HEADER_WORDS;
        *count = TOTAL_PLAY_LEN;
    }
    return nConsumed;
}

int TTS_Engine_Operation(signed char* text, int* pos, short* out, int* outBytes) {
    const int16_t* pnSamples = nullptr;
    int nSamples = 0;
    const int nConsumed = TTS_Engine_Speak(reinterpret_cast<char*>(text) + *pos, &pnSamples, &nSamples);
    DEBG_Print(eDEBG_INFO, "ret = %d,   TOTAL_PLAY_LEN = %d \n\n", nConsumed, nSamples);
    if (nConsumed <= 0)
        return -1;
    *pos += nConsumed;
    // A piece without sound still moves *pos and returns 1 but leaves *outBytes untouched, so
    // callers clear it before each call.
    if (pnSamples != nullptr && nSamples > 0) {
        std::memcpy(out, pnSamples, sizeof(int16_t) * nSamples);
        *outBytes = 2 * nSamples;
    }
    return 1;
}
