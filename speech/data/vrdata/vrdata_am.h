#pragma once
// The acoustic models of the data set: phone models trained on the front end's frames of
// OUT/audio/train and its band-limited copies with their exact alignments only, written to
// OUT/am/, and the engine
// configuration's section that loads them. Held-out folders are only ever scored.
#include <map>
#include <string>
#include <vector>

#include "frontend/tsacanal.h"
#include "train/phone_state_trainer.h"

namespace OSAC {

// One utterance of a folder: its list fields and its aligned frames.
struct AlignedUtterance {
    std::string name;
    std::string speaker;  // voice, pitch and rate
    std::string noise;
    int32_t dimension = 0;  // values per frame
    STrainingUtterance frames;
    std::vector<int32_t> wordPhones;  // the phones of each of the transcript's words, in order
};

bool ReadText(const std::string& path, std::string* text, std::string* error);

// The fields of a line between separators, empty ones included.
std::vector<std::string> Fields(const std::string& line, char separator);

// The frames of a raw audio file (16-bit little-endian, 16 kHz) through the analysis.
bool Analyse(TSAcAnal& analysis, const std::string& raw, std::vector<float>* frames, std::string* error);

// The segments of a label file ("START END PHONE" in samples) as frames of the phone list.
bool ReadSegments(const std::string& lab, const std::map<std::string, int32_t>& index,
                  std::vector<SPhoneSegment>* segments, std::string* error);

// The phone names of a token-list file.
bool ReadPhoneList(const std::string& path, std::vector<std::string>* phones, std::string* error);

// Every utterance of OUT/audio/FOLDER through the front end of OUT/cfg/fe.cfg, with its labels
// as frame segments (frame t centred on sample 160 t + 200) and its words' lengths in phones
// (OUT/vocab.txt, a word's first pronunciation).
bool ReadAlignedFolder(const std::string& out, const std::string& folder,
                       const std::vector<std::string>& phones, std::vector<AlignedUtterance>* utterances,
                       std::string* error);

// The section "am" of OUT/cfg/engine.cfg.
std::string AcousticModelSection();

// Trains on OUT/audio/train and its band-limited copies and writes OUT/am/; `featureMean` gets
// the mean of all those frames.
bool WriteAcousticModels(const std::string& out, std::vector<double>* featureMean, std::string* error);

// Eight components at most per state, every dimension's variances floored at 2 % of its variance
// over all frames (at least 0.01), EM until it stops gaining; the pause's first state takes the
// three frames after speech, its last the three before.
SPhoneStateTraining TrainingOptions();

// OUT/am/: the phone list, HMMs, rules and the model in text and binary; missing phones logged.
bool WriteModelFiles(const std::string& out, const SPhoneStateModels& trained, std::string* error);

}  // namespace OSAC
