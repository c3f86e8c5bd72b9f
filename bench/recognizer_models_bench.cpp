// What the recogniser's acoustic scoring costs: ns per 39-dimension Gaussian for the 8-bit and
// the 16-bit model files (and so Gaussians per second on one core), and the full scoring of one
// frame against 2,000 mixtures of 8 Gaussians each, every Gaussian its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "models/ndistrloader.h"
#include "train/fixed_point_model_writer.h"

namespace {

constexpr int32_t kDimension = 39;

// The fixed seed gives the same parameters for the same counts on each run, so timings stay
// comparable. No Gaussian is shared: 2,000 mixtures of 8 fill the pool with 16,000 entries.
OSAC::SFloatModelSet Models(size_t nMixtures, size_t nPerMixture) {
    std::mt19937 random(2000);
    // Variances are drawn evenly in the log domain, so half fall below about 0.55, the geometric
    // mean of 0.1 and 3, and none can be zero or negative.
    std::uniform_real_distribution<double> mean(-3.0, 3.0), logVariance(std::log(0.1), std::log(3.0));
    OSAC::SFloatModelSet models;
    models.dimension = kDimension;
    for (size_t m = 0; m < nMixtures; ++m) {
        OSAC::SPooledMixture mixture;
        for (size_t c = 0; c < nPerMixture; ++c) {
            OSAC::SDiagonalGaussian g;
            for (int32_t d = 0; d < kDimension; ++d) {
                g.mean.push_back(mean(random));
                g.variance.push_back(std::exp(logVariance(random)));
            }
            // The pool's size before the push is the index this Gaussian is about to get; taken
            // after the push it would point one past it.
            mixture.gaussians.push_back(static_cast<uint32_t>(models.pool.size()));
            mixture.weights.push_back(1.0 / static_cast<double>(nPerMixture));
            models.pool.push_back(g);
        }
        models.mixtures.push_back(mixture);
    }
    return models;
}

// Written by the project's writer into a scratch file and loaded as the recogniser loads it.
std::unique_ptr<NDistribution> Loaded(size_t nMixtures, size_t nPerMixture, int32_t valueBits) {
    // The process id keeps benchmarks running at the same time from overwriting each other's file.
    const std::string path = "/tmp/recognizer_models_bench." + std::to_string(getpid()) + ".gmirb";
    OSAC::WriteFixedPointModel(Models(nMixtures, nPerMixture), {valueBits, 16}, "bench", path, true);
    std::unique_ptr<NDistribution> model(read_gaussian_models(path.c_str()));
    std::remove(path.c_str());
    return model;
}

// The frame is quantised with this model's own scales, so score it only against the model it was
// made from.
NArray<short> Frame(NDistribution const& model) {
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 1.5f);
    NArray<float> x(kDimension);
    for (unsigned int d = 0; d < kDimension; ++d)
        x[d] = normal(random);
    return model.fixedPointScalesP()->toFixVec(x);
}

// With one Gaussian per mixture, the loop times single component scores without any summing over a
// mixture.
void GaussianKernel(benchmark::State& state, int32_t valueBits) {
    std::unique_ptr<NDistribution> model = Loaded(1000, 1, valueBits);
    const NArray<short> frame = Frame(*model);
    const unsigned int n = model->numComponents();
    for (auto _ : state)
        for (unsigned int g = 0; g < n; ++g)
            benchmark::DoNotOptimize(model->componentScore(g, frame));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    // The count is multiplied by the iterations, divided by the time and inverted, which leaves
    // seconds per Gaussian: 1,000 Gaussians in 50 us come out as 5e-8, printed as 50n.
    state.counters["ns_per_gaussian"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Gaussian39Dim8Bit(benchmark::State& state) {
    GaussianKernel(state, 8);
}

void BM_Gaussian39Dim16Bit(benchmark::State& state) {
    GaussianKernel(state, 16);
}

void BM_FrameOf2000MixturesOf8(benchmark::State& state) {
    std::unique_ptr<NDistribution> model = Loaded(2000, 8, 8);
    const NArray<short> frame = Frame(*model);
    for (auto _ : state)
        for (unsigned int m = 0; m < model->size(); ++m)
            benchmark::DoNotOptimize(model->score(m, frame));
    // Items are Gaussians, not mixtures, so the rate compares with the single-Gaussian benchmarks.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * model->numComponents());
}

}  // namespace

BENCHMARK(BM_Gaussian39Dim8Bit);
BENCHMARK(BM_Gaussian39Dim16Bit);
// One iteration scores a whole frame, so the reported time is the cost per frame.
BENCHMARK(BM_FrameOf2000MixturesOf8)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
