#pragma once
// What the corpus says: every utterance's speaker setting, level, noise and words, drawn from
// one seed. The training speakers and the held-out ones never meet in a folder.
#include <cstdint>
#include <string>
#include <vector>

#include "vrdata_vocabulary.h"

namespace OSAC {

enum class NoiseKind { None, Room, Cleaning };
// "none", "room" or "cleaning", as list.txt gives them.
const char* NoiseName(NoiseKind kind);

struct SpeakerSetting {
    std::string voice;  // espeak-ng voice name
    int pitch;
    int rate;  // words a minute
    bool operator<(const SpeakerSetting& other) const;
};

struct PlannedUtterance {
    std::string folder;  // "train", "test" or "oog"
    SpeakerSetting speaker;
    double level;  // peak of the written audio in dBFS
    NoiseKind noise;
    int snr;                         // dB, with noise only
    std::vector<std::string> words;  // UTF-8
    std::string text;                // given to espeak-ng, UTF-8
    std::string letters;             // the phones to place, "#" for every pause
    uint64_t seed;                   // the utterance's own padding and noise
};

// The keyword and the nine command phrases as words; joined without blanks each gives the
// phrase the voice-recognition service compares with.
extern const char kKeyword[];
const std::vector<std::vector<std::string>>& CommandPhrases();
const std::vector<std::string>& TrainingVoices();
const std::vector<std::string>& HeldOutVoices();
const char* const kFolders[] = {"train", "test", "oog"};

// The corpus of one seed, folder by folder; false with `error` when a word the corpus needs
// is missing from the vocabulary.
bool PlanCorpus(const CVocabulary& vocabulary, uint64_t seed, std::vector<PlannedUtterance>* plan,
                std::string* error);

}  // namespace OSAC
