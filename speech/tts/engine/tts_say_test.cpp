// The tts_say tool as outside checks and the build's prompt rendering run it: a real process fed
// a text on standard input, speaking into a WAV file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tts_tool_testdata.h"

namespace {

const std::string kDataSet = TTS_DATA_SET_DIR;
// "청소를 시작합니다. 먼지통을 비워 주세요." in CP949.
const std::string kSentences =
    "\xc3\xbb\xbc\xd2\xb8\xa6 \xbd\xc3\xc0\xdb\xc7\xd5\xb4\xcf\xb4\xd9. "
    "\xb8\xd5\xc1\xf6\xc5\xeb\xc0\xbb \xba\xf1\xbf\xf6 \xc1\xd6\xbc\xbc\xbf\xe4.";
const std::string kSentencesUtf8 = "청소를 시작합니다. 먼지통을 비워 주세요.";

// A process ended by a signal gives -1, which matches no status expected here, so a crash cannot
// pass for the tool's own exit 1 or 2.
int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Wav {
    std::string header;
    std::vector<int16_t> samples;
};

// Splits the file after its first 44 bytes. A missing or shorter file gives a header under 44
// bytes and no samples, which is why the first test asserts the header's size before it reads
// fields. An odd last byte is dropped by the division, and the samples are copied as they lie, so
// the host must be little-endian like the file.
Wav ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    w.header = bytes.substr(0, 44);
    if (bytes.size() > 44) {
        w.samples.resize((bytes.size() - 44) / 2);
        std::memcpy(w.samples.data(), bytes.data() + 44, 2 * w.samples.size());
    }
    return w;
}

// Puts a little-endian number together, byte k shifted by 8k bits: 80 3e 00 00 gives 0x3e80, that
// is 16000. The cast to uint8_t comes first because a char of 0x80 or more could otherwise extend
// its sign over the higher bytes. The header must hold at + width bytes.
uint32_t Field(const std::string& header, size_t at, size_t width) {
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(header[at + k])) << (8 * k);
    return v;
}

// The "piece N: B bytes, S samples" lines: the bytes and the samples summed.
void Pieces(const std::string& errors, int* bytes, int* samples, int* pieces) {
    *bytes = *samples = *pieces = 0;
    std::istringstream in(errors);
    for (std::string line; std::getline(in, line);) {
        int n = 0, b = 0, s = 0;
        // Lines that do not yield all three numbers, such as an error message, are passed over.
        // The piece count is the number on the last matching line, not a tally, so it relies on
        // the tool numbering from 1 without gaps.
        if (std::sscanf(line.c_str(), "piece %d: %d bytes, %d samples", &n, &b, &s) == 3) {
            *bytes += b;
            *samples += s;
            *pieces = n;
        }
    }
}

}  // namespace

