// The whole feature extraction of one ceiling frame, from the raw frame through the lens
// correction to the corner descriptors, on frames of each ceiling kind; with the corners found
// and how far the lamp corners lie from the renderer's lamp centres.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ceiling_extraction.h"
#include "ceiling_views.h"

namespace {

const char* const kRooms[] = {"r3_dock.room", "r5_large.room", "r2_floors.room"};  // plaster, tiles, boards

struct Frames {
    std::vector<CeilingView_t> views;
};

Frames Render(int kind) {
    Frames frames;
    for (const SimPose_t& pose : SLAMTEST_PosesWithLamps(kRooms[kind], 20, 8)) {
        frames.views.push_back(SLAMTEST_RenderView(kRooms[kind], pose));
    }
    return frames;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * (values.size() - 1))];
}

void BM_CeilingExtraction(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const Frames frames = Render(kind);
    CCeilingExtractor extractor(SLAMTEST_SimCameraRecord());
    CeilingFeatures_t features;
    std::vector<double> ms;
    size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        extractor.Extract(frames.views[next].m_anRaw.data(), &features);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        next = (next + 1) % frames.views.size();
        benchmark::DoNotOptimize(features.m_asCorners.data());
    }
    // Accuracy over the frames, outside the timing: lamps well inside the frame and their nearest
    // closed-contour corner.
    double corners = 0, lamps = 0, found = 0, error_sum = 0, error_max = 0;
    for (const CeilingView_t& view : frames.views) {
        extractor.Extract(view.m_anRaw.data(), &features);
        corners += features.m_asCorners.size();
        for (const LampView_t& lamp : view.m_asLamps) {
            if (lamp.m_dU < 20 || lamp.m_dV < 20 || lamp.m_dU > 299 || lamp.m_dV > 219) {
                continue;
            }
            ++lamps;
            double nearest = 1e9;
            for (const CornerFeature_t& c : features.m_asCorners) {
                if (c.type == kCornerClosedContour) {
                    nearest = std::min(nearest, std::hypot(c.x / 100.0 - lamp.m_dU, c.y / 100.0 - lamp.m_dV));
                }
            }
            if (nearest <= 1.0) {
                ++found;
                error_sum += nearest;
                error_max = std::max(error_max, nearest);
            }
        }
    }
    state.SetLabel(kRooms[kind]);
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["corners"] = corners / frames.views.size();
    state.counters["lamps"] = lamps;
    state.counters["lamps_found"] = found;
    state.counters["lamp_err_px"] = found > 0 ? error_sum / found : 0;
    state.counters["lamp_err_max_px"] = error_max;
}

}  // namespace

BENCHMARK(BM_CeilingExtraction)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
