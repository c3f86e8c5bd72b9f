// Tagging and pronunciation of the language processor: the time of one 150-byte sentence
// (tagging with the pronunciation rules and the sentence record, and the whole line with
// normalisation and conversion), and, printed before the timings, the exact share of the
// pronunciation table and the tagger's agreement with the held-out hand-tagged sentences.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_pron_testdata.h"
#include "hsyn_tag_line.h"

namespace {

// About 150 bytes in CP949: two of the robot's prompts and an ordinary sentence.
const char kSentence[] =
    "부엌 식탁 아래에 과자 부스러기가 많이 떨어져 있네요. 청소가 끝나면 휴대폰으로 알림을 보내 드릴게요. "
    "지금 책상 아래를 다시 꼼꼼하게 닦고 있어요.";

std::string Converted() {
    std::string cp949 = Utf8ToCp949(kSentence);
    std::unique_ptr<TTS_INFO> info(new TTS_INFO());
    info->pcTextBuffer = &cp949[0];
    std::string out;
    for (int consumed; (consumed = PreprocessText(cp949.c_str() + info->nTextBuffPos, info->pcHanTextBuffer,
                                                  info.get())) > 0;) {
        info->nTextBuffPos += consumed;
        out += std::string(out.empty() ? "" : " ") + info->pcHanTextBuffer;
    }
    return out;
}

void BM_TagSentence(benchmark::State& state) {
    const std::string sentence = Converted();
    std::unique_ptr<SENTENCE> record(new SENTENCE());
    for (auto _ : state)
        GetPosTagging(sentence.c_str(), record.get());
    state.counters["bytes"] = static_cast<double>(sentence.size());
    state.counters["words"] = record->nNumberOfWords;
    state.counters["syllables"] = record->nNumberOfSyllables;
}
BENCHMARK(BM_TagSentence)->Unit(benchmark::kMicrosecond);

void BM_TagLine(benchmark::State& state) {
    const std::string line = Utf8ToCp949(kSentence);
    std::vector<TaggedSentence> sentences;
    std::string problem;
    for (auto _ : state)
        TagLine(line, &sentences, &problem);
    state.counters["bytes"] = static_cast<double>(line.size());
}
BENCHMARK(BM_TagLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!LoadBuiltDictionary()) {
        std::fprintf(stderr, "tts_tag_bench: %s\n", DictError());
        return 1;
    }
    int cases = 0, exact = 0, morphemes = 0, agreed = 0;
    const std::string misses = PronunciationShare(TTS_PRON_CASES, &cases, &exact);
    std::printf("pronunciation table: %d cases, %d exact (%.1f %%)\n%s", cases, exact, 100.0 * exact / cases,
                misses.c_str());
    TaggerAgreement(TTS_HELD_OUT, &morphemes, &agreed);
    std::printf("held-out sentences: %d hand-tagged morphemes, %d agreed (%.1f %%)\n", morphemes, agreed,
                100.0 * agreed / morphemes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
