// The lens correction of one 320 x 240 ceiling frame, table-driven (as the engine runs it on every
// image) and computed directly, on a rendered frame of each ceiling kind.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CVSLAM_CLDC.h"
#include "ceiling_views.h"

namespace {

// The camera record of config/sim: the simulated camera's lens, k in thousandths.
const VSLAM_Camera_Info_t kSimCamera = {160.0f, 120.0f, 0.0025f, 0.0f, 160.0f, 80.0f,
                                        0.0f,   0.0f,   0,       320,  240};

const char* const kRooms[] = {"r3_dock.room", "r5_large.room", "r2_floors.room"};  // plaster, tiles, boards

std::vector<uint8_t> Frame(int kind) {
    const std::vector<SimPose_t> poses = SLAMTEST_PosesWithLamps(kRooms[kind], 50, 1);
    return SLAMTEST_RenderView(kRooms[kind], poses.empty() ? SimPose_t{1000, 1000, 20} : poses[0]).m_anRaw;
}

void Correct(benchmark::State& state, bool tables) {
    const std::vector<uint8_t> raw = Frame(static_cast<int>(state.range(0)));
    auto lens = std::make_unique<CVSLAM_CLDC>(SLAMTEST_SimCameraRecord());
    std::vector<uint8_t> out(raw.size());
    state.SetLabel(kRooms[state.range(0)]);
    for (auto _ : state) {
        if (tables) {
            lens->CorrectCameraLensDistortion_Optimization(raw.data(), out.data());
        } else {
            lens->CorrectCameraLensDistortion(raw.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_LensCorrectionTables(benchmark::State& state) {
    Correct(state, true);
}
void BM_LensCorrectionDirect(benchmark::State& state) {
    Correct(state, false);
}

}  // namespace

BENCHMARK(BM_LensCorrectionTables)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LensCorrectionDirect)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
