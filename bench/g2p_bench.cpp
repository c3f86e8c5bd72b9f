// What the grapheme-to-phoneme converter costs: words converted per second for each language on
// one core (Korean and Spanish by rule, English from the data set's lexicons with letter-to-sound
// fallback), and the time to open the English converter on the data set's model folder.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "g2p/g2p_interface.h"
#include "hangul_charset.h"

namespace {

struct Records {
    char word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER];
    char phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER];
    _Word words[ZPH_G2P_MAX_WORDS];
    Records() {
        for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i)
            words[i] = {word[i], phones[i], 0, 0};
    }
};

// Runs each text once an iteration; counts the word records written.
void Convert(benchmark::State& state, unsigned language, const char* root,
             const std::vector<std::string>& texts) {
    _ZPH_G2P_Param param = {};
    param.language = language;
    param.root = root;
    if (ZPH_G2P_Open(&param) > ZPH_G2P_SUCCESS_LIMIT) {
        state.SkipWithError("the converter does not open");
        return;
    }
    Records records;
    int64_t words = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            int count = ZPH_G2P_MAX_WORDS;
            if (ZPH_G2P_Run(text.c_str(), records.words, &count) == 0)
                words += count;
            benchmark::DoNotOptimize(records.phones[0][0]);
        }
    }
    ZPH_G2P_Close();
    state.counters["words/s"] = benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
}

std::vector<std::string> KoreanWords() {
    std::vector<std::string> texts;
    for (const char* word : {"한국", "같이", "신라", "닭이", "좋고", "청소해", "충전해", "거실", "화장실",
                             "이리와", "집중", "그만해"}) {
        std::string euc;
        OSAC::ConvertText("EUC-KR", "UTF-8", word, &euc);
        texts.push_back(euc);
    }
    return texts;
}

void BM_KoreanWords(benchmark::State& state) {
    Convert(state, ZPH_G2P_LANG_KR, nullptr, KoreanWords());
}
BENCHMARK(BM_KoreanWords);

void BM_SpanishWords(benchmark::State& state) {
    Convert(state, ZPH_G2P_LANG_SP, nullptr,
            {"perro", "queso", "hola", "llave", "limpiar", "cocina", "aspiradora", "guerra", "ping\xFCino",
             "ni\xF1o", "x2", "casa"});
}
BENCHMARK(BM_SpanishWords);

// Words of the lexicons, abbreviations and numbers, and words that only the model knows.
void BM_EnglishWords(benchmark::State& state) {
    Convert(state, ZPH_G2P_LANG_EN, G2P_BENCH_ROOT,
            {"clean", "stop", "hello", "kitchen", "read", "Smith", "3.5", "Mr", "NBC", "vacuum", "battery",
             "sofa"});
}
BENCHMARK(BM_EnglishWords);

void BM_EnglishOpen(benchmark::State& state) {
    _ZPH_G2P_Param param = {};
    param.language = ZPH_G2P_LANG_EN;
    param.root = G2P_BENCH_ROOT;
    for (auto _ : state) {
        if (ZPH_G2P_Open(&param) != 0) {
            state.SkipWithError("the converter does not open");
            return;
        }
        ZPH_G2P_Close();
    }
}
BENCHMARK(BM_EnglishOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
