// The generated voice through the engine's back end: the data set loads, tts_phones2wav writes a
// valid WAV file, script phone strings come out close to their recordings, the selection takes
// the recorded units in order and follows a pitch target, and a missing diphone is 0.2 s of
// silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/wav_file.h"

#include "hsyn_pitch_testdata.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_phones.h"
#include "hsyn_synthesis_select.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"

namespace {

const std::string kDb = VOICE_DB_DIR "/";
const std::string kRecordings = VOICE_RECORDINGS_DIR "/";

struct ScriptLine {
    std::string name, phones;
    std::vector<long> start;
};

std::vector<ScriptLine> ReadScript() {
    std::ifstream in(kDb + "script_phones.txt");
    std::vector<ScriptLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        ScriptLine line;
        fields >> line.name >> line.phones;
        long s;
        while (fields >> s)
            line.start.push_back(s);
        lines.push_back(line);
    }
    return lines;
}

std::vector<short> ReadRaw(const std::string& path) {
    std::vector<int16_t> x;
    FE_ReadRaw16(path.c_str(), &x);
    return x;
}

struct Wav {
    bool valid = false;
    std::vector<short> samples;
};

// Runs the tool and reads its WAV, checking the header against the file's length.
Wav Speak(const std::string& phones, const std::string& options = "") {
    // A file of its own for each call: sandboxed tests share process numbers across checkouts.
    std::string out =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/voice_test_XXXXXX.wav";
    const int fd = mkstemps(&out[0], 4);
    if (fd < 0)
        return Wav();
    close(fd);
    const std::string command = std::string(TTS_PHONES2WAV) + " --db " + kDb + " --phones '" + phones + "' " +
                                options + " " + out + " >/dev/null";
    Wav wav;
    const int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    if (status != 0)
        return wav;
    if (bytes.size() < 44)
        return wav;
    auto u32 = [&](int at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    auto u16 = [&](int at) { return bytes[at] | bytes[at + 1] << 8; };
    const uint32_t data = u32(40);
    wav.valid =
        std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) == 0 &&
        std::memcmp(bytes.data() + 36, "data", 4) == 0 && u32(4) == data + 36 && u16(20) == 1 &&
        u16(22) == 1 && u32(24) == 16000 && u16(34) == 16 && data == bytes.size() - 44 && data % 2 == 0;
    wav.samples.resize(data / 2);
    std::memcpy(wav.samples.data(), bytes.data() + 44, data);
    return wav;
}

// Energy of 20 ms frames in dB, from the first frame above -40 dB of the loudest to the last.
std::vector<double> Envelope(const std::vector<short>& x) {
    std::vector<double> e;
    for (size_t s = 0; s + 320 <= x.size(); s += 320) {
        double sum = 0;
        for (int i = 0; i < 320; ++i)
            sum += double(x[s + i]) * x[s + i];
        e.push_back(10 * std::log10(sum / 320 + 1));
    }
    const double top = e.empty() ? 0 : *std::max_element(e.begin(), e.end());
    size_t a = 0, b = e.size();
    while (a < b && e[a] < top - 40)
        ++a;
    while (b > a && e[b - 1] < top - 40)
        --b;
    return std::vector<double>(e.begin() + a, e.begin() + b);
}

double MedianPitch(const std::vector<short>& x) {
    const double period = MedianPeriod(x, 300);
    return period > 0 ? 16000.0 / period : 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    // Compare the two envelopes at the same relative time.
    std::vector<double> x(n), y(n);
    for (size_t k = 0; k < n; ++k) {
        x[k] = a[k * a.size() / n];
        y[k] = b[k * b.size() / n];
    }
    return PearsonCorrelation(x, y);
}

}  // namespace

TEST(GeneratedVoice, LoadsAndCoversTheScript) {
    ASSERT_EQ(TtsOpenDataSet(kDb.c_str()), 0) << TtsDataSetError();
    EXPECT_GT(TOT_DIP_NUM, 1000);
    EXPECT_EQ(penalised_count, 0);
    int covered = 0;
    for (int d = 0; d < TTS_NUM_DIPHONES; ++d)
        covered += cls_tbl[d] != -1;
    std::printf("voice: %d units, %d diphones\n", TOT_DIP_NUM, covered);
    TtsCloseDataSet();
}

// Whole script lines through the tool against their own recordings.
TEST(GeneratedVoice, ScriptLinesComeOutCloseToTheirRecordings) {
    const std::vector<ScriptLine> lines = ReadScript();
    ASSERT_GE(lines.size(), 20u);
    std::vector<double> durations, correlations, pitches;
    for (size_t k = 0; k < lines.size(); k += 4) {
        const Wav wav = Speak(lines[k].phones);
        ASSERT_TRUE(wav.valid) << lines[k].phones;
        const std::vector<short> recording = ReadRaw(kRecordings + lines[k].name + ".raw");
        const std::vector<double> synth = Envelope(wav.samples), spoken = Envelope(recording);
        durations.push_back(double(synth.size()) / spoken.size());
        correlations.push_back(Correlation(synth, spoken));
        const double p = MedianPitch(wav.samples), q = MedianPitch(recording);
        if (p > 0 && q > 0)
            pitches.push_back(p / q);
        if (k == 0)
            std::printf("voice: recording pitch %.0f Hz, synthesised %.0f Hz\n", q, p);
    }
    std::printf(
        "voice: %zu lines: duration ratio %.2f, envelope correlation %.2f, pitch ratio %.2f (medians)\n",
        durations.size(), Median(durations), Median(correlations), Median(pitches));
    EXPECT_NEAR(Median(durations), 1.0, 0.25);
    EXPECT_GT(Median(correlations), 0.4);
    EXPECT_NEAR(Median(pitches), 1.0, 0.15);
}

