/*
 * Makes speech from a line of text with the engine in this process and notes where each half of
 * every spoken unit lies in the samples. The language processor hands over one sentence at a time
 * through globals; each is selected, synthesized unit by unit and appended to the caller's result.
 * Because that state is global, the engine must be opened first and one text finished before the
 * next.
 */
#include "tts_pitch_layout.h"

#include <cstdio>
#include <cstring>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_select.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"

namespace {

constexpr double kHalfPeriodHz = 8000;  // pitch values are half the period at 16 kHz

// A unit's stored pitch on the targets' scale, as selection compares them.
double UnitHz(int stored) {
    // A stored 110 gives 110 * 5960 >> 13 = 80, and 8000 / 80 = 100 Hz.
    const int halfPeriod = (stored * 5960) >> 13;
    return halfPeriod > 0 ? kHalfPeriodHz / halfPeriod : 0;
}

// The sentence the driver made, through selection and waveform one unit at a time.
void SpeakSentence(PlacedSpeech* out) {
    std::memset(real_emoticon, 0, sizeof real_emoticon);
    std::memset(real_emoticon_mc, 0, sizeof real_emoticon_mc);
    Synthesis_Text(tts_nphones, tts_alphabetID, tts_st_Bnd, tts_xpit, tts_xLdur, tts_xRdur, tts_xp_dev,
                   tts_xLd_dev, tts_xRd_dev);
    const int units = g_nUnitCount;
    if (units <= 0)
        return;
    // Sentences share one sample stream, so this sentence's places are shifted by the samples
    // already there.
    const size_t base = out->samples.size();
    std::vector<PlacedHalf> halves;
    SynthesizePhrase_handle(units);
    for (int k = 0; k < units && !DECODEDONE; ++k) {
        const int unit = g_ph_cnt;
        // Taken before the unit is synthesized; g_cnt includes the header words, the places do
        // not.
        const size_t from = static_cast<size_t>(g_cnt - TTS_WAV_HEADER_WORDS);
        SynthesizePhrase_continue(units);
        const size_t to = static_cast<size_t>(g_cnt - TTS_WAV_HEADER_WORDS);
        const Mul_Cand& t = MC[unit];
        const int chosen = t.pnUnit[q_seq[unit]];
        const bool recorded = pSData[unit].spos >= 0;
        // A unit without a recording gets an empty first half, and its second half covers the
        // whole stretch.
        const size_t middle = from + static_cast<size_t>(recorded ? pSData[unit].cdur[0] : 0);
        for (int s = 0; s < 2; ++s) {
            PlacedHalf h;
            h.from = base + (s == 0 ? from : std::min(middle, to));
            h.to = base + (s == 0 ? std::min(middle, to) : to);
            h.targetHz = t.cuv[s] != 0 && t.tpit[s] != 0 ? kHalfPeriodHz / t.tpit[s] : 0;
            h.unitHz = recorded ? UnitHz(pUData[chosen].cpit[s]) : 0;
            halves.push_back(h);
        }
    }
    // Leaving here drops the places as well, so halves and samples stay in step.
    if (TOTAL_PLAY_LEN_EST <= TTS_WAV_HEADER_WORDS)
        return;
    TtsFinishPiece();
    const int16_t* from = tts_play_buffer + TTS_WAV_HEADER_WORDS;
    out->samples.insert(out->samples.end(), from, from + TOTAL_PLAY_LEN);
    out->halves.insert(out->halves.end(), halves.begin(), halves.end());
}

}  // namespace

bool OpenSpeechEngine(const std::string& folder, std::string* error) {
    const std::string path = folder + "/";
    std::snprintf(ttspath, sizeof ttspath, "%s", path.c_str());
    if (LoadTextClassDB() != 0) {
        *error = TextClassError();
        return false;
    }
    // Success is 1 here, but 0 for the two other loads.
    if (loadTTS() != 1) {
        *error = "the dictionary cannot be loaded";
        return false;
    }
    if (TtsOpenDataSet(path.c_str()) != 0) {
        *error = TtsDataSetError();
        return false;
    }
    g_INIT_MODE = 6;
    return true;
}

void CloseSpeechEngine() {
    TtsCloseDataSet();
    UnloadTextClassDB();
    CloseDict();
}

bool SpeakPlaced(const std::string& utf8, PlacedSpeech* out) {
    std::string cp949;
    if (!OSAC::ConvertText("CP949", "UTF-8", utf8, &cp949) || cp949.empty())
        return false;
    int sentences = 0;
    // The text goes in with the first call; null asks for its next sentence.
    for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&cp949[0])); r > 0;
         r = LanguageProcessing_eBook(nullptr), ++sentences)
        SpeakSentence(out);
    return sentences > 0;
}
