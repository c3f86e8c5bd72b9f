#pragma once
// Test sound for the double-clap detector: the recorded hand clap of Debian's hydrogen-data and
// noise bursts, both made by sox; Korean speech of espeak-ng; a room's reverberation, the robot's
// cleaning noise (the simulator's model) and a synthetic clap made here; mixing at chosen
// levels. Signals are doubles at a given rate; full scale is 32767. The sox and espeak-ng helpers
// throw std::runtime_error with a message naming what is missing.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ClapAudio {

using Signal = std::vector<double>;

// One dry synthetic hand clap, peak 1.0.
Signal Clap(int32_t rate, std::mt19937& rng);
// The recorded hand clap (first channel) resampled by sox to `rate`, its first 0.3 s (the tail is
// 60 dB down by then), peak 1.0.
const Signal& RecordedClap(int32_t rate);
// A burst of white noise made by sox, `seconds` long with a sharp onset and a fade, peak 1.0.
Signal NoiseBurst(int32_t rate, double seconds);
// Korean sentences of the robot's voice script spoken by espeak-ng in `voice` at `wpm` words a
// minute, resampled by sox, peak 1.0.
Signal Speech(int32_t rate, const std::string& voice, int32_t wpm);
// The same, spoken once per process.
const Signal& CachedSpeech(int32_t rate, const std::string& voice, int32_t wpm);
// A room's impulse response for a source `distance` metres away (reverberation time rt60 s).
Signal RoomResponse(int32_t rate, double rt60, double distance, std::mt19937& rng);
Signal Convolve(const Signal& a, const Signal& b);
// The robot's cleaning noise, RMS 1.0, seeded from `rng`; `rate` divides 16 kHz (else
// std::invalid_argument).
Signal CleaningNoise(int32_t rate, double seconds, std::mt19937& rng);
double Rms(const Signal& s);
double Peak(const Signal& s);
// Adds `event` scaled to peak `peak` at `at` seconds.
void AddAt(Signal* mix, const Signal& event, double at, double peak, int32_t rate);
std::vector<int16_t> ToPcm(const Signal& s);
// A 16-bit PCM RIFF/WAVE file of `channels` interleaved copies of the samples.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate, int32_t channels);

// A listening scene at 16 kHz: cleaning noise with recorded claps at `claps` seconds in a room,
// each clap's peak `levelDb` above the noise's RMS (clap peaks at 24000); with `speech`, espeak-ng
// speech over the noise, as loud as the claps (peaks at 24000).
struct SScene {
    std::vector<double> claps;
    bool speech = false;
    double levelDb = 20.0;
    double rt60 = 0.4;
    double distance = 2.0;
    double seconds = 3.0;
    uint32_t seed = 1;
};
Signal Scene(const SScene& scene);
// Every second sample of a 16 kHz signal, as the listening job takes it.
std::vector<int16_t> Decimate(const std::vector<int16_t>& pcm16k);

}  // namespace ClapAudio
