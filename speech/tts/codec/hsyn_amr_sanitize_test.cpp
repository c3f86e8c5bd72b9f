// Built with AddressSanitizer and UndefinedBehaviorSanitizer over the decoder's own sources: any
// out-of-bounds access or signed overflow ends the test.
#include <gtest/gtest.h>

#include <cstdint>

#include "hsyn_amr.h"

namespace {

TEST(AmrDecoderSanitized, ThousandsOfRandomFramesDecode) {
    uint32_t seed = 12345;
    uint8_t frame[kAmrFrameBytes];
    int16_t prm[kAmrPrmCount];
    int16_t pcm[kAmrFrameSamples];
    long peak = 0;
    mTenAW_Init_decoder();
    for (int n = 0; n < 6000; n++) {
        // Units of varying length, and now and then frames of all ones or all zeros.
        if (n % 37 == 0)
            mTenAW_Init_decoder();
        for (uint8_t& b : frame) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
            if (n % 101 == 50)
                b = 0xff;
            if (n % 103 == 51)
                b = 0;
        }
        mTenAW_Bits2prm(frame, prm);
        mTenAW_decoder(prm, pcm);
        for (int16_t s : pcm)
            peak = s > peak ? s : peak;
    }
    EXPECT_GT(peak, 0);
}

TEST(AmrDecoderSanitized, ExtremeParametersDecode) {
    const int16_t values[] = {0, 1, 0x7fff, -1, -32768};
    int16_t pcm[kAmrFrameSamples];
    for (int16_t v : values) {
        int16_t prm[kAmrPrmCount];
        for (int16_t& p : prm)
            p = v;
        mTenAW_Init_decoder();
        for (int i = 0; i < 20; i++)
            mTenAW_decoder(prm, pcm);
    }
    SUCCEED();
}

}  // namespace
