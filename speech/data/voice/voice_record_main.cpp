// Records the voice's script with espeak-ng at build time: for every line of the script, 16 kHz
// mono samples ("NNN.raw", s16le) and the phonemes espeak-ng spoke with their start samples
// ("NNN.phn"). A data tool only: the robot's programs never link or run espeak-ng.
//   voice_record SCRIPT.txt OUTDIR
#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Voice settings: the Korean voice with its pitch raised so that it lies near 150 to 250 Hz.
constexpr int kPitch = 99;
constexpr int kRate = 150;
constexpr int kOutRate = 16000;

struct Phoneme {
    long sample;
    std::string name;
};

std::vector<short> g_samples;
std::vector<Phoneme> g_phonemes;

int Collect(short* wav, int count, espeak_EVENT* events) {
    if (wav != nullptr && count > 0)
        g_samples.insert(g_samples.end(), wav, wav + count);
    for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e)
        if (e->type == espeakEVENT_PHONEME)
            g_phonemes.push_back(Phoneme{e->sample, std::string(e->id.string)});
    return 0;
}

// Windowed-sinc resampling from `rate` to 16 kHz, cut off below the lower Nyquist frequency.
std::vector<short> Resample(const std::vector<short>& in, int rate) {
    const double step = static_cast<double>(rate) / kOutRate;
    const double cutoff = 0.92 * kOutRate / rate;
    const int half = 24;
    const size_t count = static_cast<size_t>(in.size() / step);
    std::vector<short> out(count);
    for (size_t n = 0; n < count; ++n) {
        const double t = n * step;
        const long centre = static_cast<long>(t);
        double sum = 0;
        for (long k = centre - half + 1; k <= centre + half; ++k) {
            if (k < 0 || k >= static_cast<long>(in.size()))
                continue;
            const double x = t - k;
            const double window = 0.5 + 0.5 * std::cos(M_PI * x / half);
            const double sinc = x == 0 ? 1 : std::sin(M_PI * cutoff * x) / (M_PI * cutoff * x);
            sum += in[k] * cutoff * sinc * window;
        }
        out[n] = static_cast<short>(std::lround(std::fmax(-32768, std::fmin(32767, sum))));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: voice_record SCRIPT.txt OUTDIR\n");
        return 2;
    }
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0 || espeak_SetVoiceByName("ko") != EE_OK) {
        std::fprintf(stderr, "voice_record: espeak-ng or its Korean voice is not available\n");
        return 1;
    }
    espeak_SetSynthCallback(Collect);
    espeak_SetParameter(espeakPITCH, kPitch, 0);
    espeak_SetParameter(espeakRATE, kRate, 0);
    std::ifstream script(argv[1]);
    if (!script) {
        std::fprintf(stderr, "voice_record: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    int index = 0;
    while (std::getline(script, line)) {
        if (line.empty())
            continue;
        g_samples.clear();
        g_phonemes.clear();
        espeak_Synth(line.c_str(), line.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        espeak_Synchronize();
        const std::vector<short> audio = Resample(g_samples, rate);
        char name[32];
        std::snprintf(name, sizeof name, "/%03d", index++);
        const std::string base = std::string(argv[2]) + name;
        std::ofstream raw(base + ".raw", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(audio.data()),
                  static_cast<std::streamsize>(audio.size() * 2));
        std::ofstream phn(base + ".phn");
        for (const Phoneme& p : g_phonemes)
            phn << p.sample * kOutRate / rate << ' ' << p.name << '\n';
        if (!raw || !phn) {
            std::fprintf(stderr, "voice_record: cannot write %s\n", base.c_str());
            return 1;
        }
    }
    espeak_Terminate();
    std::printf("voice_record: %d lines\n", index);
    return 0;
}
