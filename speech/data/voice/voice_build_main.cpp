// Builds the voice's unit database from the recorded script: places the phones in each
// recording, cuts every diphone unit (middle of one phone to the middle of the next, with one
// lead-in frame), encodes each unit on its own, and writes the data set with the effects.
//   voice_build --dict DICTDIR SCRIPT.txt RECDIR PHONEMES.txt EFFECTS.raw OUTDIR [SCRIPT.txt RECDIR]...
// Each line's phone string is the one the engine's own language processing makes of it (with
// the dictionary of DICTDIR), so that the units carry exactly the letters the engine asks for.
// Further scripts and recording folders are takes at other pitches and rates: their units join
// the same data set, so that selection finds each diphone at several pitches.
// OUTDIR also receives "script_phones.txt": per line of the first RECDIR its recording, phone
// string and the start sample of every phone, for comparing synthesis with the recording.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "amr_encoder_core.h"
#include "front_end_phones.h"
#include "frontend/wav_file.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"
#include "voice_align.h"
#include "voice_analysis.h"
#include "voice_dataset_writer.h"
#include "voice_pitch_scale.h"

namespace {

constexpr int kCodes = 128;
constexpr int kPauseHalf = 800;  // a pause gives at most 50 ms to a unit
constexpr int kMaxUnit = 7680;

struct Line {
    std::string name;
    bool indexed;  // from the first recording folder: listed in "script_phones.txt"
    PhoneString phones;
    Samples audio;
    std::vector<long> start;
    std::vector<long> middle;
    // Per letter: a pause of a phrase break inside the line that the recording does not make
    // (it takes no time); no unit is cut across it.
    std::vector<bool> unspokenBreak;
};

std::vector<bool> UnspokenBreaks(const std::string& letters, const std::vector<long>& start) {
    const size_t n = letters.size();
    std::vector<bool> unspoken(n, false);
    for (size_t a = 1; a < n; ++a) {
        if (letters[a] != '#' || letters[a - 1] == '#')
            continue;
        size_t b = a;
        while (b < n && letters[b] == '#')
            ++b;
        if (b < n && start[b] == start[a])
            std::fill(unspoken.begin() + static_cast<long>(a), unspoken.begin() + static_cast<long>(b), true);
    }
    return unspoken;
}

// The engine doubles unit samples and its limiter doubles again: units are stored at a quarter
// of the recorded level so that the spoken output comes out near it.
constexpr int kStoredLevelDivisor = 4;

Samples ReadRaw(const std::string& path, int divisor = 1) {
    std::vector<int16_t> read;
    FE_ReadRaw16(path.c_str(), &read);
    Samples x;
    x.reserve(read.size());
    for (int16_t s : read)
        x.push_back(static_cast<short>(s / divisor));
    return x;
}

// The engine's vowel letters, for the aligner.
std::string VowelLetters() {
    std::string vowels;
    for (int c = 1; c < 128; ++c)
        if (IsPhone(static_cast<uint8_t>(c)) && PhoneDigit(qv_CH, static_cast<uint8_t>(c), 3) == 1)
            vowels += static_cast<char>(c);
    return vowels;
}

// Encodes `frames` frames from sample `from` with a fresh encoder state.
std::vector<uint8_t> Encode(CAmrEncoder& encoder, const Samples& x, long from, int frames) {
    encoder.Reset();
    std::vector<uint8_t> out(17 * frames);
    int16_t pcm[320], prm[17];
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 320; ++i) {
            const long k = from + 320L * f + i;
            pcm[i] = (k >= 0 && k < static_cast<long>(x.size())) ? x[k] : 0;
        }
        encoder.EncodeFrame(pcm, prm);
        AmrPackFrame(prm, &out[17 * f]);
    }
    return out;
}

struct EncodeJob {
    const Samples* audio;
    long from;
    int frames;
    std::vector<uint8_t>* out;
};

