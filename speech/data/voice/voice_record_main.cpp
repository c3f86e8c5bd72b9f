// Records the voice's script with espeak-ng at build time: for every line of the script, 16 kHz
// mono samples ("NNN.raw", s16le) and the phonemes espeak-ng spoke with their start samples
// ("NNN.phn"). A data tool only: the robot's programs never link or run espeak-ng.
//   voice_record [--voice NAME] [--pitch P] [--rate R] [--range N] SCRIPT.txt OUTDIR
// The defaults (ko, 99, 150, range 50) record the text-to-speech voice; the recogniser's data set
// records its speakers with the others. A narrow range (0-99) keeps a take near its pitch.
#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Default voice settings: the Korean voice with its pitch raised so that it lies near 150 to
// 250 Hz, at 150 words a minute.
constexpr char kVoice[] = "ko";
constexpr int kPitch = 99;
constexpr int kRate = 150;
constexpr int kRange = 50;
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

// A decimal number from 0 to 1000, or -1.
int Setting(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end == text || *end != '\0' || value < 0 || value > 1000 ? -1 : static_cast<int>(value);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: voice_record [--voice NAME] [--pitch P] [--rate R] [--range N] SCRIPT.txt OUTDIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string voice = kVoice;
    int pitch = kPitch;
    int wordsPerMinute = kRate;
    int range = kRange;
    int first = 1;
    for (; first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0; first += 2) {
        const std::string option = argv[first];
        if (option == "--voice" && argv[first + 1][0] != '\0')
            voice = argv[first + 1];
        else if (option == "--pitch" && (pitch = Setting(argv[first + 1])) >= 0 && pitch <= 99)
            continue;
        else if (option == "--rate" && (wordsPerMinute = Setting(argv[first + 1])) >= 80)
            continue;
        else if (option == "--range" && (range = Setting(argv[first + 1])) >= 0 && range <= 99)
            continue;
        else
            return Usage();
    }
    if (argc - first != 2)
        return Usage();
    const char* scriptPath = argv[first];
    const char* outDir = argv[first + 1];
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0 || espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
        std::fprintf(stderr, "voice_record: espeak-ng or its voice %s is not available\n", voice.c_str());
        return 1;
    }
    espeak_SetSynthCallback(Collect);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_SetParameter(espeakRANGE, range, 0);
    std::ifstream script(scriptPath);
    if (!script) {
        std::fprintf(stderr, "voice_record: cannot read %s\n", scriptPath);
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
        const std::string base = std::string(outDir) + name;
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
