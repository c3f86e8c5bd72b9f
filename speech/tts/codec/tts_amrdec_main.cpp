// Decodes a file of 17-byte speech unit frames to 16 kHz mono s16le samples, 320 a frame, with
// the decoder initialised once before the first frame.
// Usage: tts_amrdec IN.am OUT.raw
#include <cstdio>

#include "hsyn_amr.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tts_amrdec IN.am OUT.raw\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        std::fclose(in);
        return 1;
    }
    mTenAW_Init_decoder();
    uint8_t frame[kAmrFrameBytes];
    int16_t prm[kAmrPrmCount];
    int16_t pcm[kAmrFrameSamples];
    long frames = 0;
    size_t got;
    int rc = 0;
    while ((got = std::fread(frame, 1, sizeof frame, in)) == sizeof frame) {
        mTenAW_Bits2prm(frame, prm);
        mTenAW_decoder(prm, pcm);
        if (std::fwrite(pcm, sizeof pcm, 1, out) != 1) {
            std::perror(argv[2]);
            rc = 1;
            break;
        }
        frames++;
    }
    if (rc == 0 && got != 0) {
        std::fprintf(stderr, "tts_amrdec: %s ends with a partial frame of %zu bytes (ignored)\n", argv[1],
                     got);
        rc = 1;
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && rc == 0) {
        std::perror(argv[2]);
        rc = 1;
    }
    if (rc == 0)
        std::fprintf(stderr, "tts_amrdec: %ld frames\n", frames);
    return rc;
}
