/*
 * Turns one sentence of a piece into synthesis units. Language processing fills the shared tts_
 * sentence arrays, TtsPrepareUnits trims their phone string and hands them to Synthesis_Text.
 * INIT_TTS_EBOOK must run first, since TtsNextSentenceOfPiece passes null to go on reading the
 * same piece.
 */
#include "hsyn_synthesis_entry_piece.h"

#include <cstring>

#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_phone_labels.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"

int TtsTrimPhoneString(unsigned char* phones, int n) {
    if (n >= 2 && (phones[n - 1] == '#' || phones[n - 2] == '#')) {
        // A pause in the last two letters rules out the short-run cut below: "##kaNa##tO##" goes
        // from 12 letters to 8, while "##kaNa#i" stays whole.
        if (n >= 4 && std::memcmp(phones + n - 4, "tO##", 4) == 0)
            n -= 4;
    } else {
        // The last two letters are known not to be pauses, and the first three are not searched,
        // so an opening "##" can't swallow the string.
        for (int p = n - 3; p >= 3; --p)
            if (phones[p] == '#') {
                if (n - p < 7)
                    n = p + 1;
                break;
            }
    }
    // A string that fills the whole array has no room for the terminator, so callers must go by
    // the returned length.
    if (n < TTS_MAX_PHONES)
        phones[n] = 0;
    return n;
}

void TtsPrepareUnits(bool effects) {
    if (tts_nphones == 0) {
        DECODEDONE = 1;
        return;
    }
    tts_nphones = TtsTrimPhoneString(tts_alphabetID, tts_nphones);
    if (effects) {
        // One zeroed byte more than the array holds keeps the copy terminated even at full length.
        char phones[TTS_MAX_PHONES + 1] = {};
        std::memcpy(phones, tts_alphabetID, tts_nphones);
        ProcessRealEmo(phones);
    } else {
        std::memset(real_emoticon, 0, sizeof real_emoticon);
        std::memset(real_emoticon_mc, 0, sizeof real_emoticon_mc);
    }
    Synthesis_Text(tts_nphones, tts_alphabetID, tts_st_Bnd, tts_xpit, tts_xLdur, tts_xRdur, tts_xp_dev,
                   tts_xLd_dev, tts_xRd_dev);
}

void INIT_TTS_EBOOK(unsigned char* sztxt) {
    // Cleared before the mode check, so a call that returns early leaves no phones of an earlier
    // sentence.
    g_nphones = 0;
    tts_nphones = 0;
    if (g_INIT_MODE != 6 || sztxt == nullptr)
        return;
    SILCALL_MODE = 1;
    LanguageProcessing_eBook(sztxt);
    SILCALL_MODE = 0;
    TTS_VOL_LEVEL_AMR = 40;
    TtsPrepareUnits(false);  // a piece of the play path plays no effects
}

int TtsNextSentenceOfPiece() {
    g_nphones = 0;
    tts_nphones = 0;
    if (g_INIT_MODE != 6 || LanguageProcessing_eBook(nullptr) <= 0)
        return 0;
    TtsPrepareUnits(false);  // a piece of the play path plays no effects
    return 1;
}
