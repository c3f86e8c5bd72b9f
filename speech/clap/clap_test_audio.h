#pragma once
// Test sound for the double-clap detector, all synthesised here: hand claps (short bursts of
// band-limited noise with a few sub-impulses), a room's reverberation, the robot's cleaning noise
// (motor hum, brush rattle, fan), clicks, speech-like voiced sound, and mixing at chosen levels.
// Signals are doubles at a given rate; full scale is 32767.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ClapAudio {

using Signal = std::vector<double>;

// One dry hand clap, peak 1.0.
Signal Clap(int32_t rate, std::mt19937& rng);
// A room's impulse response for a source `distance` metres away (reverberation time rt60 s).
Signal RoomResponse(int32_t rate, double rt60, double distance, std::mt19937& rng);
Signal Convolve(const Signal& a, const Signal& b);
// The robot's cleaning noise, RMS 1.0.
Signal CleaningNoise(int32_t rate, double seconds, std::mt19937& rng);
// A voiced, speech-like sound of syllables (pitch and formants moving), RMS 1.0.
Signal SpeechLike(int32_t rate, double seconds, std::mt19937& rng);
double Rms(const Signal& s);
double Peak(const Signal& s);
// Adds `event` scaled to peak `peak` at `at` seconds.
void AddAt(Signal* mix, const Signal& event, double at, double peak, int32_t rate);
std::vector<int16_t> ToPcm(const Signal& s);
// A 16-bit PCM RIFF/WAVE file of `channels` interleaved copies of the samples.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate, int32_t channels);

// A listening scene at 16 kHz: cleaning noise with claps at `claps` seconds in a room, each
// clap's peak `levelDb` above the noise's RMS (clap peaks at 24000).
struct SScene {
    std::vector<double> claps;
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
