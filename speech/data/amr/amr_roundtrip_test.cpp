// The codec on the generated voice: one continuous stream of Korean sentences spoken by
// espeak-ng at build time, encoded by the project's encoder and decoded by the robot's decoder,
// also through the two command-line tools.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "amr_encoder.h"
#include "amr_quality.h"
#include "hsyn_amr.h"
#include "hsyn_amr_state.h"
#include "testing/temp_folder.h"

namespace {

// A file that cannot be opened gives an empty vector, so callers notice it by the size.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Joins byte pairs low byte first, whatever the host's order: 0x34, 0x12 becomes 0x1234. An odd
// last byte is dropped.
std::vector<int16_t> ReadSpeech() {
    const std::vector<uint8_t> bytes = ReadFile(AMR_TEST_SPEECH);
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); i++) {
        pcm[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return pcm;
}

// Resets the encoder first, as its state outlives the call, and leaves out a last partial frame:
// 800 samples give two frames of 320, 34 bytes in all.
std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm) {
    AmrEncoderReset();
    std::vector<uint8_t> out;
    uint8_t frame[kAmrFrameBytes];
    for (size_t s = 0; s + kAmrFrameSamples <= pcm.size(); s += kAmrFrameSamples) {
        AmrEncodeFrame(&pcm[s], frame);
        out.insert(out.end(), frame, frame + kAmrFrameBytes);
    }
    return out;
}

// Works on the global decoder state, so two streams cannot be decoded in turns. The past
// excitation is cleared by hand besides the init call, to make each run start alike.
std::vector<int16_t> Decode(const std::vector<uint8_t>& stream) {
    for (int16_t& e : AW_dst.old_exc)
        e = 0;  // nothing decoded before this stream
    mTenAW_Init_decoder();
    std::vector<int16_t> out;
    int16_t prm[kAmrPrmCount];
    int16_t pcm[kAmrFrameSamples];
    for (size_t f = 0; f + kAmrFrameBytes <= stream.size(); f += kAmrFrameBytes) {
        mTenAW_Bits2prm(&stream[f], prm);
        mTenAW_decoder(prm, pcm);
        out.insert(out.end(), pcm, pcm + kAmrFrameSamples);
    }
    return out;
}

// Encodes and decodes the speech once for the whole suite, each step feeding the next. The tests
// share the results and must leave them unchanged.
class AmrRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_speech = ReadSpeech();
        s_stream = Encode(s_speech);
        s_decoded = Decode(s_stream);
    }
    static std::vector<int16_t> s_speech;
    static std::vector<uint8_t> s_stream;
    static std::vector<int16_t> s_decoded;
};
std::vector<int16_t> AmrRoundTrip::s_speech;
std::vector<uint8_t> AmrRoundTrip::s_stream;
std::vector<int16_t> AmrRoundTrip::s_decoded;

TEST_F(AmrRoundTrip, DecodedSpeechMatchesTheInputBelow5600Hz) {
    // Stops here if the speech file is missing or short, since the figures below would mean
    // little.
    ASSERT_GE(s_speech.size(), 20u * 16000u) << "the test speech is shorter than 20 s";
    const AmrQuality q = AmrCompare(s_speech, s_decoded);
    std::printf(
        "round trip: %.1f s, delay %d samples, segmental SNR %.2f dB, median LP log-spectral "
        "distance %.2f dB over %d speech frames, 6.4-7 kHz share %.1f dB\n",
        s_speech.size() / 16000.0, q.delay, q.segmentalSnrDb, q.medianLsdDb, q.speechFrames,
        q.highBandShareDb);
    // The delay search goes up to 96, so a result over 40 can really show up and fail here.
    EXPECT_LE(q.delay, 40);
    // 500 steps of 20 ms are 10 s of speech. This also catches a run with no speech frames, whose
    // distance of 0 would pass the limit below.
    EXPECT_GE(q.speechFrames, 500);
    EXPECT_GE(q.segmentalSnrDb, 6.0);
    EXPECT_LE(q.medianLsdDb, 2.5);
    // -40 dB is one ten-thousandth of the decoded energy.
    EXPECT_LE(q.highBandShareDb, -40.0);
}