// Every unit starts from a reset encoder, so the units are encoded side by side, each worker
// with an encoder of its own; the bytes are the same as one after the other.
void EncodeAll(const std::vector<EncodeJob>& jobs) {
    constexpr unsigned kMaxWorkers = 2;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned workers = cores == 0 ? 1 : std::min(cores, kMaxWorkers);
    std::atomic<size_t> next{0};
    auto work = [&] {
        CAmrEncoder encoder;
        for (size_t k; (k = next++) < jobs.size();)
            *jobs[k].out = Encode(encoder, *jobs[k].audio, jobs[k].from, jobs[k].frames);
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
}

// Triangular table of 7-bit values: entry (M - 1) M / 2 + m for M > m.
std::vector<uint8_t> Triangle(const std::function<int(int, int)>& distance) {
    std::vector<uint8_t> table(TTS_TRI_TABLE_BYTES);
    for (int big = 1; big < 128; ++big)
        for (int small = 0; small < big; ++small) {
            const int d = distance(big, small);
            table[(big - 1) * big / 2 + small] = static_cast<uint8_t>(d < 0 ? 0 : (d > 255 ? 255 : d));
        }
    return table;
}

bool ReadLines(const std::string& script, const std::string& recordings, bool indexed,
               const PhonemeLetters& table, std::vector<Line>* lines, AlignTally* tally) {
    std::ifstream in(script);
    const std::string vowels = VowelLetters();
    std::string text, error;
    for (int index = 0; std::getline(in, text);) {
        if (text.empty())
            continue;
        Line line;
        char name[16];
        std::snprintf(name, sizeof name, "%03d", index++);
        line.name = name;
        line.indexed = indexed;
        if (!FrontEndLinePhones(text, &line.phones, &error)) {
            std::fprintf(stderr, "voice_build: line %s: %s\n", name, error.c_str());
            return false;
        }
        line.audio = ReadRaw(recordings + "/" + name + ".raw", kStoredLevelDivisor);
        const std::vector<SpokenPhoneme> spoken = ReadSpokenPhonemes(recordings + "/" + name + ".phn");
        if (line.audio.empty() || spoken.empty()) {
            std::fprintf(stderr, "voice_build: no recording for line %s in %s\n", name, recordings.c_str());
            return false;
        }
        const long samples = static_cast<long>(line.audio.size());
        line.start = AlignLetters(line.phones.letters, spoken, table, samples, vowels, tally);
        line.unspokenBreak = UnspokenBreaks(line.phones.letters, line.start);
        const int n = static_cast<int>(line.start.size());
        for (int i = 0; i < n; ++i) {
            const long end = i + 1 < n ? line.start[i + 1] : samples;
            long mid = (line.start[i] + end) / 2;
            if (line.phones.letters[i] == '#') {
                // A pause lends a unit at most its edge next to speech.
                const bool before = i + 1 < n && line.phones.letters[i + 1] != '#';
                const bool after = i > 0 && line.phones.letters[i - 1] != '#';
                if (before)
                    mid = std::max(mid, end - kPauseHalf);
                if (after)
                    mid = std::min(mid, line.start[i] + kPauseHalf);
            }
            line.middle.push_back(mid);
        }
        lines->push_back(std::move(line));
    }
    return !lines->empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8 || argc % 2 != 0 || std::string(argv[1]) != "--dict") {
        std::fprintf(stderr,
                     "usage: voice_build --dict DICTDIR SCRIPT.txt RECDIR PHONEMES.txt EFFECTS.raw OUTDIR "
                     "[SCRIPT.txt RECDIR]...\n");
        return 2;
    }
    std::snprintf(ttspath, sizeof ttspath, "%s/", argv[2]);
    if (loadTTS() != 1) {
        std::fprintf(stderr, "voice_build: cannot load the dictionary of %s\n", argv[2]);
        return 1;
    }
    argv += 2;
    argc -= 2;
    std::string error, out = argv[5];
    if (out.back() != '/')
        out += '/';
    PhonemeLetters table;
    std::vector<Line> lines;
    AlignTally tally;
    if (!ReadPhonemeLetters(argv[3], &table, &error)) {
        std::fprintf(stderr, "voice_build: %s\n", error.c_str());
        return 1;
    }
    for (int take = 1; take + 1 < argc; take = take == 1 ? 6 : take + 2)
        if (!ReadLines(argv[take], argv[take + 1], take == 1, table, &lines, &tally))
            return 1;
    CloseDict();

    // Spectral codes of every phone middle, the edges of the units.
    std::vector<Feature> edges;
    for (const Line& line : lines)
        for (long mid : line.middle)
            edges.push_back(EdgeSpectrum(line.audio, mid));
    const std::vector<Feature> codes = KMeans(edges, kCodes, 12);

    VoiceDataSet set;
    std::ofstream index(out + "script_phones.txt");
    std::vector<EncodeJob> jobs;  // one a unit, in the order of set.units
    Mul_Cand targets[TTS_MAX_TARGETS];
    int leftPhone[TTS_MAX_TARGETS];
    size_t edge = 0;
    for (const Line& line : lines) {
        const int n = static_cast<int>(line.phones.letters.size());
        std::vector<uint8_t> pitch(n), code(n), zero(n, 0);
        for (int i = 0; i < n; ++i) {
            pitch[i] = StoredPitch(HalfPeriod(line.audio, line.middle[i]));
            code[i] = static_cast<uint8_t>(Nearest(codes, edges[edge++]));
        }
        if (line.indexed) {
            index << line.name << ' ' << line.phones.letters;
            for (long s : line.start)
                index << ' ' << s;
            index << '\n';
        }
        const auto* letters = reinterpret_cast<const unsigned char*>(line.phones.letters.data());
        const int count =
            BuildUnitTargets(n, letters, line.phones.boundaries.data(), pitch.data(), zero.data(),
                             zero.data(), zero.data(), zero.data(), zero.data(), targets, leftPhone);
        for (int k = 0; k < count; ++k) {
            const Mul_Cand& t = targets[k];
            const int i = leftPhone[k];
            if (t.cph[0] == '#' && t.cph[1] == '#')
                continue;
            const long from = line.middle[i], join = line.start[i + 1], to = line.middle[i + 1];
            if (to - from > kMaxUnit || to <= from)
                continue;
            if (line.unspokenBreak[i] || line.unspokenBreak[i + 1])
                continue;
            VoiceUnit unit;
            unit.diphone = ptbl[t.cph[0]] * TTS_NUM_PHONES + ptbl[t.cph[1]];
            Unit_Data& u = unit.data;
            u.cdur[0] = static_cast<int16_t>(join - from);
            u.cdur[1] = static_cast<int16_t>(to - join);
            u.cpit[0] = t.cuv[0] ? StoredPitch(HalfPeriod(line.audio, (from + join) / 2)) : 0;
            u.cpit[1] = t.cuv[1] ? StoredPitch(HalfPeriod(line.audio, (join + to) / 2)) : 0;
            for (int c = 0; c < 4; ++c)
                u.cpit2[c] = t.tpit2[c];
            for (int c = 0; c < 3; ++c)
                u.lcrbnd[c] = t.lcrbnd[c] > 4 ? 4 : t.lcrbnd[c];
            u.lrph[0] = t.lrph[0];
            u.lrph[1] = t.lrph[1];
            u.lrph2[0] = t.lrph2[0];
            u.lrph2[1] = t.lrph2[1];
            u.ccep[0] = code[i];
            u.ccep[1] = code[i + 1];
            u.stype = 1;
            set.units.push_back(std::move(unit));
            jobs.push_back(
                EncodeJob{&line.audio, from - 320, static_cast<int>((to - from) / 320 + 2), nullptr});
        }
    }

    for (size_t k = 0; k < jobs.size(); ++k)
        jobs[k].out = &set.units[k].frames;
    EncodeAll(jobs);

    set.cep = Triangle(
        [&](int a, int b) { return static_cast<int>(std::lround(20 * Distance(codes[a], codes[b]))); });
    // Pitch distance, 24 a step of the half period in samples (saturating at 255, about 11
    // steps): at 2 a step a 121 Hz target instead of a 200 Hz one lowered sentences by 5 %, at 4
    // the spoken pitch followed the targets less (median correlation 0.58 on pool sentences the
    // script does not hold, 0.68 at 24). The back end reads this table for the duration distance
    // too, so durations weigh as much more against the contexts and the spectral joins.
    set.pit = Triangle([](int a, int b) { return 24 * (a - b); });

    // Effects: stretches of the synthesised sound, each encoded on its own at its fixed place.
    const Samples effects = ReadRaw(argv[4]);
    const RealEmo& last = real_emo[TTS_EFFECT_COUNT - 1];
    set.emos.assign(last.real_emo_pos + last.real_emo_size, 0);
    for (int k = 0; k < TTS_EFFECT_COUNT && !effects.empty(); ++k) {
        const int frames = real_emo[k].real_emo_size / 17;
        const long room = static_cast<long>(effects.size()) - 320L * frames;
        const long from = room > 0 ? (7919L * k) % room : 0;
        CAmrEncoder encoder;
        const std::vector<uint8_t> bytes = Encode(encoder, effects, from, frames);
        std::copy(bytes.begin(), bytes.end(), set.emos.begin() + real_emo[k].real_emo_pos);
    }

    if (!WriteVoiceDataSet(out, set, &error)) {
        std::fprintf(stderr, "voice_build: %s\n", error.c_str());
        return 1;
    }
    int diphones = 0;
    std::vector<int> seen(TTS_NUM_DIPHONES, 0);
    for (const VoiceUnit& u : set.units)
        diphones += seen[u.diphone]++ == 0;
    std::printf("voice_build: %zu lines, %zu units, %d diphones\n", lines.size(), set.units.size(), diphones);
    long breaks = 0;
    for (const Line& line : lines)
        for (size_t i = 1; i < line.unspokenBreak.size(); ++i)
            breaks += line.unspokenBreak[i] && !line.unspokenBreak[i - 1];
    std::printf("voice_build: %ld phrase breaks the recordings do not make\n", breaks);
    std::printf(
        "voice_build: letters placed by their own phoneme %ld, by another phoneme %ld, by none %ld; "
        "phonemes without a letter %ld\n",
        tally.exact, tally.substituted, tally.unplaced, tally.extraPhonemes);
    return 0;
}
