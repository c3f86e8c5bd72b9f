// Developer tool: the language processing of the engine's e-book entry, one text a line on
// standard input, CP949 (or UTF-8 with --utf8). For every sentence the entry makes it prints
// one line per word, "WRITTEN<TAB>PRONOUNCED<TAB>BREAK", then the lines "phones", "bnd", "pit",
// "ldur" and "rdur" with the phone string and the per-phone arrays as the back end receives
// them, then an empty line. With --wav the arrays are spoken and all the speech goes into one
// WAV file. Bad lines are named on standard error and skipped.
//   tts_lp --db DIR [--utf8] [--wav OUT.wav]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_morph.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_preprocess.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_phones.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wav_file.h"
#include "hsyn_synthesis_wave.h"

namespace {

constexpr size_t kLineBytes = 299;  // the e-book entry reads at most this much of a piece

int Usage() {
    std::fprintf(stderr, "usage: tts_lp --db DIR [--utf8] [--wav OUT.wav]\n");
    return 2;
}

std::string Shown(const char* johab, bool utf8) {
    std::vector<char> cp949(std::strlen(johab) + 1);
    std::string text = JohabToCp949(johab, cp949.data()) ? std::string(cp949.data()) : std::string(johab);
    std::string converted;
    return utf8 && OSAC::ConvertText("UTF-8", "CP949", text, &converted) ? converted : text;
}

// The line in CP949, or the reason it is none.
const char* Convert(const std::string& line, bool utf8, std::string* cp949) {
    if (line.empty())
        return "empty line";
    if (utf8 ? !OSAC::ConvertText("CP949", "UTF-8", line, cp949)
             : !OSAC::ConvertText("UTF-8", "CP949", line, cp949))
        return utf8 ? "not UTF-8 text of Korean" : "not CP949 text";
    if (!utf8)
        *cp949 = line;
    return nullptr;
}

void PrintArray(const char* name, const uint8_t* values) {
    std::printf("%s\t", name);
    for (int i = 0; i < tts_nphones; ++i)
        std::printf(i == 0 ? "%d" : " %d", values[i]);
    std::printf("\n");
}

void PrintSentence(bool utf8) {
    const SENTENCE* s = newtib->pSentence;
    for (int w = 0; w < s->nNumberOfWords; ++w)
        std::printf("%s\t%s\t%d\n", Shown(s->PT[w].WORD, utf8).c_str(),
                    Shown(s->PT[w].WORD_SORI, utf8).c_str(), s->PT[w].BI);
    std::printf("phones\t%.*s\n", tts_nphones, reinterpret_cast<const char*>(tts_alphabetID));
    PrintArray("bnd", tts_st_Bnd);
    PrintArray("pit", tts_xpit);
    PrintArray("ldur", tts_xLdur);
    PrintArray("rdur", tts_xRdur);
    std::printf("\n");
}

// The sentence's speech through the back end, appended to `samples`.
void Speak(std::vector<int16_t>* samples) {
    std::memset(real_emoticon, 0, sizeof real_emoticon);
    std::memset(real_emoticon_mc, 0, sizeof real_emoticon_mc);
    Synthesis_Text(tts_nphones, tts_alphabetID, tts_st_Bnd, tts_xpit, tts_xLdur, tts_xRdur, tts_xp_dev,
                   tts_xLd_dev, tts_xRd_dev);
    TtsGenerateWaveform(g_nUnitCount);
    if (TOTAL_PLAY_LEN_EST <= TTS_WAV_HEADER_WORDS)
        return;
    TtsFinishPiece();
    const int16_t* from = tts_play_buffer + TTS_WAV_HEADER_WORDS;
    samples->insert(samples->end(), from, from + TOTAL_PLAY_LEN);
}

}  // namespace

int main(int argc, char** argv) {
    std::string db, wav;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            db = argv[++i];
        else if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc)
            wav = argv[++i];
        else if (std::strcmp(argv[i], "--utf8") == 0)
            utf8 = true;
        else
            return Usage();
    }
    if (db.empty())
        return Usage();
    if (db.back() != '/')
        db += '/';
    if (db.size() >= sizeof ttspath) {
        std::fprintf(stderr, "tts_lp: the folder name is too long\n");
        return 1;
    }
    std::snprintf(ttspath, sizeof ttspath, "%s", db.c_str());
    if (LoadTextClassDB() != 0) {
        std::fprintf(stderr, "tts_lp: %s\n", TextClassError());
        return 1;
    }
    if (loadTTS() != 1)
        return 1;  // loadTTS named the reason
    if (!wav.empty() && TtsOpenDataSet(db.c_str()) != 0) {
        std::fprintf(stderr, "tts_lp: data set refused: %s\n", TtsDataSetError());
        return 1;
    }
    g_INIT_MODE = 6;
    std::vector<int16_t> samples;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string cp949;
        if (const char* bad = Convert(line, utf8, &cp949)) {
            std::fprintf(stderr, "tts_lp: line %d: %s\n", number, bad);
            continue;
        }
        if (cp949.size() > kLineBytes)
            std::fprintf(stderr, "tts_lp: line %d: only its first 299 bytes are read\n", number);
        int sentences = 0;
        for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&cp949[0])); r > 0;
             r = LanguageProcessing_eBook(nullptr), ++sentences) {
            PrintSentence(utf8);
            if (!wav.empty())
                Speak(&samples);
        }
        if (sentences == 0)
            std::fprintf(stderr, "tts_lp: line %d: nothing to read\n", number);
        std::fflush(stdout);
    }
    int status = 0;
    if (!wav.empty() && !TtsWriteWavFile(wav, samples)) {
        std::fprintf(stderr, "tts_lp: cannot write %s\n", wav.c_str());
        status = 1;
    }
    if (!wav.empty())
        TtsCloseDataSet();
    UnloadTextClassDB();
    CloseDict();
    return status;
}