// The voice holds its diphones at several pitches: a low pitch target (121 Hz) takes lower units
// than a high one (200 Hz), so that the spoken pitch follows the targets.
TEST(GeneratedVoice, LowerPitchTargetsTakeLowerUnits) {
    const std::vector<ScriptLine> lines = ReadScript();
    std::vector<double> ratios;
    for (size_t k = 1; k < lines.size(); k += 7) {
        if (lines[k].phones.size() < 30)
            continue;  // sentences, not the single words of the pronunciation cases
        const Wav high = Speak(lines[k].phones, "--pitch 40"), low = Speak(lines[k].phones, "--pitch 66");
        ASSERT_TRUE(high.valid && low.valid) << lines[k].phones;
        const double h = MedianPitch(high.samples), l = MedianPitch(low.samples);
        if (h > 0 && l > 0)
            ratios.push_back(h / l);
    }
    ASSERT_GE(ratios.size(), 20u);
    std::printf("voice: %zu lines: pitch at a 200 Hz target over pitch at a 121 Hz target %.2f (median)\n",
                ratios.size(), Median(ratios));
    EXPECT_GT(Median(ratios), 1.08);
}

TEST(GeneratedVoice, SelectionTakesTheRecordedUnitsInOrder) {
    ASSERT_EQ(TtsOpenDataSet(kDb.c_str()), 0) << TtsDataSetError();
    int pairs = 0, consecutive = 0, matching = 0;
    for (const ScriptLine& line : ReadScript()) {
        if (line.phones.size() > 198)
            continue;
        g_INIT_MODE = 6;
        TtsSelectPhones(line.phones.c_str(), 40, 28);
        for (int k = 1; k < Synthesis_TargetCount(); ++k) {
            const int up = MC[k - 1].pnUnit[q_seq[k - 1]], uc = MC[k].pnUnit[q_seq[k]];
            if (up >= TOT_DIP_NUM || uc >= TOT_DIP_NUM)
                continue;
            ++pairs;
            consecutive += uc == up + 1;
            matching += uc == up + 1 || pUData[up].ccep[1] == pUData[uc].ccep[0];
        }
    }
    std::printf("voice: %d of %d joins between consecutive recorded units, %d of them or at matching edges\n",
                consecutive, pairs, matching);
    // The voice holds each line's diphones several times (other lines, other takes): where the
    // recorded successor is not taken, a unit with the same edge sound is.
    EXPECT_GT(consecutive, pairs / 3);
    EXPECT_GT(matching, pairs * 9 / 10);
    TtsCloseDataSet();
}

// Speaks a script line in-process at a unit gain and returns the samples written.
std::vector<short> SpeakAtGain(const std::string& line, int gain) {
    g_INIT_MODE = 6;
    TTS_VOL_LEVEL_AMR = gain;
    TtsSpeakPhones(line.c_str(), 40, 28);
    TTS_VOL_LEVEL_AMR = 40;
    return std::vector<short>(tts_play_buffer + 22, tts_play_buffer + TOTAL_PLAY_LEN);
}

// A gain far too high clips the units' samples; none wraps round to the other sign.
TEST(GeneratedVoice, LoudUnitsClipInsteadOfWrapping) {
    ASSERT_EQ(TtsOpenDataSet(kDb.c_str()), 0) << TtsDataSetError();
    const std::string line = ReadScript()[1].phones;
    // The decoder carries its past excitation from one call to the next: both runs start after
    // the same line.
    SpeakAtGain(line, 40);
    const std::vector<short> normal = SpeakAtGain(line, 40), loud = SpeakAtGain(line, 4000);
    ASSERT_EQ(normal.size(), loud.size());
    int clipped = 0;
    for (size_t k = 0; k < normal.size(); ++k) {
        if (normal[k] > 0) {
            EXPECT_GT(loud[k], 0) << k;
        } else if (normal[k] < 0) {
            EXPECT_LT(loud[k], 0) << k;
        }
        clipped += loud[k] == 32767 || loud[k] == -32768;
    }
    EXPECT_GT(clipped, 100);
    TtsCloseDataSet();
}

TEST(GeneratedVoice, MissingDiphoneIsSilenceAndTempoShortens) {
    ASSERT_EQ(TtsOpenDataSet(kDb.c_str()), 0) << TtsDataSetError();
    const bool missing = cls_tbl[ptbl['a'] * TTS_NUM_PHONES + ptbl['P']] == -1 ||
                         cls_tbl[ptbl['P'] * TTS_NUM_PHONES + ptbl['T']] == -1;
    TtsCloseDataSet();
    ASSERT_TRUE(missing);
    const Wav plain = Speak(ReadScript()[1].phones);
    const Wav gap = Speak("##saraPTida##");
    ASSERT_TRUE(plain.valid && gap.valid);
    // The longest run of exact zeros inside the speech is the missing unit's 3200 samples or more.
    auto longestInnerSilence = [](const std::vector<short>& x) {
        size_t first = 0, last = x.size();
        while (first < last && x[first] == 0)
            ++first;
        while (last > first && x[last - 1] == 0)
            --last;
        size_t best = 0, run = 0;
        for (size_t k = first; k < last; ++k) {
            run = x[k] == 0 ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    EXPECT_GE(longestInnerSilence(gap.samples), 3200u);
    EXPECT_LT(longestInnerSilence(plain.samples), 3200u);

    const Wav fast = Speak(ReadScript()[1].phones, "--speed -3");
    const Wav normal = Speak(ReadScript()[1].phones);
    ASSERT_TRUE(fast.valid && normal.valid);
    EXPECT_LT(fast.samples.size(), normal.samples.size() * 0.85);
}
