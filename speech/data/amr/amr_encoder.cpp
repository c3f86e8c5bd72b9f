/*
 * Both entry points share one static encoder, built on first use, so concurrent callers would work
 * on the same state.
 */
#include "amr_encoder.h"

#include "amr_encoder_core.h"

namespace {

CAmrEncoder& Encoder() {
    static CAmrEncoder encoder;
    return encoder;
}

}  // namespace

void AmrEncoderReset() {
    Encoder().Reset();
}

void AmrEncodeFrame(const int16_t pcm[320], uint8_t frame[17]) {
    int16_t prm[17];
    Encoder().EncodeFrame(pcm, prm);
    AmrPackFrame(prm, frame);
}
