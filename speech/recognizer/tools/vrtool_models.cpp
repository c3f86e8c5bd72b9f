// vrtool commands over acoustic models: amscore scores the frames of an HTK parameter file
// against every mixture of a model file, directly or through the mixture score cache, printing
// the best mixture of each frame or, with --all, every mixture's score; with --scales it prints
// the model's scales record.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/nerror.h"
#include "frontend/nfrmbuff.h"
#include "models/ndistrloader.h"
#include "models/nscache.h"
#include "tools/vrtool_commands.h"

namespace {

// Every frame through a score cache of `maxFrames` rows, as the search scores: the best mixture
// per frame, then what the cache computed and what it reused.
int ScoreThroughCache(NDistribution const& model, NFrameBuffer& frames, unsigned int const& maxFrames) {
    NFrameScoreStore::initialize(maxFrames);
    NMixtureScoreCache cache;
    cache.setModels(&model);
    std::string output;
    for (unsigned int f = 0; f < frames.size(); ++f) {
        cache.setFrame(frames[f]);
        unsigned int best = 0;
        int bestScore = cache.score(0);
        for (unsigned int m = 1; m < model.size(); ++m) {
            const int score = cache.score(m);
            if (score > bestScore) {
                bestScore = score;
                best = m;
            }
        }
        output += std::to_string(f) + " " + std::to_string(best) + " " + std::to_string(bestScore) + "\n";
    }
    output += "cache_scored " + std::to_string(cache.scoredCount()) + "\ncache_hits " +
              std::to_string(cache.hitCount()) + "\n";
    NFrameScoreStore::destroy();
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}

}  // namespace

int VrtoolAmscore(int argc, char** argv) {
    const bool scalesOnly = argc == 2 && std::strcmp(argv[0], "--scales") == 0;
    const bool cached = argc == 4 && std::strcmp(argv[0], "--cache") == 0;
    // Every mixture's score instead of the best one.
    const bool every = argc == 3 && std::strcmp(argv[0], "--all") == 0;
    if (every) {
        ++argv;
        --argc;
    }
    unsigned int maxFrames = 0;
    if (cached) {
        const NString count(argv[1]);
        if (argv[1][0] < '0' || argv[1][0] > '9' || !count.checkUint(10))
            Error::chuck("amscore - --cache needs a number of frame rows, not '%s'", argv[1]);
        maxFrames = count.touint(10);
        argv += 2;
        argc -= 2;
    }
    if (!scalesOnly && (argc != 2 || argv[0][0] == '-' || argv[1][0] == '-'))
        return VrtoolCommandUsage("amscore");
    std::unique_ptr<NDistribution> model(read_gaussian_models(argv[scalesOnly ? 1 : 0]));
    NFixedPointScales const& scales = *model->fixedPointScalesP();
    if (scalesOnly) {
        const NString text = scales.asText();
        std::fwrite(text.pointer(), 1, text.length(), stdout);
        return 0;
    }
    NFrameBuffer frames;
    frames.loadHTK(argv[1]);
    const unsigned int nMixtures = model->size();
    const unsigned int nGaussians = model->numComponents();
    if (nMixtures == 0)
        Error::chuck("amscore - model %s has no mixtures to score", argv[0]);
    for (unsigned int f = 0; f < frames.size(); ++f)
        if (frames[f].size() != model->dimen())
            Error::chuck("amscore - frame %u of %s has %u values, the model's dimension is %u", f, argv[1],
                         frames[f].size(), model->dimen());
    if (cached)
        return ScoreThroughCache(*model, frames, maxFrames);
    // Every Gaussian once per frame, then each mixture from those scores: the same sums as
    // scoring the mixtures one by one.
    NArray<bool> available(nGaussians);
    for (unsigned int g = 0; g < nGaussians; ++g)
        available[g] = true;
    NArray<int> gaussianScores(nGaussians);
    NArray<int> best(frames.size());
    NArray<int> bestScore(frames.size());
    std::string scores;
    std::chrono::steady_clock::duration scoring{};
    for (unsigned int f = 0; f < frames.size(); ++f) {
        const NArray<short> frame = scales.toFixVec(frames[f]);
        const auto start = std::chrono::steady_clock::now();
        for (unsigned int g = 0; g < nGaussians; ++g)
            gaussianScores[g] = model->componentScore(g, frame);
        scoring += std::chrono::steady_clock::now() - start;
        bestScore[f] = model->scoreUsingCache(0, available, gaussianScores);
        if (every)
            scores += std::to_string(f) + " " + std::to_string(bestScore[f]);
        for (unsigned int m = 1; m < nMixtures; ++m) {
            const int score = model->scoreUsingCache(m, available, gaussianScores);
            if (every)
                scores += " " + std::to_string(score);
            if (score > bestScore[f]) {
                bestScore[f] = score;
                best[f] = static_cast<int>(m);
            }
        }
        if (every)
            scores += "\n";
    }
    if (every) {
        std::fwrite(scores.data(), 1, scores.size(), stdout);
        return 0;
    }
    for (unsigned int f = 0; f < frames.size(); ++f)
        std::printf("%u %d %d\n", f, best[f], bestScore[f]);
    const double seconds = std::chrono::duration<double>(scoring).count();
    const double scored = static_cast<double>(frames.size()) * nGaussians;
    std::printf("gaussians_per_second %.0f\n", seconds > 0.0 ? std::floor(scored / seconds) : 0.0);
    return 0;
}
