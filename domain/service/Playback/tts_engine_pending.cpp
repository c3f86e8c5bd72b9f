#include "Playback/tts_engine.h"

// Until the engine's entry points are built, nothing is set up and texts give no sound.
int TTS_Engine_Initialize(const char*) {
    return 0;
}

int TTS_Engine_Finalize() {
    return 1;
}

int TTS_Engine_Speak(const char*, const int16_t** samples, int* count) {
    *samples = nullptr;
    *count = 0;
    return -1;
}

int TTS_Engine_Operation(signed char*, int*, short*, int*) {
    return -1;
}
