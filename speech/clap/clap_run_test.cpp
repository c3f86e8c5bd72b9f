// clap_run as a process: its output for listening scenes of recorded claps, noise bursts and
// espeak-ng speech over the cleaning noise, and its refusal of bad files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clap/clap_listener.h"
#include "clap/clap_test_audio.h"
#include "testing/temp_folder.h"

namespace {

// Result of one clap_run process. status keeps -1 unless the command ended by a normal exit; out
// and err hold the whole text of the two streams.
struct SRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test its own temporary folder. Run overwrites out.txt and err.txt, so it copies their
// text into the SRun before the next run.
class ClapRun : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_oFolder.Path().empty()); }
    std::string File(const std::string& name) const { return m_oFolder.File(name); }
    std::string Wav(const std::string& name, const ClapAudio::Signal& s, int32_t rate = 16000,
                    int32_t channels = 1) {
        const std::string path = File(name);
        EXPECT_TRUE(ClapAudio::WriteWav(path, ClapAudio::ToPcm(s), rate, channels));
        return path;
    }
    SRun Run(const std::string& wav) {
        const std::string out = File("out.txt");
        const std::string err = File("err.txt");
        // The shell splits this line, so the WAV and output paths stand in single quotes; a path
        // that itself holds a single quote would break the command.
        const std::string cmd = std::string(CLAP_RUN_PATH) + " '" + wav + "' >'" + out + "' 2>'" + err + "'";
        SRun r;
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code, so it has to be unpacked before an
        // exit with 1 compares equal to 1.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    test_support::CTempFolder m_oFolder{"clap_run_test"};
};

TEST_F(ClapRun, BadFilesExitOneWithAMessageAndNoOutput) {
    // One second of a constant level. The sound itself does not matter, since the header alone
    // must get these files refused.
    const ClapAudio::Signal tone(16000, 100.0);
    std::vector<std::string> files;
    files.push_back(Wav("rate8k.wav", tone, 8000));
    files.push_back(Wav("rate44k.wav", tone, 44100));
    files.push_back(Wav("three.wav", tone, 16000, 3));
    const std::string text = File("text.wav");
    std::ofstream(text) << "not a wave file\n";
    files.push_back(text);
    // An 8-bit file: the same header with 8 bits per sample.
    const std::string eight = Wav("eight.wav", tone);
    {
        // Opening for both reading and writing keeps the existing bytes. Offset 34 is the 12-byte
        // RIFF header, the 8-byte chunk header and 14 bytes of format fields: the low byte of the
        // bits per sample, whose high byte is already 0.
        std::fstream f(eight, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(34);
        f.put(8);
    }
    files.push_back(eight);
    const std::string truncated = File("short.wav");
    std::ofstream(truncated) << "RIFF\x10\0\0\0WAVEfmt ";
    files.push_back(truncated);
    files.push_back(File("missing.wav"));
    for (const std::string& f : files) {
        const SRun r = Run(f);
        EXPECT_EQ(r.status, 1) << f;
        EXPECT_EQ(r.out, "") << f;
        EXPECT_NE(r.err.find("clap_run: "), std::string::npos) << f << ": " << r.err;
    }
}

TEST_F(ClapRun, ADoubleClapPrintsMarginAndTime) {
    ClapAudio::SScene scene;
    scene.claps = {1.0, 1.4};
    scene.distance = 2.2;
    scene.seed = 104;
    const ClapAudio::Signal mix = ClapAudio::Scene(scene);
    // WriteWav negates the second channel, so the stereo run would hear silence if clap_run
    // averaged the channels; both runs must find the claps in the first one.
    for (int32_t channels : {1, 2}) {
        const SRun r = Run(Wav("double" + std::to_string(channels) + ".wav", mix, 16000, channels));
        ASSERT_EQ(r.status, 0) << r.err;
        int margin = 0;
        double seconds = 0;
        char rest = 0;
        // A return of exactly 2 proves there is one line of output: the newline skips white space,
        // and any further character would be taken by %c and make it 3.
        ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %lf\n%c", &margin, &seconds, &rest), 2) << r.out;
        EXPECT_GT(margin, 12);
        // The time is that of a block's end, in steps of 256 / 8000 = 0.032 s. It cannot precede
        // the second clap at 1.4 s, and the detector gets 0.3 s to accept it.
        EXPECT_GE(seconds, 1.4);
        EXPECT_LE(seconds, 1.7);
    }
}

TEST_F(ClapRun, SoundsThatAreNoDoubleClap) {
    struct Case {
        const char* name;
        std::vector<double> claps;
        bool speech;
        double seconds;
    };
    const Case cases[] = {
        {"single clap", {1.0}, false, 3.0},
        {"nothing but cleaning", {}, false, 3.0},
        {"espeak-ng speech over the cleaning", {}, true, 10.0},
    };
    for (const Case& c : cases) {
        // The seed changes the noise, the room and the voice: Scene picks voices[seed % 8], so
        // seeds 1 to 4 speak as ko+m1 to ko+m4, at 130 words a minute.
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            ClapAudio::SScene scene;
            scene.claps = c.claps;
            scene.speech = c.speech;
            scene.seconds = c.seconds;
            scene.seed = seed;
            const SRun r = Run(Wav("scene.wav", ClapAudio::Scene(scene)));
            EXPECT_EQ(r.status, 0) << c.name;
            EXPECT_EQ(r.out, "") << c.name << " seed " << seed;
        }
    }
    // A lone click over the noise: one loud sample, and a 5 ms burst of noise as loud as a clap.
    std::mt19937 rng(9);
    ClapAudio::Signal noise = ClapAudio::CleaningNoise(16000, 3.0, rng);
    for (double& v : noise)
        v *= 2000.0;
    ClapAudio::Signal click = noise;
    click[16000] += 30000.0;
    EXPECT_EQ(Run(Wav("click.wav", click)).out, "");
    ClapAudio::Signal burst = noise;
    ClapAudio::AddAt(&burst, ClapAudio::NoiseBurst(16000, 0.005), 1.0, 24000.0, 16000);
    EXPECT_EQ(Run(Wav("burst.wav", burst)).out, "");
}

