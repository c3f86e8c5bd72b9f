// The text front end: normalisation time of a 150-byte message with and without the four
// word-spacing passes, and the exact share of a table of messages with their expected readings
// (tts_text_cases.txt, printed before the timings).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "hangul_charset.h"
#include "hsyn_nlp_spacing.h"
#include "hsyn_preprocess.h"

namespace {

std::string Cp949(const std::string& utf8) {
    std::string text;
    OSAC::ConvertText("CP949", "UTF-8", utf8, &text);
    return text;
}

// Runs one message through the front end; the spacing word selects the steps: "off" normalises
// only, "on" adds the spacing passes, "auto" lets Check_PreFlag decide on the normalised text, and
// "only" skips normalising.
std::string Normalise(int mode, const std::string& spacing, const std::string& message) {
    char in[300] = {}, out[300] = {};
    // At most 200 bytes are taken, so the zero-filled buffer stays terminated.
    message.copy(in, 200);
    g_INIT_MODE = static_cast<unsigned char>(mode);
    unsigned char* text = reinterpret_cast<unsigned char*>(out);
    if (spacing == "only") {
        std::memcpy(out, in, sizeof(out));
    } else if (Preprocess(in, out) == 0) {
        return "";
    }
    // The passes edit the output buffer in place, each working on what the one before it left.
    if (spacing == "only" || spacing == "on" || (spacing == "auto" && Check_PreFlag(out) == 1)) {
        Process_WC_SPACE(text, nullptr);
        Process_SPACE(text, nullptr);
        Process_One_SPACE(text, nullptr);
        Process_GA_I_GE_SPACE(text);
    }
    return out;
}

void PrintExactShare() {
    std::ifstream in(TTS_TEXT_CASES);
    int cases = 0, exact = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // Fields are mode, spacing, message and expected reading, split at tabs; the last takes
        // the rest of the line.
        std::istringstream fields(line);
        std::string mode, spacing, message, expected;
        std::getline(fields, mode, '\t');
        std::getline(fields, spacing, '\t');
        std::getline(fields, message, '\t');
        std::getline(fields, expected);
        std::string got;
        // The result goes back to UTF-8 because the table's expected reading is compared as read.
        OSAC::ConvertText("UTF-8", "CP949", Normalise(std::stoi(mode), spacing, Cp949(message)), &got);
        cases++;
        if (got == expected)
            exact++;
        else
            std::printf("differs: %s -> %s (expected %s)\n", message.c_str(), got.c_str(), expected.c_str());
    }
    std::printf("exact: %d of %d cases (%.1f %%)\n", exact, cases, cases ? 100.0 * exact / cases : 0.0);
}

// A 150-byte message with numbers, a date, a unit, an English word and run-together words.
const std::string& Message() {
    // Converted on first use and kept, so later rounds do not time the conversion.
    static const std::string message = Cp949(
        "오늘 14.12.31 오후3시에 robot이 거실을 청소했고 배터리는 45%남았습니다 다음 청소는 "
        "2500원짜리 필터를 바꾼뒤에 할께요 고마워요^^ 약3km 남았어요 hello");
    return message;
}

void BM_Normalise(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Normalise(6, "off", Message()));
    state.SetLabel(std::to_string(Message().size()) + " bytes");
}
BENCHMARK(BM_Normalise);

// Differs from BM_Normalise only in the spacing passes, so the difference between the two times is
// their cost.
void BM_NormaliseAndSpace(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Normalise(6, "on", Message()));
    state.SetLabel(std::to_string(Message().size()) + " bytes");
}
BENCHMARK(BM_NormaliseAndSpace);

}  // namespace

int main(int argc, char** argv) {
    // Runs ahead of the benchmark library, so the share is printed whatever benchmark arguments
    // are given.
    PrintExactShare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