// The fixture has already run both ends to the stream's finish, so state that survives a reset
// would show up as a difference here.
TEST_F(AmrRoundTrip, EncodingAndDecodingAreDeterministic) {
    EXPECT_EQ(Encode(s_speech), s_stream);
    EXPECT_EQ(Decode(s_stream), s_decoded);
}

TEST_F(AmrRoundTrip, CommandLineToolsGiveTheSameFramesAndSamples) {
    const test_support::CTempFolder folder("amr_roundtrip");
    ASSERT_FALSE(folder.Path().empty());
    const std::string am = folder.File("roundtrip.am"), raw = folder.File("roundtrip.raw");
    const std::string enc = std::string(AMR_TOOL_ENC) + " " + AMR_TEST_SPEECH + " " + am + " 2>/dev/null";
    const std::string dec = std::string(AMR_TOOL_DEC) + " " + am + " " + raw + " 2>/dev/null";
    // Each tool runs as its own process, with none of the state this test has built up; decoding
    // needs the file the encoder has just written.
    ASSERT_EQ(std::system(enc.c_str()), 0);
    ASSERT_EQ(std::system(dec.c_str()), 0);
    std::vector<uint8_t> am_bytes = ReadFile(am);
    // The tool completes a last partial frame with silence; the library run above drops it.
    ASSERT_GE(am_bytes.size(), s_stream.size());
    am_bytes.resize(s_stream.size());
    EXPECT_EQ(am_bytes, s_stream);
    // The decoder tool may have one more frame from that completed tail, so only the common start
    // is compared, at two bytes a sample.
    const std::vector<uint8_t> raw_bytes = ReadFile(raw);
    ASSERT_GE(raw_bytes.size(), 2 * s_decoded.size());
    EXPECT_EQ(0, std::memcmp(raw_bytes.data(), s_decoded.data(), 2 * s_decoded.size()));
}

// Checks the exact exit status: 2 for missing arguments, 1 for an input that cannot be read. A
// tool the shell cannot find would give 127 and fail too.
TEST(AmrTools, RefuseWrongUse) {
    const std::string dir = ::testing::TempDir();
    struct Case {
        std::string command;
        int status;
    };
    const Case cases[] = {
        {std::string(AMR_TOOL_DEC), 2},
        {std::string(AMR_TOOL_DEC) + " " + dir + "/missing.am " + dir + "/x.raw", 1},
        {std::string(AMR_TOOL_ENC) + " " + dir + "/missing.raw " + dir + "/x.am", 1},
    };
    for (const Case& c : cases) {
        // system returns a wait status, not the exit code, so it must be known to be a normal exit
        // before the code is taken out.
        const int rc = std::system((c.command + " 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(rc)) << c.command;
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.command;
    }
    // A file that ends inside a frame is reported, not passed over.
    const std::string partial = dir + "/partial.am";
    {
        // One whole frame and 5 bytes more. The inner block closes the stream, so the data is on
        // file before the tool reads it.
        std::ofstream out(partial, std::ios::binary);
        out << std::string(kAmrFrameBytes + 5, '\0');
    }
    const int rc =
        std::system((std::string(AMR_TOOL_DEC) + " " + partial + " " + dir + "/p.raw 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    // The whole frame before the break must still be written: 320 samples, 640 bytes.
    EXPECT_EQ(ReadFile(dir + "/p.raw").size(), 2u * kAmrFrameSamples);
    // Some of these files may never have been made; remove then just fails, and its result is not
    // looked at.
    std::remove(partial.c_str());
    std::remove((dir + "/p.raw").c_str());
    std::remove((dir + "/x.raw").c_str());
    std::remove((dir + "/x.am").c_str());
}

}  // namespace