// Checks the header against the samples really in the file, then the tool's own piece lines
// against both the text and the file. The two later runs are compared with the samples of the
// first, so w has to stay as it was read.
TEST(TtsSay, SpeaksATextPieceByPieceIntoOneWav) {
    const test_support::CTempFolder folder("tts_say_test");
    const std::string cp949 = folder.File("cp949.wav"), utf8 = folder.File("utf8.wav");
    const ToolOutcome run = RunTool(TTS_SAY, kSentences, cp949, kDataSet);
    ASSERT_EQ(ExitCode(run.status), 0) << run.errors;
    const Wav w = ReadWav(cp949);
    ASSERT_EQ(w.header.size(), 44u);
    EXPECT_EQ(w.header.substr(0, 4), "RIFF");
    EXPECT_EQ(w.header.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(w.header.substr(36, 4), "data");
    // The RIFF size leaves out the 8 bytes of its own tag and size field, so 44 header bytes count
    // as 36, plus two bytes for each sample.
    EXPECT_EQ(Field(w.header, 4, 4), 36 + 2 * w.samples.size());
    EXPECT_EQ(Field(w.header, 20, 2), 1u);  // PCM
    EXPECT_EQ(Field(w.header, 22, 2), 1u);  // mono
    EXPECT_EQ(Field(w.header, 24, 4), 16000u);
    EXPECT_EQ(Field(w.header, 34, 2), 16u);
    EXPECT_EQ(Field(w.header, 40, 4), 2 * w.samples.size());
    int bytes = 0, samples = 0, pieces = 0;
    Pieces(run.errors, &bytes, &samples, &pieces);
    EXPECT_EQ(pieces, 2) << run.errors;
    // The pieces together take the whole text, the blank between the sentences included: a skipped
    // or repeated byte would change the sum.
    EXPECT_EQ(bytes, static_cast<int>(kSentences.size()));
    EXPECT_EQ(samples, static_cast<int>(w.samples.size()));
    // More than 16000 samples means over one second of sound, so a nearly empty result fails.
    EXPECT_GT(w.samples.size(), 16000u);

    const ToolOutcome fromUtf8 = RunTool(TTS_SAY, kSentencesUtf8, "--utf8 " + utf8, kDataSet);
    ASSERT_EQ(ExitCode(fromUtf8.status), 0) << fromUtf8.errors;
    // Equality sample by sample needs both a conversion to the same CP949 bytes and a synthesis
    // that repeats itself from one process to the next.
    EXPECT_EQ(ReadWav(utf8).samples, w.samples);

    // This run overwrites the UTF-8 run's file, which has already been compared above.
    const ToolOutcome faster = RunTool(TTS_SAY, kSentences, "--speed 3 " + utf8, kDataSet);
    ASSERT_EQ(ExitCode(faster.status), 0) << faster.errors;
    EXPECT_LT(ReadWav(utf8).samples.size(), w.samples.size() * 3 / 4);
}

// Several cases share an exit status, so each one also names a fragment of the message. Without
// it, a case could pass by failing for another reason.
TEST(TtsSay, UsageErrorsAndFailuresAreNamed) {
    const test_support::CTempFolder folder("tts_say_test");
    const std::string out = folder.File("out.wav");
    // 261 characters, before the tool adds its closing separator. The message expected for it
    // names the limit, 250.
    const std::string longPath = "/" + std::string(260, 'd');
    const struct {
        const char* what;
        std::string db, options, input;
        int status;
        const char* message;
    } cases[] = {
        {"no data set", "", out, kSentences, 2, "usage"},
        {"no output", kDataSet, "", kSentences, 2, "usage"},
        {"a speed of 4", kDataSet, "--speed 4 " + out, kSentences, 2, "speed"},
        {"a speed that is no number", kDataSet, "--speed x " + out, kSentences, 2, "speed"},
        {"an unknown option", kDataSet, "--loud " + out, kSentences, 2, "--loud"},
        {"two outputs", kDataSet, out + " " + out, kSentences, 2, "usage"},
        {"a folder without the data set", folder.Path(), out, kSentences, 1, "cep.tbl"},
        {"a folder path too long", longPath, out, kSentences, 1, "250"},
        {"a text that is not CP949", kDataSet, out, "\xff\xfe\xff", 1, "not CP949"},
        {"a text that is not UTF-8", kDataSet, "--utf8 " + out, kSentences, 1, "not UTF-8"},
        {"a text with a NUL", kDataSet, out, std::string("ab\0cd", 5), 1, "NUL"},
        {"an output that cannot be written", kDataSet, folder.File("none/out.wav"), kSentences, 1,
         "cannot write"},
    };
    for (const auto& c : cases) {
        const ToolOutcome run = RunTool(TTS_SAY, c.input, c.options, c.db);
        EXPECT_EQ(ExitCode(run.status), c.status) << c.what << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
    }
}

// With nothing to speak, the tool's loop ends at its first call, but the file is still written: a
// header followed by no samples, and exit status 0.
TEST(TtsSay, AnEmptyTextGivesAnEmptyWav) {
    const test_support::CTempFolder folder("tts_say_test");
    const std::string out = folder.File("out.wav");
    const ToolOutcome run = RunTool(TTS_SAY, "", out, kDataSet);
    ASSERT_EQ(ExitCode(run.status), 0) << run.errors;
    const Wav w = ReadWav(out);
    EXPECT_EQ(w.header.substr(0, 4), "RIFF");
    EXPECT_TRUE(w.samples.empty());
}
