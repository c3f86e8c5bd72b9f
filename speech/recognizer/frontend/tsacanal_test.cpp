// The acoustic analysis from the outside: frame counts, the held-back frame, chunking that never
// changes a bit, ready-made frames, configurations refused at init, and a new utterance that
// owes nothing to an abandoned one.
#include "frontend/tsacanal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/nerror_test_util.h"
#include "frontend/frontend_test_util.h"

namespace {

// Gives each test a new analysis at 16 kHz and the same recording, so the expected frame counts
// depend only on how many samples a test feeds.
class AcousticAnalysis : public testing::Test {
protected:
    void SetUp() override {
        m_speech = Recording(0);
        // The tests slice up to 16000 samples off the front without checking again; a failed
        // assertion here keeps the test body from running.
        ASSERT_GT(m_speech.size(), 16000u) << "no recording in " << SPEECH_RECORDINGS;
        m_analysis.init(WriteConfig("fe.cfg", kSpeechConfig()).c_str(), 16000, "S16_LE", false);
    }

    std::vector<short> m_speech;
    TSAcAnal m_analysis;
};

// Compares the bytes of the floats, which is stricter than ==: 0.0 and -0.0 count as different,
// and a NaN matches only the same bit pattern.
bool SameBits(std::vector<NFrame> const& a, std::vector<NFrame> const& b) {
    if (a.size() != b.size())
        return false;
    for (size_t f = 0; f < a.size(); ++f) {
        if (a[f].size() != b[f].size())
            return false;
        for (unsigned int i = 0; i < a[f].size(); ++i)
            if (std::memcmp(&a[f][i], &b[f][i], sizeof(float)) != 0)
                return false;
    }
    return true;
}

TEST_F(AcousticAnalysis, FrameCountsOfShortUtterances) {
    EXPECT_EQ(m_analysis.frameSize(), 39u);
    // In HTK's parameter codes 0x2306 is MFCC (6) with _D (0x0100), _A (0x0200) and _0 (0x2000),
    // which fits 39 values as three times 13.
    EXPECT_EQ(m_analysis.parmCode(), 0x2306);
    EXPECT_FLOAT_EQ(m_analysis.get_framerate(), 100.0f);
    const struct {
        size_t samples, frames;
    } cases[] = {{400, 0}, {401, 0}, {561, 0}, {1040, 0}, {1041, 5}, {1201, 6}, {16000, 98}};
    for (auto const& c : cases) {
        const std::vector<short> part(m_speech.begin(), m_speech.begin() + static_cast<long>(c.samples));
        const std::vector<NFrame> frames = Frames(m_analysis, part, part.size());
        EXPECT_EQ(frames.size(), c.frames) << c.samples << " samples";
        EXPECT_TRUE(m_analysis.eos());
    }
}

TEST_F(AcousticAnalysis, ChunkingChangesNoBit) {
    const std::vector<short> part(m_speech.begin(), m_speech.begin() + 16000);
    const std::vector<NFrame> whole = Frames(m_analysis, part, part.size());
    ASSERT_EQ(whole.size(), 98u);
    // One sample at a time, a size that does not divide the 160-sample shift, exactly one shift,
    // and everything at once. Samples left over from one call must carry into the next for the
    // bits to agree.
    for (size_t chunk : {1u, 7u, 160u, 16000u})
        EXPECT_TRUE(SameBits(Frames(m_analysis, part, chunk), whole)) << "chunks of " << chunk;
}

TEST_F(AcousticAnalysis, NewestFrameHeldBackUntilEndfeed) {
    m_analysis.reset();
    m_analysis.feedFromInt(m_speech.data(), 1041);
    // 1041 samples are just enough for five frames, but only the first has left the converter so
    // far, and the queue holds it back as its newest. The other four follow when endfeed()
    // finishes the converter.
    EXPECT_EQ(m_analysis.framesQueued(), 1u);
    EXPECT_FALSE(m_analysis.framesAvailable());
    EXPECT_FALSE(m_analysis.eos());
    EXPECT_EQ(ThrownText([&] { m_analysis.getframe(); }), "TSAcAnal::getframe() - no frame available");
    m_analysis.endfeed();
    EXPECT_EQ(m_analysis.framesQueued(), 5u);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m_analysis.framesAvailable());
        // Input has ended, yet eos() stays false until the fifth getframe() empties the queue.
        EXPECT_FALSE(m_analysis.eos());
        m_analysis.getframe();
    }
    EXPECT_TRUE(m_analysis.eos());
    // The messages are compared whole, so a change to their wording in the source has to be made
    // here too.
    EXPECT_EQ(ThrownText([&] { m_analysis.endfeed(); }),
              "TSAcAnal::endfeed() - TSAcAnal::endfeed() has been called before; is cannot be called "
              "againbefore the "
              "buffer (m_queue) has been emptied\n");
    EXPECT_EQ(
        ThrownText([&] { m_analysis.feedFromInt(m_speech.data(), 1); }),
        "TSAcAnal::feedFromInt() - TSAcAnal::endfeed() has been called; no new frame can be fed before the "
        "buffer (m_queue) has been emptied (call reset())");
}

