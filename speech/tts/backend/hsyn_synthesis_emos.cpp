/*
 * Finds the phone strings of the sound effects in a sentence and marks the phones they cover. The
 * table gives each string a start and a length in the effect recording, with the ranges lying end
 * to end. The marks are rewritten for each sentence, so ProcessRealEmo has to run before anything
 * reads them.
 */
#include <cstring>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_wave.h"

// One byte per phone: 0 for no effect, otherwise the index in real_emo plus 1.
uint8_t real_emoticon[200];
uint8_t real_emoticon_mc[200];

// Phone strings that trigger each effect, and where the effect lies in "emos.am".
const RealEmo real_emo[TTS_EFFECT_COUNT] = {
    {"tOWriL#", 0, 527},       {"tOWri#", 527, 935},      {"tOWLsaM#", 1462, 952},
    {"tOWLsa#", 2414, 408},    {"tOWro#", 2822, 612},     {"tOWLlUK#", 3434, 697},
    {"tOWLciL#", 4131, 1037},  {"tOWLpaL#", 5168, 408},   {"tOWLgu#", 5576, 578},
    {"tOWLlVQ#", 6154, 748},   {"tOhwiL#", 6902, 850},    {"tOhwi#", 7752, 1122},
    {"tOhwsaM#", 8874, 884},   {"tOhwsa#", 9758, 748},    {"tOhwo#", 10506, 986},
    {"tOhwUK#", 11492, 561},   {"tOhwciL#", 12053, 629},  {"tOhwpaL#", 12682, 697},
    {"tOhwgu#", 13379, 476},   {"tOhwVQ#", 13855, 510},   {"tOsuiL#", 14365, 680},
    {"tOsui#", 15045, 561},    {"tOsusaM#", 15606, 476},  {"tOsusa#", 16082, 782},
    {"tOsuo#", 16864, 476},    {"tOsuUK#", 17340, 901},   {"tOsuciL#", 18241, 1207},
    {"tOsupaL#", 19448, 493},  {"tOsugu#", 19941, 374},   {"tOsuVQ#", 20315, 680},
    {"tOmogiL#", 20995, 935},  {"tOmogi#", 21930, 527},   {"tOmoKSaM#", 22457, 1122},
    {"tOmoKSa#", 23579, 850},  {"tOmogo#", 24429, 884},   {"tOmoQnUK#", 25313, 680},
    {"tOmoKciL#", 25993, 782}, {"tOmoKpaL#", 26775, 476}, {"tOmoKGu#", 27251, 799},
    {"tOmoQnVQ#", 28050, 561}, {"tOgfmiL#", 28611, 442},  {"tOgfmi#", 29053, 459},
    {"tOgfMsaM#", 29512, 850}, {"tOgfMsa#", 30362, 646},  {"tOgfmo#", 31008, 408},
    {"tOgfMnUK#", 31416, 578}, {"tOgfMciL#", 31994, 425}, {"tOgfMpaL#", 32419, 289},
    {"tOgfMgu#", 32708, 799},  {"tOgfmVQ#", 33507, 0},    {"tOtoiL#", 33507, 969},
    {"tOtoi#", 34476, 544},    {"tOtosaM#", 35020, 612},  {"tOtosa#", 35632, 391},
    {"tOtoo#", 36023, 527},    {"tOtoUK#", 36550, 969},   {"tOtociL#", 37519, 289},
    {"tOtopaL#", 37808, 1003},
};

void ProcessRealEmo(char* src) {
    std::memset(real_emoticon, 0, sizeof real_emoticon);
    std::memset(real_emoticon_mc, 0, sizeof real_emoticon_mc);
    // The arrays are cleared before this test, so these modes leave no marks from an earlier
    // sentence.
    if (g_INIT_MODE == 6 || g_INIT_MODE == 7)
        return;
    const size_t length = std::strlen(src);
    for (int k = 0; k < TTS_EFFECT_COUNT; ++k) {
        const size_t size = std::strlen(real_emo[k].phones);
        // The search goes on behind each hit, so a string that occurs twice is marked twice. In
        // #tOWri# the bytes 1 to 6 become 2, because that string is entry 1. Phones past the end
        // of the array get no mark.
        for (const char* at = std::strstr(src, real_emo[k].phones); at != nullptr;
             at = std::strstr(at + size, real_emo[k].phones))
            for (size_t j = at - src; j < at - src + size && j < sizeof real_emoticon && j < length; ++j)
                real_emoticon[j] = static_cast<uint8_t>(k + 1);
    }
}
