/*
 * Runs the decoder on generated frames and looks at both its samples and its state. The tests
 * share the global AW_dst, so each one calls mTenAW_Init_decoder; since that keeps old_exc, tests
 * that need a known start also clear the past excitation. Comparing outputs then shows which state
 * carries over from earlier speech.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hsyn_amr.h"
#include "hsyn_amr_dec.h"

namespace {

using Frame = std::array<uint8_t, kAmrFrameBytes>;
using Pcm = std::vector<int16_t>;

// A reproducible stream of frames with speech-like indices: a steady pitch and strong gains.
std::vector<Frame> VoicedFrames(int count, uint32_t seed) {
    std::vector<Frame> frames(count);
    for (Frame& f : frames) {
        for (uint8_t& b : f) {
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        // The first lag occupies stream bits 36 to 43: the upper half of byte 4 holds its low four
        // bits and the lower half of byte 5 its high four, so 5 + 5 * 16 = 85.
        f[4] = static_cast<uint8_t>((f[4] & 0x0f) | 0x50);  // first lag index about 85
        f[5] = static_cast<uint8_t>((f[5] & 0xf0) | 0x05);
    }
    return frames;
}

Pcm Decode(const std::vector<Frame>& frames) {
    Pcm out;
    int16_t prm[kAmrPrmCount];
    int16_t pcm[kAmrFrameSamples];
    for (const Frame& f : frames) {
        mTenAW_Bits2prm(f.data(), prm);
        mTenAW_decoder(prm, pcm);
        out.insert(out.end(), pcm, pcm + kAmrFrameSamples);
    }
    return out;
}

void ClearPastExcitation() {
    for (int16_t& e : AW_dst.old_exc)
        e = 0;
}

TEST(AmrDecoder, InitialisationPutsTheStartValues) {
    // These are values a reset does not write, so the checks below can tell a rewritten field from
    // an untouched one.
    for (int16_t& e : AW_dst.old_exc)
        e = 7;
    AW_dst.first_frame = 0;
    AW_dst.tilt_code = 99;
    mTenAW_Init_decoder();
    EXPECT_EQ(AW_dst.ispold[0], 32138);
    EXPECT_EQ(AW_dst.ispold[15], 1475);
    EXPECT_EQ(AW_dst.isfold[0], 1024);
    EXPECT_EQ(AW_dst.isfold[14], 15360);
    EXPECT_EQ(AW_dst.isfold[15], 3840);
    EXPECT_EQ(AW_dst.isf_buf[15], 3840);
    EXPECT_EQ(AW_dst.Q_old, 8);
    EXPECT_EQ(AW_dst.old_T0, 64);
    EXPECT_EQ(AW_dst.dec_gain[0], -14336);
    EXPECT_EQ(AW_dst.dec_gain[3], -14336);
    EXPECT_EQ(AW_dst.dec_gain[4], 0);
    EXPECT_EQ(AW_dst.dec_gain[22], 21845);
    EXPECT_EQ(AW_dst.first_frame, 1);
    EXPECT_EQ(AW_dst.tilt_code, 0);
    // The past excitation carries over from what was decoded before.
    EXPECT_EQ(AW_dst.old_exc[0], 7);
    EXPECT_EQ(AW_dst.old_exc[kAmrPastExc - 1], 7);
}

TEST(AmrDecoder, ZeroFrameDecodes) {
    ClearPastExcitation();
    mTenAW_Init_decoder();
    const Pcm out = Decode(std::vector<Frame>(3, Frame{}));
    ASSERT_EQ(out.size(), 3u * kAmrFrameSamples);
    EXPECT_EQ(AW_dst.first_frame, 0);
}

TEST(AmrDecoder, DecodingIsDeterministic) {
    const std::vector<Frame> frames = VoicedFrames(50, 1);
    ClearPastExcitation();
    mTenAW_Init_decoder();
    const Pcm a = Decode(frames);
    ClearPastExcitation();
    mTenAW_Init_decoder();
    const Pcm b = Decode(frames);
    EXPECT_EQ(a, b);
    // A non-zero sum rules out two runs that agree only because both are silent.
    long energy = 0;
    for (int16_t s : a)
        energy += std::abs(s);
    EXPECT_GT(energy, 0);
}

TEST(AmrDecoder, FirstFramesDependOnThePreviousUnit) {
    const std::vector<Frame> unit = VoicedFrames(20, 7);
    ClearPastExcitation();
    mTenAW_Init_decoder();
    const Pcm afterSilence = Decode(unit);

    ClearPastExcitation();
    mTenAW_Init_decoder();
    // The samples are dropped; what counts is the past excitation this leaves in AW_dst.
    Decode(VoicedFrames(30, 99));  // speech before the unit
    mTenAW_Init_decoder();
    const Pcm afterSpeech = Decode(unit);

    const Pcm firstA(afterSilence.begin(), afterSilence.begin() + kAmrFrameSamples);
    const Pcm firstB(afterSpeech.begin(), afterSpeech.begin() + kAmrFrameSamples);
    EXPECT_NE(firstA, firstB);
}

TEST(AmrDecoder, FirstFrameIsNotInterpolatedFromTheStartVector) {
    int16_t prm[kAmrPrmCount] = {17, 200, 33, 90, 12};
    // The past excitation needs no clearing here, as the filters follow from the ISF parameters
    // and their history alone.
    mTenAW_Init_decoder();
    int16_t pcm[kAmrFrameSamples];
    mTenAW_decoder(prm, pcm);
    // Every subframe's filter comes from the frame's own ISPs.
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i <= kAmrOrder; i++)
            EXPECT_NEAR(mTenAW_Aq[k][i], mTenAW_Aq[3][i], 2) << k << " " << i;
    }
    // The second frame is interpolated from the first.
    prm[0] = 200;
    mTenAW_decoder(prm, pcm);
    // Subframe 0 weighs the new ISPs by 0.45 and subframe 3 takes them alone, so a changed index
    // must set the two filters apart.
    int differ = 0;
    for (int i = 1; i <= kAmrOrder; i++)
        differ += std::abs(mTenAW_Aq[0][i] - mTenAW_Aq[3][i]) > 4;
    EXPECT_GT(differ, 0);
}

}  // namespace
