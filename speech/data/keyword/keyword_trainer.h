#pragma once
// Training the keyword spotter's models: every keyword a left-to-right chain of states, each a
// Gaussian mixture, aligned from a flat start; filler words for silence and noise and for other
// speech, so that only a keyword's own frames end in a keyword. The result becomes the tree and
// acoustic model files of either type.
#include <cstdint>
#include <string>
#include <vector>

#include "keyword/kws_model_files.h"
#include "keyword_corpus.h"
#include "train/diagonal_gmm.h"

namespace OSAC {

struct SKeywordTraining {
    int32_t keywords = 8;
    double framesPerState = 3.0;  // of the median keyword length
    int32_t nodesPerState = 2;    // tree nodes in a row on one state: its shortest stay
    // Frames of the pause after the phrase that end each keyword, so that a keyword which begins
    // another (charge, charge-now) does not end while the longer one goes on.
    int32_t pauseFrames = 16;
    // The pause is scored by the silence filler's own pdf, one tree node per frame, instead of
    // states trained on it: it then takes from a keyword's lead over the fillers only what
    // another filler beats silence by. Silence is then one filler pdf.
    bool silencePause = false;
    // Frames from this many after the phrase's end train the silence filler: the room's tail
    // before them belongs to no word.
    int32_t silenceAfter = 24;
    int32_t alignments = 3;
    // As many as the fillers' pdfs carry: the model file gives every pdf the same count, so
    // fewer would only be padding the scorer still reads.
    int32_t stateMixtures = 4;
    int32_t silenceMixtures = 8;
    int32_t speechMixtures = 32;
    // A filler mixture is split into one-node words of this many components (their weights
    // kept), so that every pdf of the model has few mixtures.
    int32_t mixturesPerPdf = 4;
    double varianceFloor = 0.05;
    // Where above 0: every dimension's floor is also this share of its variance over all the
    // training frames.
    double relativeVarianceFloor = 0.0;
    uint32_t seed = 1;
};

struct SKeywordModels {
    std::vector<CDiagonalGmm> pdfs;
    std::vector<std::vector<uint16_t>> words;  // the keywords' chains, then the fillers
    int32_t keywords = 0;
    int32_t nodesPerState = 1;  // of the keywords' states
    // Per keyword, the nodes of the silence filler's pdf that end it (none when missing).
    std::vector<int32_t> pauseNodes;
    uint16_t silencePdf = 0;
    // Per keyword, distance units taken off every frame its states score: a keyword then beats
    // the filler words, which fit any speech frame by frame, on weaker evidence. Missing: 0.
    std::vector<double> credits;
};

// False when a keyword has no utterance.
bool TrainKeywordModels(const std::vector<SFeatures>& corpus, const SKeywordTraining& options,
                        SKeywordModels* models, std::string* error);
// The keywords' states placed on `alignment[i]`, a copy of `corpus[i]`'s speech with less noise
// (the same scene, the same frames), and trained on `corpus[i]`'s own frames there: noisy frames
// then train the states they belong to. Only the keyword utterances' copies are read (others may
// be empty); a keyword utterance whose copy has other frames is left out.
bool TrainKeywordModels(const std::vector<SFeatures>& corpus, const std::vector<SFeatures>& alignment,
                        const SKeywordTraining& options, SKeywordModels* models, std::string* error);

// Distances are the negative log-likelihoods times `scale`, less the keyword's credit on its
// states, raised by one offset so that no mixture's constant is negative (the same offset on
// every pdf changes no decision).
SKwsAmFile KeywordAmFile(const SKeywordModels& models, int32_t type, double scale, int32_t shift);
// names: the keywords' names as the tree stores them; the fillers are named after them.
SKwsTreeFile KeywordTreeFile(const SKeywordModels& models, const std::vector<std::string>& names);

}  // namespace OSAC
