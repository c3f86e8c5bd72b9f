// Encodes 16 kHz mono s16le samples into 17-byte speech unit frames, 320 samples a frame (a last
// partial frame is completed with silence), the encoder reset once before the first.
// Usage: tts_amrenc IN.raw OUT.am
#include <cstdio>
#include <cstring>

#include "amr_encoder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tts_amrenc IN.raw OUT.am\n");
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
    AmrEncoderReset();
    int16_t pcm[320];
    uint8_t frame[17];
    long frames = 0;
    int rc = 0;
    size_t got;
    while ((got = std::fread(pcm, sizeof pcm[0], 320, in)) > 0) {
        if (got < 320)
            std::memset(pcm + got, 0, (320 - got) * sizeof pcm[0]);
        AmrEncodeFrame(pcm, frame);
        if (std::fwrite(frame, sizeof frame, 1, out) != 1) {
            std::perror(argv[2]);
            rc = 1;
            break;
        }
        frames++;
    }
    if (std::ferror(in)) {
        std::perror(argv[1]);
        rc = 1;
    }
    std::fclose(in);
    if (std::fclose(out) != 0 && rc == 0) {
        std::perror(argv[2]);
        rc = 1;
    }
    if (rc == 0)
        std::fprintf(stderr, "tts_amrenc: %ld frames\n", frames);
    return rc;
}
