#pragma once
// The data set's second held-out set, OUT/audio/tts/: the nine command phrases and sentences of
// vocabulary words spoken by the robot's own text-to-speech engine (tts_say) at each of its
// speeds, followed by the commands' recordings again in the robot's cleaning noise at 10 dB. Its
// files are transcripts only (NNNN.raw with NNNN.txt, no labels): the set measures the
// recogniser and never trains or tunes it.
#include <cstdint>
#include <string>
#include <vector>

#include "vrdata_corpus.h"
#include "vrdata_vocabulary.h"

namespace OSAC {

// The engine's speeds: 0 its own, 1 to 3 faster; it has no pitch control.
constexpr int kTtsSpeeds = 4;
constexpr int kTtsSentences = 20;

// The texts of the set as words (UTF-8): the command phrases, then the sentences of three to six
// words drawn from `seed` (never the keyword), the same for every run of one seed.
std::vector<std::vector<std::string>> TtsTexts(const CVocabulary& vocabulary, uint64_t seed);

// Writes OUT/audio/tts/ with its list.txt from the vocabulary of `sources`; false with `error`
// when the engine fails or a file cannot be written.
bool WriteTtsSet(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error);

}  // namespace OSAC
