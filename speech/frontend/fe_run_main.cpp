// fe_run: runs the speech front end over a WAV file exactly as the keyword service drives it
// (16 kHz, 400-sample windows and chunks, 200-sample shift, 39 values, local online mean
// normalisation, float output with un-normalised copies) and writes one line of 39 values per
// output frame.
//
//   fe_run [--nr 0|1|2] [--raw] IN.wav OUT.txt
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/wav_file.h"

namespace {

// Returns 2 so that callers can pass it straight on as the exit code; failures while running give
// 1, and an explicit --help gives 0.
int Usage() {
    std::fprintf(stderr, "usage: fe_run [--nr 0|1|2] [--raw] IN.wav OUT.txt\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int nMode = 0;
    bool bRaw = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing --nr without a value fails this test and ends in the branch for unknown
        // options.
        if (arg == "--nr" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value != "0" && value != "1" && value != "2")
                return Usage();
            nMode = value[0] - '0';
        } else if (arg == "--raw") {
            bRaw = true;
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2)
        return Usage();

    std::vector<int16_t> samples;
    std::string error;
    if (!FE_ReadWav16kMono(files[0].c_str(), &samples, &error)) {
        std::fprintf(stderr, "fe_run: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    FrontEnd_Setup(16000, 400, 200, 512, 39, 1, 1, 0, 0, 1);
    // An answer other than the requested mode counts as a refusal, so the run stops instead of
    // producing features of another mode.
    if (FrontEnd_SetNRMode(nMode) != nMode) {
        std::fprintf(stderr, "fe_run: noise-reduction mode %d is not available\n", nMode);
        return 1;
    }
    FrontEnd_MFCC_Init();
    // Opened only after the input has been read and the mode accepted, so those errors leave an
    // existing output file untouched.
    FILE* out = std::fopen(files[1].c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "fe_run: cannot write %s: %s\n", files[1].c_str(), std::strerror(errno));
        return 1;
    }
    const int32_t nChunk = GetFrontEnd_MFCCWindowLen();
    const int32_t nValues = GetFrontEnd_FeatueVectorNum();
    // Only whole chunks are fed: with 1000 samples and chunks of 400 the loop runs at 0 and 400,
    // and the last 200 samples are left out. Input shorter than one chunk gives an empty file.
    for (size_t nStart = 0; nStart + nChunk <= samples.size(); nStart += nChunk) {
        FrontEnd_PutPCMData(samples.data() + nStart, nChunk, 0);
        const int32_t nFrames = FrontEnd_FeatureExtract_run();
        // The count can be 0, for instance while the regression still waits for later frames; no
        // line is written then.
        for (int32_t f = 0; f < nFrames; ++f) {
            const float* pfNormalised = GetFrontEnd_FloatFeatureVector(1);
            const float* pfRaw = GetFrontEnd_FloatFeatureVector(0);
            const float* pfFrame = bRaw ? pfRaw : pfNormalised;
            for (int32_t j = 0; j < nValues; ++j)
                std::fprintf(out, j == 0 ? "%.6g" : " %.6g", pfFrame[j]);
            std::fputc('\n', out);
        }
    }
    FrontEnd_MFCC_Close();
    // Buffered output may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "fe_run: cannot write %s\n", files[1].c_str());
        return 1;
    }
    return 0;
}
