// kws_run as a process: its lines for a model whose keyword ends after a fixed number of frames
// whatever is heard, and its refusal of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keyword/kws_test_models.h"

namespace {

// The status stays -1 when the process did not exit by itself, for example when a signal ended it.
struct SRun {
    int status = -1;
    std::string out;
    std::string err;
};

void Put(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>(value >> (8 * i)));
}

// A WAV file of `frames` frames, each `channels` samples of `bits` bits.
std::string Wav(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t frames) {
    std::string data;
    // Every channel carries the same sine with a peak of 3000, so one and two channels must give
    // the same keywords.
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            Put(&data, static_cast<uint32_t>(static_cast<int32_t>(3000 * std::sin(0.05 * i))), bits / 8);
    std::string wav = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's head make 36, plus the samples.
    Put(&wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    Put(&wav, 16, 4);
    Put(&wav, 1, 2);
    Put(&wav, channels, 2);
    Put(&wav, rate, 4);
    Put(&wav, rate * channels * bits / 8, 4);
    Put(&wav, channels * bits / 8, 2);
    Put(&wav, bits, 2);
    wav += "data";
    Put(&wav, static_cast<uint32_t>(data.size()), 4);
    return wav + data;
}

// Each test has its own temporary directory, which holds the model, the input files and the
// captured output. Run overwrites out.txt and err.txt on each call, so it returns their contents
// as strings.
class KwsRun : public testing::Test {
protected:
    void SetUp() override { KWS_WriteConstantModel(m_dir, "kw", 20, "kw_7"); }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    SRun Run(const std::string& args) {
        const std::string out = m_dir.File("out.txt");
        const std::string err = m_dir.File("err.txt");
        // The two streams go to separate files, so a test can demand an empty standard output
        // while it looks for a message on standard error.
        const std::string cmd = std::string(KWS_RUN_PATH) + " " + args + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(cmd.c_str());
        SRun r;
        // std::system returns a wait status, not the exit code, which has to be taken out of it.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
    std::string Args(const std::string& wav, const std::string& setup = "kw/kws_setup.txt") {
        return "--root '" + m_dir.Path() + "' --setup " + setup + " '" + wav + "'";
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        // An empty file sets the stream's fail bit here, but str() still returns an empty string,
        // which is what the refusal test compares with.
        s << in.rdbuf();
        return s.str();
    }
    CKwsTempDir m_dir;
};

TEST_F(KwsRun, EveryKeywordIsOneLineAndTheSpotterStartsAgain) {
    // 2 s give 154 frames; the keyword ends in every 20th frame after each start.
    for (uint32_t channels : {1u, 2u}) {
        const SRun r = Run(Args(File("in.wav", Wav(16000, channels, 16, 32000))));
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(r.out);
        std::string line;
        int32_t n = 0;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            int32_t index = -1;
            std::string name;
            double end = 0;
            uint32_t length = 0;
            double reported = 0;
            ASSERT_TRUE(fields >> index >> name >> end >> length >> reported) << line;
            EXPECT_EQ(index, 0);
            EXPECT_EQ(name, "kw7");
            EXPECT_EQ(length, 25u);  // frames 5 to 24 of a spotter numbering from 5
            // The first keyword ends in frame 19, counted from 0: 19 x 0.0125 + 0.025 = 0.2625 s.
            // The tolerance covers the three printed decimals.
            EXPECT_NEAR(end, (20.0 * (n + 1) - 1) * 0.0125 + 0.025, 1e-3) << line;
            EXPECT_GE(reported, end) << line;
            EXPECT_LE(reported, end + 0.3) << line;
            ++n;
        }
        // 154 frames hold seven runs of 20, and the 14 left over do not complete an eighth.
        EXPECT_EQ(n, 7) << channels;
    }
}

TEST_F(KwsRun, BadInputIsRefusedWithAMessageAndNothingOnStandardOutput) {
    struct Case {
        const char* name;
        std::string args;
        const char* message;
        int status;
    };
    // The input files are written while this array is built, before the first run. Two cases share
    // in.wav, which works because both write the same bytes. Status 1 is a refusal by kws_run, 2
    // its usage message.
    const Case cases[] = {
        {"text file", Args(File("text.wav", "not a wave file\n")), "not a RIFF/WAVE file", 1},
        {"8-bit file", Args(File("eight.wav", Wav(16000, 1, 8, 1600))), "not 16-bit PCM", 1},
        {"8 kHz file", Args(File("rate.wav", Wav(8000, 1, 16, 1600))), "sample rate 8000", 1},
        {"empty file", Args(File("empty.wav", "")), "empty file", 1},
        {"missing file", Args(m_dir.File("none.wav")), "none.wav", 1},
        {"missing set-up", Args(File("in.wav", Wav(16000, 1, 16, 1600)), "kw/none.txt"), "no set-up file", 1},
        {"set-up without its tree", Args(File("in.wav", Wav(16000, 1, 16, 1600)), "kw/broken.txt"),
         "does not start", 1},
        {"no input", "--root x --setup y", "usage", 2},
        {"unknown noise reduction", "--nr 5 " + Args("x.wav"), "usage", 2},
    };
    // The set-up file itself exists, so kws_run gets past its own check and the refusal has to
    // come from creating the spotter. The temporary stream closes at the end of the statement,
    // before the runs read the file.
    std::ofstream(m_dir.File("kw/broken.txt")) << "AM: kw/am.bin\nTREE: kw/gone.bin\n";
    for (const Case& c : cases) {
        const SRun r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
}

}  // namespace
