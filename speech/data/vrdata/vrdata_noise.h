#pragma once
// The noise of the robot's world and its mixing with speech at a signal-to-noise ratio.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vrdata_plan.h"
#include "vrdata_random.h"

namespace OSAC {

// `samples` samples at 16 kHz and unit mean power. Room noise: a fan's hum and broadband noise;
// cleaning noise: a suction motor's harmonic hum, airflow noise and the brush's rattle.
std::vector<double> MakeNoise(NoiseKind kind, size_t samples, CRandom* random);

double MeanPower(const std::vector<double>& x);
// The speech's power over its 20 ms frames within 30 dB of its loudest one.
double ActiveSpeechPower(const std::vector<double>& speech);

// Speech plus the noise scaled to `snrDb` below the speech's active power.
std::vector<double> MixAtSnr(const std::vector<double>& speech, const std::vector<double>& noise,
                             double snrDb);

// The largest magnitude of the samples.
int PeakOf(const std::vector<int16_t>& samples);

// `audio` scaled so that its largest magnitude is `peak`, rounded into 16-bit samples (clamped);
// silence stays silence.
std::vector<int16_t> SamplesAtPeak(const std::vector<double>& audio, double peak);

}  // namespace OSAC
