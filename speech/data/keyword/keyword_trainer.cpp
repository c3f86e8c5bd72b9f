/*
 * Trains Gaussian mixtures for keyword chains and filler words from labelled feature frames, then
 * lays them out as acoustic model parameters and a word tree. TrainKeywordModels gathers the
 * frames, has TrainChain build each keyword's states, and splits the silence and speech mixtures
 * into one-node words. Everything meets in SKeywordModels, where words refer to pdfs by index and
 * the keywords come first, silence next and speech last. KeywordAmFile and KeywordTreeFile both
 * read that structure and depend on this order, so the two files must be made from the same
 * models.
 */
#include "keyword_trainer.h"

#include <algorithm>
#include <cmath>

#include "train/chain_alignment.h"
#include "train/gmm_em.h"

namespace OSAC {

namespace {

// A half-open range of frames, from up to but not including to, that applies equally to both
// feature sets. The pointers are borrowed from the corpus and the aligned copies, which must
// outlive the segment.
struct SSegment {
    const SFeatures* features;
    const SFeatures* aligned;  // the copy whose frames place the states: the same frames, less noise
    int32_t from;
    int32_t to;
};

// `floors`: the EM settings every mixture shares, its variance floors.
CDiagonalGmm Train(const std::vector<const float*>& rows, int32_t mixtures, const SGmmTraining& floors,
                   uint32_t seed) {
    STrainData data{KWT_VALUES, rows};
    // Works on a copy, so the shared floors stay as they are while component count and seed change
    // from call to call.
    SGmmTraining training = floors;
    training.components = mixtures;
    training.seed = seed;
    return TrainGmm(data, training);
}

// A chain of states for one keyword's segments, re-aligned by Viterbi after a flat start. The
// alignment passes score the aligned copies; the last pass trains the states' mixtures on the
// segments' own frames where those copies placed them.
std::vector<CDiagonalGmm> TrainChain(const std::vector<SSegment>& segments, int32_t states,
                                     const SKeywordTraining& options, const SGmmTraining& floors,
                                     uint32_t seed) {
    // paths[u][t] is the state that holds frame t of segment u, with t counted from the segment's
    // start. The caller keeps states no larger than the shortest segment, so that every segment
    // has a frame for each state.
    std::vector<std::vector<int32_t>> paths;
    for (const SSegment& s : segments)
        paths.push_back(FlatStartAlignment(s.to - s.from, states));
    std::vector<CDiagonalGmm> chain;
    // With 3 alignments there are four passes: 0 to 2 train single Gaussians and realign, and pass
    // 3 trains the full mixtures on the paths that pass 2 left. With 0 alignments the mixtures
    // train directly on the flat start.
    for (int32_t pass = 0; pass <= options.alignments; ++pass) {
        const bool bLast = pass == options.alignments;
        const int32_t mixtures = bLast ? options.stateMixtures : 1;
        std::vector<std::vector<const float*>> rows(states);
        for (size_t u = 0; u < segments.size(); ++u) {
            const SFeatures* features = bLast ? segments[u].features : segments[u].aligned;
            for (size_t t = 0; t < paths[u].size(); ++t)
                rows[paths[u][t]].push_back(features->Frame(segments[u].from + static_cast<int32_t>(t)));
        }
        chain.clear();
        // Chain position is the state number, which the scoring below and the caller's pdf
        // numbering both rely on.
        for (int32_t s = 0; s < states; ++s)
            chain.push_back(Train(rows[s], mixtures, floors, seed + s));
        if (bLast)
            break;
        for (size_t u = 0; u < segments.size(); ++u) {
            const SSegment& seg = segments[u];
            const auto score = [&](int32_t s, int32_t t) {
                return chain[s].LogLikelihood(seg.aligned->Frame(seg.from + t));
            };
            // An empty path means no alignment came back; the segment then keeps its previous one
            // and goes on training the states.
            std::vector<int32_t> path = ViterbiChainAlignment(seg.to - seg.from, states, score);
            if (!path.empty())
                paths[u] = std::move(path);
        }
    }
    return chain;
}

}  // namespace

// With no aligned copies, each utterance serves as its own alignment.
bool TrainKeywordModels(const std::vector<SFeatures>& corpus, const SKeywordTraining& options,
                        SKeywordModels* models, std::string* error) {
    return TrainKeywordModels(corpus, {}, options, models, error);
}

bool TrainKeywordModels(const std::vector<SFeatures>& corpus, const std::vector<SFeatures>& alignment,
                        const SKeywordTraining& options, SKeywordModels* models, std::string* error) {
    // Copies are matched to the corpus by position, so the counts must agree. This check comes
    // before the models are touched; the later failures return with the models partly filled.
    if (!alignment.empty() && alignment.size() != corpus.size()) {
        *error = "the aligned copies do not match the corpus";
        return false;
    }
    SGmmTraining floors;
    floors.varianceFloor = options.varianceFloor;
    // The relative floors need the variance over all frames of all utterances, so they are
    // computed once here and shared by every keyword and filler.
    if (options.relativeVarianceFloor > 0) {
        STrainData all{KWT_VALUES, {}};
        for (const SFeatures& f : corpus)
            for (int32_t t = 0; t < f.frames; ++t)
                all.rows.push_back(f.Frame(t));
        floors.varianceFloors =
            RelativeVarianceFloors(all, options.relativeVarianceFloor, options.varianceFloor);
    }
    // Credits are not set here; KeywordAmFile takes a missing entry as 0.
    models->pdfs.clear();
    models->words.clear();
    models->pauseNodes.clear();
    models->keywords = options.keywords;
    models->nodesPerState = options.nodesPerState;
    std::vector<const float*> silence;
    std::vector<const float*> speech;
    // Frames well clear of the speech (its onset, and the room's tail after it) are silence.
    const int32_t margin = 8;
    for (const SFeatures& f : corpus) {
        // Every utterance gives silence frames, whatever its label. With speech from 50 to 120 and
        // silenceAfter 24, frames 0 to 41 and those from 145 on are taken.
        for (int32_t t = 0; t < f.frames; ++t)
            if (t + margin < f.speechFrom || t > f.speechTo + options.silenceAfter)
                silence.push_back(f.Frame(t));
        if (f.label == KWT_OTHER_SPEECH)
            for (int32_t t = f.speechFrom; t < f.speechTo; ++t)
                speech.push_back(f.Frame(t));
    }
    for (int32_t k = 0; k < options.keywords; ++k) {
        // A silence pause is no part of the chain's training: the chain ends with the phrase.
        const int32_t pause = options.silencePause ? 0 : options.pauseFrames;
        std::vector<SSegment> segments;
        std::vector<int32_t> lengths;
        for (size_t u = 0; u < corpus.size(); ++u) {
            const SFeatures& f = corpus[u];
            const SFeatures& a = alignment.empty() ? f : alignment[u];
            if (f.label == k && f.speechTo > f.speechFrom && a.frames == f.frames) {
                // The pause can run past the end of the recording, so the segment is cut at the
                // last frame.
                const int32_t to = std::min(f.frames, f.speechTo + pause);
                segments.push_back({&f, &a, f.speechFrom, to});
                lengths.push_back(to - f.speechFrom);
            }
        }
        if (segments.empty()) {
            *error = "no utterance of keyword " + std::to_string(k);
            return false;
        }
        std::sort(lengths.begin(), lengths.end());
        // The median length sets the number of states and the shortest segment caps it. Lengths
        // 30, 45 and 60 at 3 frames per state give 15 states; were the shortest 10, there would be
        // 10. The cap also wins over the minimum of 4.
        const int32_t states =
            std::max(4, static_cast<int32_t>(lengths[lengths.size() / 2] / options.framesPerState));
        const std::vector<CDiagonalGmm> chain =
            TrainChain(segments, std::min(states, lengths[0]), options, floors,
                       options.seed + 100 * static_cast<uint32_t>(k));
        // Each state gets a pdf of its own, numbered by its place in pdfs. One word is added per
        // keyword, so the word's index is the keyword's index.
        std::vector<uint16_t> word;
        for (const CDiagonalGmm& g : chain) {
            word.push_back(static_cast<uint16_t>(models->pdfs.size()));
            models->pdfs.push_back(g);
        }
        models->words.push_back(word);
        models->pauseNodes.push_back(options.silencePause ? options.pauseFrames : 0);
    }
    for (const std::vector<const float*>* rows : {&silence, &speech}) {
        if (rows->empty()) {
            *error = rows == &silence ? "no silence frames" : "no other speech";
            return false;
        }
        const bool bSilence = rows == &silence;
        // With a silence pause the silence filler gets only as many components as fit one pdf, so
        // that silencePdf stands for the whole filler rather than its first part.
        const int32_t mixtures = !bSilence              ? options.speechMixtures
                                 : options.silencePause ? options.mixturesPerPdf
                                                        : options.silenceMixtures;
        const CDiagonalGmm filler = Train(*rows, mixtures, floors, options.seed + 7);
        // Has to be taken before the parts are appended, as it is the index the first of them will
        // get.
        if (bSilence)
            models->silencePdf = static_cast<uint16_t>(models->pdfs.size());
        // A filler of 32 components at 4 per pdf becomes 8 words; a remainder makes a smaller last
        // pdf. The weights are not renormalized, so each part keeps its share of the filler's
        // likelihood.
        for (size_t k = 0; k < filler.m_components.size(); k += options.mixturesPerPdf) {
            CDiagonalGmm part;
            for (size_t j = k; j < k + options.mixturesPerPdf && j < filler.m_components.size(); ++j)
                part.m_components.push_back(filler.m_components[j]);
            models->words.push_back({static_cast<uint16_t>(models->pdfs.size())});
            models->pdfs.push_back(part);
        }
    }
    return true;
}

SKwsAmFile KeywordAmFile(const SKeywordModels& models, int32_t type, double scale, int32_t shift) {
    SKwsAmFile am;
    KWS_AmHeader& h = am.header;
    h.type = type;
    h.shift = type == KWS_AM_FIXED_POINT ? shift : 0;
    h.samplingRate = 16000;
    h.windowSize = 400;
    h.frameShift = KWT_SHIFT;
    h.windowType = 1;
    h.cepstrumDimension = 12;
    h.cepstrumUsed = 1;
    h.deltaCepstrumUsed = 1;
    h.accelCepstrumUsed = 1;
    h.deltaEnergyUsed = 1;
    h.accelEnergyUsed = 1;
    h.cmsType = 1;
    am.pdfs = static_cast<uint32_t>(models.pdfs.size());
    am.values = KWT_VALUES;
    // The file has one mixture count for all pdfs, so the largest pdf sets it and the smaller ones
    // are padded below.
    size_t mixtures = 1;
    for (const CDiagonalGmm& g : models.pdfs)
        mixtures = std::max(mixtures, g.m_components.size());
    am.mixtures = static_cast<int32_t>(mixtures);
    // Constants and weights in distance units: -log(w N(x)) = c + sum (x - m)^2 / (2 var).
    std::vector<double> credit(models.pdfs.size(), 0.0);
    // Credits go by word: entry k lowers every pdf of word k, and pdfs without an entry keep 0.
    for (size_t k = 0; k < models.credits.size() && k < models.words.size(); ++k)
        for (uint16_t pdf : models.words[k])
            credit[pdf] = models.credits[k];
    std::vector<double> constants;
    double lowest = 0;
    for (size_t i = 0; i < models.pdfs.size(); ++i)
        for (const SDiagonalGaussian& c : models.pdfs[i].m_components) {
            // The part of the distance that does not depend on the frame: the negative log weight
            // plus half the sum of log(2 pi v).
            double constant = -std::log(c.weight);
            for (double v : c.variance)
                constant += 0.5 * std::log(2 * M_PI * v);
            // The credit is subtracted after scaling, so it is already in the units of the final
            // distances. Since lowest starts at 0, the offset can only raise constants: 3, -5 and
            // 2 become 8, 0 and 7, while constants that are all positive stay unchanged.
            constants.push_back(scale * constant - credit[i]);
            lowest = std::min(lowest, constants.back());
        }
    const bool bFixed = type == KWS_AM_FIXED_POINT;
    const double fixed = bFixed ? static_cast<double>(1 << shift) : 1.0;
    // Runs through constants in the order they were pushed, so this loop must visit pdfs and
    // components exactly as the one above does.
    size_t next = 0;
    for (const CDiagonalGmm& g : models.pdfs) {
        for (size_t k = 0; k < g.m_components.size(); ++k) {
            const SDiagonalGaussian& c = g.m_components[k];
            am.parameters.push_back(static_cast<float>((constants[next++] - lowest) * fixed));
            // Each mixture is laid out as its constant followed by a mean and a precision term per
            // dimension. The precision is stored as scale / (2 var), which leaves the scorer only
            // to multiply it by the squared difference.
            for (size_t j = 0; j < c.mean.size(); ++j) {
                am.parameters.push_back(static_cast<float>(c.mean[j] * fixed));
                am.parameters.push_back(static_cast<float>(scale / (2 * c.variance[j]) * fixed));
            }
        }
        // A pdf of fewer mixtures is padded with mixtures that never win. The float scorer skips
        // a constant of 1e10. The fixed-point one takes the closest mixture, and its largest
        // constant is only 32767 >> shift distance units, which a frame far from every real
        // mixture beats: there the pdf's last mixture again, which changes no minimum.
        const size_t width = 1 + 2 * KWT_VALUES;
        for (size_t k = g.m_components.size(); k < mixtures; ++k) {
            if (bFixed && !g.m_components.empty()) {
                // Start of the mixture written last. Further rounds copy the copy, which has the
                // same values.
                const size_t last = am.parameters.size() - width;
                for (size_t i = 0; i < width; ++i) {
                    const float value = am.parameters[last + i];
                    am.parameters.push_back(value);
                }
                continue;
            }
            am.parameters.push_back(bFixed ? 32767.0f : 1e10f);
            // Zero precision terms make the distance equal to the constant for any frame.
            am.parameters.insert(am.parameters.end(), 2 * KWT_VALUES, 0.0f);
        }
    }
    return am;
}

// Expands each word into a row of pdf indices, one per tree node. A keyword with pdfs 0 and 1, two
// nodes per state, three pause nodes and silence pdf 9 becomes 0 0 1 1 9 9 9.
SKwsTreeFile KeywordTreeFile(const SKeywordModels& models, const std::vector<std::string>& names) {
    std::vector<std::vector<uint16_t>> words;
    for (size_t w = 0; w < models.words.size(); ++w) {
        // Only keywords have their states repeated; a filler stays a single node, so it can take
        // up as little as one frame.
        const int32_t repeat = static_cast<int32_t>(w) < models.keywords ? models.nodesPerState : 1;
        words.emplace_back();
        for (uint16_t pdf : models.words[w])
            words.back().insert(words.back().end(), repeat, pdf);
        // pauseNodes has entries for keywords only, so the fillers that follow them get no pause.
        if (w < models.pauseNodes.size())
            words.back().insert(words.back().end(), static_cast<size_t>(models.pauseNodes[w]),
                                models.silencePdf);
    }
    return KWS_WordChainTree(static_cast<uint32_t>(models.keywords), words, names,
                             static_cast<uint16_t>(models.pdfs.size()));
}

}  // namespace OSAC
