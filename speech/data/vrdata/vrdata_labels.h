#pragma once
// The phone labels of an utterance: its phones placed in the recording by the aligner, pauses
// named "sil", shifted by the silence added before the speech.
#include <string>
#include <vector>

#include "voice_align.h"

namespace OSAC {

struct LabelSegment {
    long start;  // first sample
    long end;    // first sample after the segment
    std::string phone;
};

// A segment is at least this long (one frame shift) where the recording allows.
constexpr long kShortestSegment = 160;

// A pause holds no 10 ms frame louder than this below the utterance's loudest one.
constexpr double kSilenceBelowLoudestDb = 35.0;

// A word's fading end can dip below that for up to this many frames and rise above it again
// (espeak-ng's voices fall in steps); the pause starts after the last louder frame.
constexpr int kFadeDipFrames = 3;

// Segments for `letters` ("#" for every pause) in `recorded` samples of speech that start
// `lead` samples into the clean utterance `clean`; they cover it end to end. Where a pause's
// edge holds speech the events did not time (a stop's closure, a fading final), the
// neighbouring phone takes it.
std::vector<LabelSegment> PlaceLabels(const std::string& letters, const std::vector<SpokenPhoneme>& spoken,
                                      const PhonemeLetters& table, long recorded, long lead,
                                      const std::vector<double>& clean);

}  // namespace OSAC
