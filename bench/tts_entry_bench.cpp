// The play entry's time for one piece of 148 bytes (text to samples: cutting, language
// processing, units, waveform, gain), the pause a listener hears between two pieces, at
// speed 0 and 3; and the set-up on the build's data set.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry.h"

namespace {

// "오늘은 거실과 안방과 주방을 차례로 청소한 뒤에 먼지통을 비우고 충전대로 돌아가서 다음 예약
// 시간까지 기다립니다 그동안 바닥의 먼지를 모두 모았습니다." in CP949, written at start.
std::string Piece();

char* Path() {
    static std::string path = TTS_DATA_SET_DIR "/";
    return &path[0];
}

void BM_PlayOnePiece(benchmark::State& state) {
    if (Dustrell_TTS_SETPATH(Path()) != 1) {
        state.SkipWithError("the data set does not set up");
        return;
    }
    Dustrell_TTS_SETSPEED(static_cast<int>(state.range(0)));
    std::string text = Piece();
    int samples = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dustrell_TTS_PLAY(&text[0]));
        samples = TOTAL_PLAY_LEN;
    }
    state.counters["speech_s"] = static_cast<double>(samples) / TTS_SAMPLE_RATE;
    state.counters["bytes"] = static_cast<double>(text.size());
    Dustrell_TTS_STOP();
    SET_TTS_SPEED(0);
}
BENCHMARK(BM_PlayOnePiece)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_SetUpAndStop(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dustrell_TTS_SETPATH(Path()));
        Dustrell_TTS_STOP();
    }
}
BENCHMARK(BM_SetUpAndStop)->Unit(benchmark::kMillisecond);

std::string Piece() {
    return "\xbf\xc0\xb4\xc3\xc0\xba \xb0\xc5\xbd\xc7\xb0\xfa \xbe\xc8\xb9\xe6\xb0\xfa "
           "\xc1\xd6\xb9\xe6\xc0\xbb \xc2\xf7\xb7\xca\xb7\xce \xc3\xbb\xbc\xd2\xc7\xd1 "
           "\xb5\xda\xbf\xa1 \xb8\xd5\xc1\xf6\xc5\xeb\xc0\xbb \xba\xf1\xbf\xec\xb0\xed "
           "\xc3\xe6\xc0\xfc\xb4\xeb\xb7\xce \xb5\xb9\xbe\xc6\xb0\xa1\xbc\xad \xb4\xd9\xc0\xbd "
           "\xbf\xb9\xbe\xe0 \xbd\xc3\xb0\xa3\xb1\xee\xc1\xf6 \xb1\xe2\xb4\xd9\xb8\xb3\xb4\xcf\xb4\xd9 "
           "\xb1\xd7\xb5\xbf\xbe\xc8 \xb9\xd9\xb4\xda\xc0\xc7 \xb8\xd5\xc1\xf6\xb8\xa6 "
           "\xb8\xf0\xb5\xce \xb8\xf0\xbe\xd2\xbd\xc0\xb4\xcf\xb4\xd9.";
}

}  // namespace

BENCHMARK_MAIN();
