// The language processing of the e-book entry: the time of one 150-byte piece from text to the
// phone labels and targets of all its sentences, and with the generated voice the same piece on
// to its speech (the counter `realtime` is the speech's length over the time taken); printed
// before the timings, the phrasing table's exact share.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_phrasing_testdata.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_phones.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"

namespace {

// About 150 bytes in CP949: two of the robot's prompts and an ordinary sentence.
const char kPiece[] =
    "부엌 식탁 아래에 과자 부스러기가 많이 떨어져 있네요. 청소가 끝나면 휴대폰으로 알림을 보내 드릴게요. "
    "지금 책상 아래를 다시 꼼꼼하게 닦고 있어요.";

bool g_voice = false;

// Every sentence of the piece; with `speak` each one's speech; returns the samples spoken.
long Process(std::string& piece, bool speak, int* sentences) {
    long samples = 0;
    *sentences = 0;
    for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&piece[0])); r > 0;
         r = LanguageProcessing_eBook(nullptr), ++*sentences) {
        if (!speak)
            continue;
        Synthesis_Text(tts_nphones, tts_alphabetID, tts_st_Bnd, tts_xpit, tts_xLdur, tts_xRdur, tts_xp_dev,
                       tts_xLd_dev, tts_xRd_dev);
        TtsGenerateWaveform(g_nUnitCount);
        if (TOTAL_PLAY_LEN_EST > TTS_WAV_HEADER_WORDS) {
            TtsFinishPiece();
            samples += TOTAL_PLAY_LEN;
        }
    }
    return samples;
}

void BM_LanguageProcessingPiece(benchmark::State& state) {
    std::string piece = Utf8ToCp949(kPiece);
    int sentences = 0;
    for (auto _ : state)
        Process(piece, false, &sentences);
    state.counters["bytes"] = static_cast<double>(piece.size());
    state.counters["sentences"] = sentences;
}
BENCHMARK(BM_LanguageProcessingPiece)->Unit(benchmark::kMicrosecond);

void BM_TextToSpeech(benchmark::State& state) {
    if (!g_voice) {
        state.SkipWithError("no voice (TTS_VOICE_DIR)");
        return;
    }
    std::string piece = Utf8ToCp949(kPiece);
    int sentences = 0;
    long samples = 0;
    for (auto _ : state)
        samples = Process(piece, true, &sentences);
    const double seconds = static_cast<double>(samples) / TTS_SAMPLE_RATE;
    state.counters["speech_s"] = seconds;
    state.counters["realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextToSpeech)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::snprintf(ttspath, sizeof ttspath, "%s/", TEXTCLASS_DIR);
    if (LoadTextClassDB() != 0 || !LoadBuiltDictionary()) {
        std::fprintf(stderr, "tts_lp_bench: %s %s\n", TextClassError(), DictError());
        return 1;
    }
    g_INIT_MODE = 6;
    g_voice = TtsOpenDataSet(TTS_VOICE_DIR "/") == 0;
    int cases = 0, exact = 0;
    const std::string misses = PhrasingShare(TTS_PHRASING_CASES, &cases, &exact);
    std::printf("phrasing table: %d cases, %d exact (%.1f %%)\n%s", cases, exact, 100.0 * exact / cases,
                misses.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
