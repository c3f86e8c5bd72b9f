// Encodes 16 kHz mono s16le samples into 17-byte speech unit frames, 320 samples a frame (a last
// partial frame is completed with silence), the encoder reset once before the first.
// Usage: tts_amrenc IN.raw OUT.am
#include <cstring>

#include "amr_encoder.h"
#include "frame_file_filter.h"

int main(int argc, char** argv) {
    FrameFileFilter filter;
    filter.pcTool = "tts_amrenc";
    filter.pcUsage = "IN.raw OUT.am";
    filter.nInBytes = 320 * sizeof(int16_t);
    filter.nOutBytes = 17;
    filter.bPadLastRecord = true;
    filter.reset = [] { AmrEncoderReset(); };
    filter.convert = [](const uint8_t* in, uint8_t* frame) {
        int16_t pcm[320];
        std::memcpy(pcm, in, sizeof pcm);
        AmrEncodeFrame(pcm, frame);
    };
    return RunFrameFileFilter(filter, argc, argv);
}
