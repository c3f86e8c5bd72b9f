/*
 * Builds test sound in stages: sources are synthesised here or read from sox and espeak-ng through
 * a pipe, brought to a peak or RMS of 1.0, then scaled to sample units and mixed by Scene. ToPcm
 * and WriteWav turn the result into 16-bit samples and a file. Random parts made here draw from a
 * generator the caller passes, so the order of the draws matters. The recorded clap and the speech
 * are cached in static maps without a lock, so those helpers are for one thread.
 */
#include "clap/clap_test_audio.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "data/noise/cleaning_noise.h"
#include "data/noise/room_audio_scale.h"

namespace ClapAudio {

namespace {

// Two-pole resonator over `s` (centre hz, bandwidth bw), in place.
void Resonate(Signal* s, int32_t rate, double hz, double bw) {
    // The pole radius follows from the bandwidth: 600 Hz at a rate of 16000 gives exp(-0.118),
    // about 0.889. It stays below 1 for a positive bandwidth, so the filter is stable. The factor
    // 1 - r levels the gain just roughly; the callers rescale the result.
    const double r = std::exp(-M_PI * bw / rate);
    const double a1 = 2.0 * r * std::cos(2.0 * M_PI * hz / rate);
    const double a2 = -r * r;
    double y1 = 0;
    double y2 = 0;
    for (double& v : *s) {
        const double y = (1.0 - r) * v + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

void Normalise(Signal* s, double peak) {
    const double p = Peak(*s);
    if (p > 0)
        for (double& v : *s)
            v *= peak / p;
}

void NormaliseRms(Signal* s) {
    const double rms = Rms(*s);
    for (double& v : *s)
        v /= rms;
}

constexpr const char* HAND_CLAP = "/usr/share/hydrogen/data/drumkits/GMRockKit/HandClap.wav";

// sox's output options: one channel of 32-bit floats on standard output, no dither.
std::string SoxRaw(int32_t rate) {
    // sox reads options before the file they describe and effects after the output file, here the
    // last "-", so callers append their effects to this text.
    return " -t raw -r " + std::to_string(rate) + " -c 1 -e floating-point -b 32 -";
}

// The float samples a shell pipeline ending in SoxRaw writes; `what` names it in errors.
Signal ReadPipe(const std::string& command, const std::string& what) {
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error(what + ": cannot run " + command);
    Signal out;
    float chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, sizeof(float), 4096, pipe)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    // pclose runs first, so the child is reaped in either case. A pipeline's status is that of its
    // last command, sox; the test for no samples also catches a run that ended with 0 but wrote
    // nothing.
    if (pclose(pipe) != 0 || out.empty())
        throw std::runtime_error(what + ": `" + command +
                                 "` failed (are sox and espeak-ng installed? scripts/deps.sh)");
    return out;
}

void PutLe(std::FILE* f, uint32_t v, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

double Rms(const Signal& s) {
    double sum = 0;
    for (double v : s)
        sum += v * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

double Peak(const Signal& s) {
    double p = 0;
    for (double v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

Signal Clap(int32_t rate, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    Signal clap(static_cast<size_t>(0.03 * rate), 0.0);
    // Palms meet in one to three quick impacts, a few milliseconds apart.
    const int32_t impacts = 1 + static_cast<int32_t>(unit(rng) * 3.0);
    double start = 0;
    for (int32_t n = 0; n < impacts; ++n) {
        // Each impact decays with a time constant of 6 to 12 ms, and later ones have 0.4 to 0.9 of
        // the first one's gain. They start 1 to 4 ms apart, so a third begins at most 8 ms in.
        const double tau = 0.006 + 0.006 * unit(rng);
        const double gain = n == 0 ? 1.0 : 0.4 + 0.5 * unit(rng);
        for (size_t i = static_cast<size_t>(start * rate); i < clap.size(); ++i) {
            const double t = i / static_cast<double>(rate) - start;
            clap[i] += gain * std::exp(-t / tau) * gauss(rng);
        }
        start += 0.001 + 0.003 * unit(rng);
    }
    // The air pocket between the palms rings at 1 to 2.5 kHz; the impact itself is broadband.
    Signal body = clap;
    Resonate(&body, rate, 1000.0 + 1500.0 * unit(rng), 600.0 + 600.0 * unit(rng));
    Normalise(&body, 1.0);
    Normalise(&clap, 0.6);
    for (size_t i = 0; i < clap.size(); ++i)
        clap[i] += body[i];
    Normalise(&clap, 1.0);
    return clap;
}

const Signal& RecordedClap(int32_t rate) {
    static std::map<int32_t, Signal> s_claps;
    auto found = s_claps.find(rate);
    if (found != s_claps.end())
        return found->second;
    if (access(HAND_CLAP, R_OK) != 0)
        throw std::runtime_error(std::string("the recorded hand clap ") + HAND_CLAP +
                                 " is missing: install Debian's package hydrogen-data (scripts/deps.sh)");
    Signal clap =
        ReadPipe(std::string("sox ") + HAND_CLAP + SoxRaw(rate) + " remix 1 trim 0 0.3", "hand clap");
    Normalise(&clap, 1.0);
    return s_claps.emplace(rate, std::move(clap)).first->second;
}

Signal NoiseBurst(int32_t rate, double seconds) {
    const std::string length = std::to_string(seconds);
    Signal burst = ReadPipe("sox -n" + SoxRaw(rate) + " synth " + length + " whitenoise fade q 0 " + length +
                                " " + std::to_string(0.8 * seconds),
                            "noise burst");
    Normalise(&burst, 1.0);
    return burst;
}

Signal Speech(int32_t rate, const std::string& voice, int32_t wpm) {
    // The name goes unquoted into a shell command, so just letters, digits and + pass. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char c : voice)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+'))
            throw std::runtime_error("speech: bad voice name " + voice);
    Signal speech = ReadPipe("espeak-ng -v " + voice + " -s " + std::to_string(wpm) + " --stdout -f " +
                                 CLAP_SPEECH_SCRIPT + " | sox -t wav -" + SoxRaw(rate),
                             "speech");
    Normalise(&speech, 1.0);
    return speech;
}

const Signal& CachedSpeech(int32_t rate, const std::string& voice, int32_t wpm) {
    static std::map<std::string, Signal> s_speech;
    const std::string key = voice + "/" + std::to_string(wpm) + "/" + std::to_string(rate);
    auto found = s_speech.find(key);
    if (found == s_speech.end())
        found = s_speech.emplace(key, Speech(rate, voice, wpm)).first;
    return found->second;
}

Signal RoomResponse(int32_t rate, double rt60, double distance, std::mt19937& rng) {
    std::normal_distribution<double> gauss(0.0, 1.0);
    const size_t length = static_cast<size_t>(rt60 * rate);
    // Diffuse tail: energy relative to the direct sound grows with the square of the distance
    // (about equal at 1 m), decaying by 60 dB over rt60; it starts after the first reflections.
    // Walls and furniture take the highs out of what they reflect; the direct sound keeps them.
    const double decay = 6.9078 / rt60;
    // The decay above uses ln 1000 = 6.9078, so the amplitude falls to 1/1000, which is 60 dB, at
    // rt60. At 16 kHz and an rt60 of 0.4 s the tail runs from sample 64 to 6400.
    const size_t first = static_cast<size_t>(0.004 * rate);
    Signal tail(length + 1, 0.0);
    for (size_t i = first; i <= length; ++i)
        tail[i] = std::exp(-decay * static_cast<double>(i) / rate) * gauss(rng);
    Resonate(&tail, rate, 1500.0, 4000.0);
    // Energy is measured after the filter, which changes it. The scale sets the tail's energy to
    // (0.7 * distance) squared: 1.96 at 2.0 m, against 1 for the direct sound in h[0].
    double energy = 0;
    for (double v : tail)
        energy += v * v;
    const double scale = distance * 0.7 / std::sqrt(energy);
    Signal h(length + 1, 0.0);
    h[0] = 1.0;
    for (size_t i = first; i <= length; ++i)
        h[i] = scale * tail[i];
    return h;
}

// Direct convolution, whose cost is the product of the lengths: 4800 samples of clap and 6401 of
// room take about 31 million steps and give 11200 samples.
Signal Convolve(const Signal& a, const Signal& b) {
    Signal out(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}

Signal CleaningNoise(int32_t rate, double seconds, std::mt19937& rng) {
    if (rate <= 0 || ROOMAUDIO_RATE % rate != 0)
        throw std::invalid_argument("cleaning noise at " + std::to_string(rate) + " Hz: not a divisor of " +
                                    std::to_string(ROOMAUDIO_RATE));
    // The microphones' rate, then every n-th sample, as the listening job takes its rate.
    const size_t step = static_cast<size_t>(ROOMAUDIO_RATE / rate);
    const size_t n = static_cast<size_t>(seconds * rate);
    // One draw from rng seeds the noise whatever its length, so the caller's later draws do not
    // depend on seconds. At 8000 Hz step is 2, and twice n samples are made.
    const std::vector<double> at16k = ROBOTNOISE_Cleaning(rng(), n * step);
    Signal noise(n);
    for (size_t i = 0; i < n; ++i)
        noise[i] = at16k[i * step];
    NormaliseRms(&noise);
    return noise;
}

// The event needs a nonzero peak, and the time must not be negative. Samples that would fall past
// the end of the mix are dropped, so the mix keeps its length.
void AddAt(Signal* mix, const Signal& event, double at, double peak, int32_t rate) {
    const double p = Peak(event);
    const size_t start = static_cast<size_t>(at * rate);
    for (size_t i = 0; i < event.size() && start + i < mix->size(); ++i)
        (*mix)[start + i] += event[i] * peak / p;
}

std::vector<int16_t> ToPcm(const Signal& s) {
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s[i], -32768.0, 32767.0)));
    return pcm;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate, int32_t channels) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2 * channels);
    std::fputs("RIFF", f);
    // The RIFF size leaves out its own first 8 bytes, so it is 36 of the 44 header bytes plus the
    // data: 48000 mono samples give 96036.
    PutLe(f, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", f);
    PutLe(f, 16, 4);
    PutLe(f, 1, 2);
    PutLe(f, static_cast<uint32_t>(channels), 2);
    PutLe(f, static_cast<uint32_t>(rate), 4);
    PutLe(f, static_cast<uint32_t>(rate * 2 * channels), 4);
    PutLe(f, static_cast<uint32_t>(2 * channels), 2);
    PutLe(f, 16, 2);
    std::fputs("data", f);
    PutLe(f, dataBytes, 4);
    // Channel 0 carries the samples, the others their negatives. For -32768 the negative, 32768,
    // wraps to the same 16-bit pattern.
    for (int16_t v : samples)
        for (int32_t c = 0; c < channels; ++c)
            PutLe(f, static_cast<uint16_t>(c == 0 ? v : -v), 2);
    return std::fclose(f) == 0;
}

Signal Scene(const SScene& scene) {
    constexpr int32_t RATE = 16000;
    constexpr double CLAP_PEAK = 24000.0;
    // The draws go to the noise seed, the room and then the speech offset. As the room is drawn
    // even without claps, adding claps or speech to a scene leaves its noise and room unchanged
    // for the same seed.
    std::mt19937 rng(scene.seed);
    Signal mix = CleaningNoise(RATE, scene.seconds, rng);
    const double noiseRms = CLAP_PEAK / std::pow(10.0, scene.levelDb / 20.0);
    for (double& v : mix)
        v *= noiseRms;
    const Signal room = RoomResponse(RATE, scene.rt60, scene.distance, rng);
    if (!scene.claps.empty()) {
        // AddAt sets the peak of the clap after the room's echo is in it. The speech below is
        // mixed in without the room.
        const Signal clap = Convolve(RecordedClap(RATE), room);
        for (double at : scene.claps)
            AddAt(&mix, clap, at, CLAP_PEAK, RATE);
    }
    if (scene.speech) {
        static const char* const voices[] = {"ko",    "ko+m1", "ko+m2", "ko+m3",
                                             "ko+m4", "ko+f1", "ko+f2", "ko+f3"};
        // Seed 10, for example, gives voices[2] (ko+m2) and 130 + 10 * 1 = 140 words a minute; the
        // pairs repeat after 32 seeds.
        const Signal& speech = CachedSpeech(RATE, voices[scene.seed % 8], 130 + 10 * (scene.seed / 8 % 4));
        const size_t length = std::min(mix.size(), speech.size());
        // The largest offset is speech.size() - length, so from + i stays inside the speech.
        // Speech shorter than the scene starts at 0 and leaves noise alone at the end.
        const size_t from = std::uniform_int_distribution<size_t>(0, speech.size() - length)(rng);
        for (size_t i = 0; i < length; ++i)
            mix[i] += CLAP_PEAK * speech[from + i];
    }
    return mix;
}

std::vector<int16_t> Decimate(const std::vector<int16_t>& pcm16k) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < pcm16k.size(); i += 2)
        out.push_back(pcm16k[i]);
    return out;
}

}  // namespace ClapAudio
