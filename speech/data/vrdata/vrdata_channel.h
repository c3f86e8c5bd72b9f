#pragma once
// Band-limited copies of the training speech. The robot's own voice, and any low-rate channel,
// carries nothing above 4.5-7 kHz, where every espeak-ng voice has a strong band: models trained
// on full-band speech alone learn that band and reject such speech. Copies of a share of
// audio/train, each low-passed at a cut-off of its own, teach them speech without it.
#include <cstdint>
#include <string>
#include <vector>

namespace OSAC {

// The folder of the copies beside audio/train: each copy keeps its source's name, transcript and
// alignment; its list.txt line is the source's line followed by a tab and the cut-off in Hz.
extern const char kBandFolder[];
// The lowest and highest cut-off drawn, in Hz.
constexpr int kLowestCutoff = 4000;
constexpr int kHighestCutoff = 7000;

// The samples (16 kHz) through a linear-phase low pass of `cutoffHz`, aligned with the input (no
// delay, as the labels stay), scaled back to the input's peak.
std::vector<int16_t> LowPass(const std::vector<int16_t>& samples, int cutoffHz);

// OUT/audio/<kBandFolder>/ from OUT/audio/train/: which utterances are copied and their cut-offs
// are drawn from `seed` in a stream of their own, so that the other folders stay as they were.
// False with `error` when a file cannot be read or written.
bool WriteBandLimitedCopies(const std::string& out, uint64_t seed, std::string* error);

}  // namespace OSAC