// An hour of cleaning noise, minute after minute, through the listening loop.
TEST(ClapListening, AnHourOfCleaningNoiseGivesAtMostOneDoubleClap) {
    CClapListener listener;
    ASSERT_TRUE(listener.Open());
    std::vector<SClapReport> reports;
    // The listener stays open for the whole hour, so detector state carries over from minute to
    // minute. A minute is 480000 samples, exactly 1875 blocks, so no samples are lost at the
    // joins.
    for (uint32_t minute = 0; minute < 60; ++minute) {
        std::mt19937 rng(1000 + minute);
        ClapAudio::Signal noise = ClapAudio::CleaningNoise(8000, 60.0, rng);
        for (double& v : noise)
            v *= 24000.0 / std::pow(10.0, 20.0 / 20.0);
        const std::vector<int16_t> pcm = ClapAudio::ToPcm(noise);
        for (size_t i = 0; i + CClapListener::BLOCK_SAMPLES <= pcm.size(); i += CClapListener::BLOCK_SAMPLES)
            ASSERT_TRUE(listener.Listen(&pcm[i], &reports));
    }
    listener.Close();
    EXPECT_LE(reports.size(), 1u);
}

// Two voices of espeak-ng reading the voice script (about eight minutes) over the cleaning noise,
// as loud as the claps: no double clap.
TEST(ClapListening, SpokenSentencesGiveNoDoubleClap) {
    CClapListener listener;
    ASSERT_TRUE(listener.Open());
    std::vector<SClapReport> reports;
    for (const char* voice : {"ko+m2", "ko+f2"}) {
        const ClapAudio::Signal& speech = ClapAudio::CachedSpeech(16000, voice, 140);
        std::mt19937 rng(77);
        const ClapAudio::Signal noise = ClapAudio::CleaningNoise(16000, speech.size() / 16000.0, rng);
        // The noise length is seconds multiplied back by the rate and may round down by a sample,
        // so the shorter length bounds the loop.
        ClapAudio::Signal mix(std::min(speech.size(), noise.size()));
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = 2400.0 * noise[i] + 24000.0 * speech[i];
        const std::vector<int16_t> pcm = ClapAudio::Decimate(ClapAudio::ToPcm(mix));
        for (size_t i = 0; i + CClapListener::BLOCK_SAMPLES <= pcm.size(); i += CClapListener::BLOCK_SAMPLES)
            ASSERT_TRUE(listener.Listen(&pcm[i], &reports));
    }
    listener.Close();
    EXPECT_EQ(reports.size(), 0u) << "first at " << (reports.empty() ? 0.0 : reports[0].seconds) << " s";
}

}  // namespace