TEST_F(AcousticAnalysis, BytesFedAsLittleEndianSamples) {
    const std::vector<short> part(m_speech.begin(), m_speech.begin() + 3000);
    const std::vector<NFrame> expected = Frames(m_analysis, part, part.size());
    std::string bytes;
    for (short s : part) {
        // Low byte first, as feed() expects: -2 is 0xFFFE and goes out as FE FF.
        bytes.push_back(static_cast<char>(s & 0xFF));
        bytes.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    bytes.push_back('\x7f');  // an odd last byte is no sample
    m_analysis.reset();
    m_analysis.feed(N(bytes));
    m_analysis.endfeed();
    std::vector<NFrame> frames;
    while (m_analysis.framesAvailable())
        frames.push_back(m_analysis.getframe());
    EXPECT_TRUE(SameBits(frames, expected));
}

TEST_F(AcousticAnalysis, ReadyMadeFramesPassBitForBit) {
    m_analysis.reset();
    std::vector<float> values(39);
    // The values run from -1/3 at i = 0 to about 3.8e8 at i = 38, so scaling or a trip through
    // text would show up in the bits.
    for (unsigned int i = 0; i < 39; ++i)
        values[i] = -1.0f / static_cast<float>(i + 3) + static_cast<float>(i) * 1e7f;
    // 156 bytes are 39 floats. The 160 bytes claimed next would be 40, more than the array holds,
    // but the dimension check refuses them before anything is copied.
    m_analysis.feedFromMfcc(reinterpret_cast<char const*>(values.data()), 156);
    EXPECT_EQ(ThrownText([&] { m_analysis.feedFromMfcc(reinterpret_cast<char const*>(values.data()), 160); }),
              "TSAcAnal::feedFromMfcc() - feature dimension configured 39 != the input 40");
    // The single frame is the newest in the queue and stays unavailable until this call.
    m_analysis.endfeed();
    const NFrame frame = m_analysis.getframe();
    ASSERT_EQ(frame.size(), 39u);
    EXPECT_EQ(std::memcmp(&frame[0], values.data(), 156), 0);
    EXPECT_TRUE(m_analysis.eos());
}

// An utterance abandoned without endfeed leaves nothing behind for the next one.
TEST_F(AcousticAnalysis, ResetForgetsAnAbandonedUtterance) {
    const std::vector<short> part(m_speech.begin() + 4000, m_speech.begin() + 12000);
    const std::vector<NFrame> fresh = Frames(m_analysis, part, part.size());
    // The analysis has just finished an utterance, so feeding would be refused without this reset.
    m_analysis.reset();
    // 6000 samples leave both queued frames and converter state behind. The next utterance must
    // match the result computed before them bit for bit.
    m_analysis.feedFromInt(m_speech.data(), 6000);
    EXPECT_TRUE(SameBits(Frames(m_analysis, part, part.size()), fresh));
}

TEST(AcousticAnalysisConfig, RefusedAtInit) {
    // Times are in HTK's units of 100 ns: at 16 kHz 250000 is 400 samples and 260000 is 416,
    // beyond the limit of 401, while 1.0 rounds down to no samples at all. The band edges must
    // differ: with LOFREQ = 8000 the upper edge is also 8000 Hz, half the sample rate, and the
    // band is refused.
    const struct {
        char const* text;
        char const* message;
    } cases[] = {
        {"TARGETRATE = 1.0\n",
         "NStaticMFCC::init() - the frame shift (=0 samples) must be between 1 and the window "
         "length plus one (=4097 samples)"},
        {"WINDOWSIZE = 250000.0\nTARGETRATE = 260000.0\n",
         "NStaticMFCC::init() - the frame shift (=416 samples) must be between 1 and the window length plus "
         "one (=401 "
         "samples)"},
        {"LOFREQ = 5000\nHIFREQ = 4000\n",
         "NWavChunk2HTKFrames::init() - the band's lower edge (5000.0 Hz) must lie below its upper edge "
         "(4000.0 Hz)"},
        {"LOFREQ = 8000\n",
         "NWavChunk2HTKFrames::init() - the band's lower edge (8000.0 Hz) must lie below its upper edge "
         "(8000.0 Hz)"},
        {"TARGETKIND = MFCC_D_0\n",
         "NWavChunk2HTKFrames::loadCfg - we do both dynamics or none(Check your .cfg file)"},
        {"TARGETKIND = MFCC_A\n",
         "NWavChunk2HTKFrames::loadCfg - we do both dynamics or none(Check your .cfg file)"},
        {"TARGETKIND = PLP_D_A_0\n", "NWavChunk2HTKFrames::loadCfg - we only do MFCC here('PLP' specified)"},
        {"TARGETKIND = MFCC_D_A_X\n",
         "Invalid qualifier 'X' in target kind 'MFCC_D_A_X' (only accept ENDACZK0)"},
        {"NUMCEPS = -1\n", "NWavChunk2HTKFrames::loadCfg() - m_iNumCep = -1 can't be negative"},
        {"HIFREQ = -2\n",
         "NWavChunk2HTKFrames::loadCfg() - m_fHiFreq = -2.000000 can only be positive or -1"},
    };
    for (auto const& c : cases) {
        TSAcAnal analysis;
        const std::string sPath = WriteConfig("bad.cfg", c.text);
        EXPECT_EQ(ThrownText([&] { analysis.init(sPath.c_str(), 16000, "S16_LE", false); }), c.message)
            << c.text;
    }
    TSAcAnal analysis;
    EXPECT_EQ(ThrownText([&] { analysis.init("", 16000, "s16_le", false); }),
              "TSAcAnal::init() - sorry, format must be 'S16_LE'");
    // The refused init() left this object uninitialised, so the null pointer never reaches the
    // converter.
    EXPECT_EQ(ThrownText([&] { analysis.feedFromInt(nullptr, 0); }),
              "TSAcAnal::feedFromInt() - you must call TSAcAnal::init() before feeding the programm");
}

TEST(AcousticAnalysisConfig, KindsAndDefaults) {
    TSAcAnal analysis;
    analysis.init(WriteConfig("c0.cfg", "TARGETKIND = MFCC_0\n").c_str(), 16000, "S16_LE", false);
    // Without _D and _A there are only the 13 statics, and the code drops to 6 for MFCC plus
    // 0x2000 for _0.
    EXPECT_EQ(analysis.frameSize(), 13u);
    EXPECT_EQ(analysis.parmCode(), 0x2006);
    // Option names are case-sensitive: the lower-case numceps has no effect, and the frame keeps
    // its 39 values instead of shrinking with three cepstra.
    analysis.init(WriteConfig("lower.cfg", "numceps = 3\n").c_str(), 16000, "S16_LE", false);
    EXPECT_EQ(analysis.frameSize(), 39u);
    NWavChunk2HTKFrames converter;
    converter.init("", 16000, false);
    EXPECT_EQ(converter.windowLength(), 4096u);
    EXPECT_EQ(converter.frameShift(), 160u);
    // No frame has been taken from this object yet; the two init() calls do not count.
    EXPECT_EQ(analysis.getStringFrame(), NString("empty"));
    // Two statics without differences: a ready-made frame of 1.5 and -2 prints in two fields.
    analysis.init(WriteConfig("two.cfg", "TARGETKIND = MFCC\nNUMCEPS = 2\n").c_str(), 16000, "S16_LE", false);
    ASSERT_EQ(analysis.frameSize(), 2u);
    const float values[] = {1.5f, -2.0f};
    analysis.feedFromMfcc(reinterpret_cast<char const*>(values), 8);
    // Bytes 01 02 form one sample and the third is dropped. One sample is far too short for a
    // window, so the ready-made frame is the only one to come out.
    analysis.feed(N(std::string("\x01\x02\x03", 3)));
    analysis.endfeed();
    analysis.getframe();
    EXPECT_EQ(Text(analysis.getStringFrame()), "    1.5000    -2.0000 ");
}

}  // namespace
