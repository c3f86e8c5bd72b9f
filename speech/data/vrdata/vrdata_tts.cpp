#include "vrdata_tts.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "vrdata_noise.h"
#include "vrdata_plan.h"
#include "vrdata_random.h"
#include "vrdata_recorder.h"

namespace OSAC {

namespace {

// The engine writes a 44-byte WAV header before its samples.
constexpr size_t kWavHeader = 44;
// The sentences draw from a stream of their own, so that the corpus of a seed stays as it was.
constexpr uint64_t kSentenceStream = 0x7454535345544C31ull;
// The noisy copies' cleaning noise draws from a stream of its own as well.
constexpr uint64_t kNoiseStream = 0x7454534E4F495331ull;
// Silence before and after the engine's speech, 250 ms, as the other folders have 150 to 350 ms.
constexpr size_t kPad = 4000;
// The commands are also heard in the robot's cleaning noise at this SNR, as the held-out speakers are.
constexpr int kNoisySnr = 10;

// The samples after the header with the pause on either side; false when the engine gave no WAV
// of whole samples.
bool ReadWav(const std::string& path, std::vector<int16_t>* samples) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= kWavHeader || bytes.compare(0, 4, "RIFF") != 0 ||
        (bytes.size() - kWavHeader) % 2 != 0)
        return false;
    samples->assign(kPad, 0);
    for (size_t i = kWavHeader; i < bytes.size(); i += 2)
        samples->push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    samples->insert(samples->end(), kPad, 0);
    return true;
}

// The peak in dBFS, as list.txt gives the other folders' level.
double PeakLevel(const std::vector<int16_t>& samples) {
    return 20.0 * std::log10(std::max(PeakOf(samples), 1) / 32767.0);
}

// The last line the engine wrote on its error output.
std::string LastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

// The recording with cleaning noise `snrDb` below its speech, at the recording's own peak.
std::vector<int16_t> InCleaningNoise(const std::vector<int16_t>& samples, int snrDb, CRandom* random) {
    const std::vector<double> speech(samples.begin(), samples.end());
    return SamplesAtPeak(MixAtSnr(speech, MakeNoise(NoiseKind::Cleaning, speech.size(), random), snrDb),
                         PeakOf(samples));
}

struct TtsWork {
    std::string folder, text, wav, errors;
};

bool Speak(const CorpusSources& sources, const TtsWork& work, const std::string& text, int speed,
           std::vector<int16_t>* samples, std::string* error) {
    if (!WriteFile(work.text, text, error))
        return false;
    const bool spoken = RunQuietly(
        {sources.speaker, "--db", sources.voice, "--speed", std::to_string(speed), "--utf8", work.wav},
        work.text, work.errors);
    const bool read = spoken && ReadWav(work.wav, samples);
    if (!read)
        *error = "tts_say gave no speech for \"" + text + "\" at speed " + std::to_string(speed) + ": " +
                 LastLine(work.errors);
    std::remove(work.wav.c_str());
    return read;
}

struct TtsRecording {
    std::string text, transcript;
    int speed;
    std::vector<int16_t> samples;
};

bool WriteRecording(const std::string& folder, const TtsRecording& r, const char* noise,
                    const std::string& snr, int* count, std::string* list, std::string* error) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", (*count)++);
    if (!WriteFile(folder + "/" + name + ".raw", SampleBytes(r.samples), error) ||
        !WriteFile(folder + "/" + name + ".txt", r.transcript, error))
        return false;
    char level[16];
    std::snprintf(level, sizeof level, "%.1f", PeakLevel(r.samples));
    *list += std::string(name) + "\ttts\t-\t" + std::to_string(r.speed) + "\t" + level + "\t" + noise + "\t" +
             snr + "\t" + r.text + "\n";
    return true;
}

// Every text at every speed, clean; then the commands' recordings again in cleaning noise.
bool WriteTexts(const std::string& folder, const std::vector<std::vector<std::string>>& texts, uint64_t seed,
                const CorpusSources& sources, const TtsWork& work, std::string* error) {
    std::string list;
    int count = 0;
    const size_t commands = CommandPhrases().size();
    std::vector<TtsRecording> spokenCommands;
    for (size_t t = 0; t < texts.size(); ++t) {
        const std::vector<std::string>& words = texts[t];
        const std::string spoken = Joined(words, " ");
        std::string transcript;
        if (!ToEucKr(spoken + "\n", &transcript, error))
            return false;
        for (int speed = 0; speed < kTtsSpeeds; ++speed) {
            TtsRecording r{spoken, transcript, speed, {}};
            if (!Speak(sources, work, spoken, speed, &r.samples, error) ||
                !WriteRecording(folder, r, "none", "-", &count, &list, error))
                return false;
            if (t < commands)
                spokenCommands.push_back(std::move(r));
        }
    }
    for (size_t n = 0; n < spokenCommands.size(); ++n) {
        CRandom random(seed ^ kNoiseStream ^ n);
        TtsRecording& r = spokenCommands[n];
        r.samples = InCleaningNoise(r.samples, kNoisySnr, &random);
        if (!WriteRecording(folder, r, "cleaning", std::to_string(kNoisySnr), &count, &list, error))
            return false;
    }
    if (!WriteFile(folder + "/list.txt", list, error))
        return false;
    std::printf("vrdata: %d utterances of the text-to-speech engine in %s\n", count, folder.c_str());
    return true;
}

}  // namespace

std::vector<std::vector<std::string>> TtsTexts(const CVocabulary& vocabulary, uint64_t seed) {
    std::vector<std::vector<std::string>> texts = CommandPhrases();
    std::vector<std::string> words;
    for (const VocabularyWord& entry : vocabulary.words())
        if (entry.word != kKeyword)
            words.push_back(entry.word);
    if (words.empty())
        return texts;
    CRandom random(seed ^ kSentenceStream);
    for (int i = 0; i < kTtsSentences; ++i) {
        std::vector<std::string> sentence;
        for (int w = random.uniform(3, 6); w > 0; --w)
            sentence.push_back(random.pick(words));
        texts.push_back(sentence);
    }
    return texts;
}

bool WriteTtsSet(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error) {
    if (sources.speaker.empty()) {
        std::printf("vrdata: no text-to-speech engine in this build, so no audio/tts\n");
        return true;
    }
    CVocabulary vocabulary;
    const std::string folder = out + "/audio/tts";
    if (!vocabulary.read(sources.data + "/vocabulary.txt", error) || !MakeFolder(folder, error))
        return false;
    TtsWork work;
    work.folder = out + "/tts-XXXXXX";
    if (mkdtemp(&work.folder[0]) == nullptr) {
        *error = "cannot make a folder under " + out;
        return false;
    }
    work.text = work.folder + "/text.txt";
    work.wav = work.folder + "/speech.wav";
    work.errors = work.folder + "/errors.txt";
    const bool written = WriteTexts(folder, TtsTexts(vocabulary, seed), seed, sources, work, error);
    for (const std::string& file : {work.text, work.wav, work.errors})
        std::remove(file.c_str());
    rmdir(work.folder.c_str());
    return written;
}

}  // namespace OSAC
