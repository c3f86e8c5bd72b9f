/*
 * Speaks a plain phone string: it builds flat targets, marks the sound effects, selects units
 * through Synthesis_Text and then runs the waveform steps, which need the selection to be done.
 */
#include "hsyn_synthesis_phones.h"

#include <cstring>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"

int TtsSelectPhones(const char* phones, int pitch, int dur) {
    const int n = static_cast<int>(std::strlen(phones));
    // The copy includes the final zero, because ProcessRealEmo measures the string.
    std::vector<unsigned char> letters(phones, phones + n + 1), bnd(n, 0), zero(n, 0);
    std::vector<unsigned char> pit(n, static_cast<unsigned char>(pitch)),
        durs(n, static_cast<unsigned char>(dur));
    for (int i = 0; i < n; ++i)
        if (letters[i] == '#') {
            bnd[i] = 3;
            if (i > 0 && letters[i - 1] != '#')
                bnd[i - 1] = 3;
        }
    ProcessRealEmo(reinterpret_cast<char*>(letters.data()));
    Synthesis_Text(n, letters.data(), bnd.data(), pit.data(), durs.data(), durs.data(), zero.data(),
                   zero.data(), zero.data());
    return g_nUnitCount;
}

void TtsGenerateWaveform(int units) {
    TOTAL_PLAY_LEN = 0;
    if (units > 0) {
        SynthesizePhrase_handle(units);
        // One step per target at most; a DECODEDONE set in between stops the loop early.
        for (int k = 0; k < units && !DECODEDONE; ++k)
            SynthesizePhrase_continue(units);
    }
}

int TtsSpeakPhones(const char* phones, int pitch, int dur) {
    const int units = TtsSelectPhones(phones, pitch, dur);
    TtsGenerateWaveform(units);
    return units;
}
