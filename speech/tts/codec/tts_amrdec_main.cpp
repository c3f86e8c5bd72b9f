// Decodes a file of 17-byte speech unit frames to 16 kHz mono s16le samples, 320 a frame, with
// the decoder initialised once before the first frame.
// Usage: tts_amrdec IN.am OUT.raw
#include <cstring>

#include "frame_file_filter.h"
#include "hsyn_amr.h"

int main(int argc, char** argv) {
    FrameFileFilter filter;
    filter.pcTool = "tts_amrdec";
    filter.pcUsage = "IN.am OUT.raw";
    filter.nInBytes = kAmrFrameBytes;
    filter.nOutBytes = kAmrFrameSamples * sizeof(int16_t);
    filter.bPadLastRecord = false;
    filter.reset = [] { mTenAW_Init_decoder(); };
    filter.convert = [](const uint8_t* frame, uint8_t* out) {
        int16_t prm[kAmrPrmCount];
        int16_t pcm[kAmrFrameSamples];
        mTenAW_Bits2prm(frame, prm);
        mTenAW_decoder(prm, pcm);
        std::memcpy(out, pcm, sizeof pcm);
    };
    return RunFrameFileFilter(filter, argc, argv);
}
