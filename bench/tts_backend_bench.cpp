// The speech back end: selection and waveform generation of one piece of about 80 targets, on
// the generated voice, on the larger benchmark voice and on a synthetic database with 80
// candidates for every diphone of the piece; tempo change of one second of voiced speech.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hsyn_dur_ctrl.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_phones.h"
#include "voice_dataset_writer.h"

namespace {

// About 80 targets: two phrases of the robot's prompts.
const std::string kPiece =
    "##cvQsorfLmacVTSfMnida##cuQjvNderodoragaMnida##baTvrigabujoKaMnida##cuQjvNhejuseO##";

// `waveform` false times the targets and the selection alone. The counters give the piece's
// targets and how many of them have 64 or more recorded units to choose from.
void SpeakPiece(benchmark::State& state, const std::string& db, bool waveform = true) {
    if (TtsOpenDataSet(db.c_str()) != 0) {
        state.SkipWithError(TtsDataSetError());
        return;
    }
    g_INIT_MODE = 6;
    int targets = 0;
    for (auto _ : state) {
        targets = waveform ? TtsSpeakPhones(kPiece.c_str(), 40, 28) : TtsSelectPhones(kPiece.c_str(), 40, 28);
        benchmark::DoNotOptimize(TOTAL_PLAY_LEN);
    }
    int wellStocked = 0;
    for (int n = 0; n < targets; ++n) {
        int32_t first = 0, count = 0;
        LookupDiphone(MC[n].cph[0], MC[n].cph[1], MC[n].lcrbnd[1], &first, &count);
        wellStocked += count >= TTS_MAX_CANDIDATES;
    }
    state.counters["targets"] = targets;
    state.counters["with_64_units"] = wellStocked;
    TtsCloseDataSet();
}

void BM_PieceGeneratedVoice(benchmark::State& state) {
    SpeakPiece(state, VOICE_DB_DIR "/", state.range(0) != 0);
}
BENCHMARK(BM_PieceGeneratedVoice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The larger voice of the target tts_voice_bench (scripts/bench.sh builds it).
void BM_PieceBenchVoice(benchmark::State& state) {
    SpeakPiece(state, VOICE_BENCH_DB_DIR "/", state.range(0) != 0);
}
BENCHMARK(BM_PieceBenchVoice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PieceSyntheticDb(benchmark::State& state) {
    const std::string dir =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tts_bench_db/";
    std::filesystem::create_directories(dir);
    VoiceDataSet set;
    set.cep.assign(TTS_TRI_TABLE_BYTES, 20);
    set.pit.assign(TTS_TRI_TABLE_BYTES, 10);
    std::mt19937 random(3);
    const char* contexts = "gndrmbsaoiuvef#";
    for (size_t i = 1; i + 1 < kPiece.size(); ++i) {
        const int diphone = ptbl[uint8_t(kPiece[i])] * TTS_NUM_PHONES + ptbl[uint8_t(kPiece[i + 1])];
        bool seen = false;
        for (const VoiceUnit& u : set.units)
            seen = seen || u.diphone == diphone;
        if (seen)
            continue;
        for (int c = 0; c < 80; ++c) {
            VoiceUnit u{diphone, {}, {}};
            u.data.cdur[0] = static_cast<int16_t>(500 + random() % 800);
            u.data.cdur[1] = static_cast<int16_t>(500 + random() % 800);
            u.data.cpit[0] = u.data.cpit[1] = static_cast<uint8_t>(50 + random() % 40);
            for (uint8_t& p : u.data.cpit2)
                p = static_cast<uint8_t>(50 + random() % 40);
            u.data.lrph[0] = contexts[random() % 15];
            u.data.lrph[1] = contexts[random() % 15];
            u.data.lrph2[0] = u.data.lrph2[1] = '#';
            u.data.lcrbnd[0] = u.data.lcrbnd[2] = static_cast<uint8_t>(random() % 4);
            u.data.ccep[0] = static_cast<uint8_t>(random() % 128);
            u.data.ccep[1] = static_cast<uint8_t>(random() % 128);
            u.data.stype = 1;
            u.frames.resize(17 * ((u.data.cdur[0] + u.data.cdur[1]) / 320 + 2));
            for (uint8_t& b : u.frames)
                b = static_cast<uint8_t>(random());
            set.units.push_back(u);
        }
    }
    std::string error;
    if (!WriteVoiceDataSet(dir, set, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SpeakPiece(state, dir, state.range(0) != 0);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PieceSyntheticDb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TempoOneSecond(benchmark::State& state) {
    std::vector<int16_t> voiced(16000);
    for (int n = 0; n < 16000; ++n)
        voiced[n] =
            static_cast<int16_t>(8000 * std::sin(2 * M_PI * n / 90.0) * std::exp(-std::fmod(n, 90.0) / 40));
    std::vector<int16_t> buffer(16000);
    for (auto _ : state) {
        buffer = voiced;
        benchmark::DoNotOptimize(
            Duration_Control_for_TTS(buffer.data(), 16000, static_cast<int>(state.range(0)), 16000));
    }
}
BENCHMARK(BM_TempoOneSecond)->Arg(-2)->Arg(-4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
