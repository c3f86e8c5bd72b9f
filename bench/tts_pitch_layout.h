#pragma once
// The speech of a text through the engine in this process, with where the back end placed each
// chosen unit: the pitch the unit was recorded at and the pitch target selection weighed, per
// half of the unit, so that the pitch figure can be split into selection and placement.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One half of a chosen unit in the output: [from, to) in samples, the target and the unit's
// recorded pitch in hertz (0: no target, or an unvoiced or missing half).
struct PlacedHalf {
    size_t from = 0, to = 0;
    double targetHz = 0, unitHz = 0;
};

struct PlacedSpeech {
    std::vector<int16_t> samples;
    std::vector<PlacedHalf> halves;
};

// Opens the engine on the data folder (voice, dictionary and class file); false with a message.
bool OpenSpeechEngine(const std::string& folder, std::string* error);
void CloseSpeechEngine();
// Speaks one UTF-8 line as tts_lp --wav does (false: no sentence).
bool SpeakPlaced(const std::string& utf8, PlacedSpeech* out);
