/*
 * Scores the middle frames of each aligned phone against all mixtures and counts how often the
 * winner belongs to the labelled phone. ClassifyFrames fills the counts through Best, and
 * ClassificationText turns them into lines. One frame adds to several counts, so the speaker and
 * noise figures are two views of the same frames and must not be summed.
 */
#include "vrdata_classify.h"

#include <cstdio>

namespace OSAC {

namespace {

// Needs at least one mixture, as mixture 0 is scored unconditionally. On a tie the lowest index
// wins.
BestMixture Best(const NDistribution& models, const NArray<short>& fixed) {
    BestMixture best;
    best.score = models.score(0, fixed);
    for (unsigned m = 1; m < models.size(); ++m) {
        const int score = models.score(m, fixed);
        if (score > best.score)
            best = {m, score};
    }
    return best;
}

std::string Line(const char* kind, const std::string& name, const FrameCount& count) {
    char line[160];
    std::snprintf(line, sizeof line, "frame classification, %s %s: %.1f %% of %zu frames\n", kind,
                  name.c_str(), count.share(), count.frames);
    return line;
}

}  // namespace

double FrameCount::share() const {
    return frames == 0 ? 0.0 : 100.0 * static_cast<double>(correct) / static_cast<double>(frames);
}

FrameClassification ClassifyFrames(
    const NDistribution& models, int statesPerPhone, const std::vector<AlignedUtterance>& utterances,
    const std::function<void(const NArray<float>&, const BestMixture&)>& each) {
    FrameClassification figures;
    for (const AlignedUtterance& u : utterances) {
        const size_t dim = static_cast<size_t>(u.dimension);
        const size_t nFrames = u.frames.frames.size() / dim;
        NArray<float> frame(static_cast<unsigned int>(dim));
        for (const SPhoneSegment& s : u.frames.segments) {
            // Phone edges are left out: frames 10 to 19 give a quarter of 2, so 12 to 17 count. A
            // phone shorter than four frames has a quarter of 0 and counts whole.
            const int32_t quarter = (s.endFrame - s.firstFrame) / 4;
            for (int32_t t = s.firstFrame + quarter;
                 t < s.endFrame - quarter && static_cast<size_t>(t) < nFrames; ++t) {
                for (size_t d = 0; d < dim; ++d)
                    frame[static_cast<unsigned int>(d)] = u.frames.frames[static_cast<size_t>(t) * dim + d];
                const BestMixture best = Best(models, models.fixedPointScalesP()->toFixVec(frame));
                if (each)
                    each(frame, best);
                // With 3 states a phone, mixtures 6 to 8 all belong to phone 2.
                const bool correct = static_cast<int32_t>(best.mixture) / statesPerPhone == s.phone;
                // Indexing creates a missing count at zero, and map elements keep their address,
                // so the pointers hold.
                std::vector<FrameCount*> counts{&figures.bySpeaker[u.speaker], &figures.byNoise[u.noise]};
                if (u.noise == "none")
                    counts.push_back(&figures.clean);
                for (FrameCount* c : counts) {
                    ++c->frames;
                    c->correct += correct ? 1 : 0;
                }
            }
        }
    }
    return figures;
}

// Names come out in the maps' sorted order. `clean` has no line of its own, since the noise "none"
// line carries the same counts.
std::string ClassificationText(const FrameClassification& figures) {
    std::string text;
    for (const auto& s : figures.bySpeaker)
        text += Line("speaker", s.first, s.second);
    for (const auto& n : figures.byNoise)
        text += Line("noise", n.first, n.second);
    return text;
}

}  // namespace OSAC
