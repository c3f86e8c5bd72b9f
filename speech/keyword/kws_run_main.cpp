// kws_run: runs the speech front end over a WAV file as the listening job does and feeds the
// keyword spotter its feature frames, starting the spotter again after each keyword. One line per
// keyword on standard output and nothing else:
//   INDEX NAME END_SECONDS LENGTH_FRAMES REPORTED_SECONDS
// END_SECONDS is where the keyword's last frame ends; REPORTED_SECONDS is the input the front end
// had consumed when the keyword was reported. The input is 16-bit PCM at 16 kHz; of several
// channels the first is used. The spotter's own messages go to standard error.
//
//   kws_run --root DIR --setup FILE [--nr 0|1|2] IN.wav
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/wav_file.h"
#include "keyword/qvk.h"

namespace {

constexpr int32_t RATE = 16000;
constexpr int32_t BLOCK = 400;
constexpr int32_t SHIFT = 200;
constexpr int32_t FRAME_BYTES = 156;

int Usage() {
    std::fprintf(stderr, "usage: kws_run --root DIR --setup FILE [--nr 0|1|2] IN.wav\n");
    return 2;
}

int Refuse(const std::string& what) {
    std::fprintf(stderr, "kws_run: %s\n", what.c_str());
    return 1;
}

// Feeds one frame; true with the result when it completed a keyword.
bool Feed(QVK_HANDLE handle, const float* frame, _QVK_Result* result, bool* failed) {
    _QVK_Buffer buffer{const_cast<float*>(frame), FRAME_BYTES / 2, FRAME_BYTES};
    if (QVK_PutAudio(handle, &buffer, 0) != QVK_OK) {
        *failed = true;
        return false;
    }
    int32_t status = 0;
    if (QVK_Advance(handle, &status) != QVK_OK) {
        *failed = true;
        return false;
    }
    if (status != QVK_STATUS_START_OF_VOICING)
        return false;
    QVK_GetResult(handle, result);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string setup;
    int32_t nMode = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--root" || arg == "--setup" || arg == "--nr") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--root") {
                root = value;
            } else if (arg == "--setup") {
                setup = value;
            } else if (value == "0" || value == "1" || value == "2") {
                nMode = value[0] - '0';
            } else {
                return Usage();
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 1 || root.empty() || setup.empty())
        return Usage();

    std::vector<int16_t> samples;
    std::string error;
    if (!FE_ReadWav16kFirstChannel(files[0].c_str(), &samples, &error))
        return Refuse(files[0] + ": " + error);
    const std::string setupPath = root + "/" + setup;
    if (FILE* f = std::fopen(setupPath.c_str(), "r"))
        std::fclose(f);
    else
        return Refuse("no set-up file " + setupPath);

    QVK_SetMessageStream(stderr);
    _QVK_InitParam param{};
    param.sampleRate = RATE;
    param.word2 = 1;
    param.word4 = 1;
    param.root = root.c_str();
    param.setupFile = setup.c_str();
    QVK_HANDLE handle = nullptr;
    const int32_t created = QVK_Create("0.4", &param, &handle);
    if (created != QVK_OK)
        return Refuse("the spotter does not start from " + setupPath + " (" + QVK_GetErrorString(created) +
                      ")");
    QVK_Initialize(handle);
    QVK_Start(handle);

    FrontEnd_Setup(RATE, BLOCK, SHIFT, 512, 39, 1, 1, 0, 0, 1);
    if (FrontEnd_SetNRMode(nMode) != nMode) {
        QVK_Destroy(handle);
        return Refuse("noise-reduction mode " + std::to_string(nMode) + " is not available");
    }
    FrontEnd_MFCC_Init();
    int64_t nFrame = 0;
    bool failed = false;
    for (size_t start = 0; start + BLOCK <= samples.size() && !failed; start += BLOCK) {
        FrontEnd_PutPCMData(samples.data() + start, BLOCK, 0);
        const int32_t n = FrontEnd_FeatureExtract_run();
        for (int32_t i = 0; i < n && !failed; ++i, ++nFrame) {
            const float* frame = GetFrontEnd_FloatFeatureVector(1);
            _QVK_Result result{};
            if (frame == nullptr || !Feed(handle, frame, &result, &failed))
                continue;
            const double end = static_cast<double>(nFrame * SHIFT + BLOCK) / RATE;
            const double consumed = static_cast<double>(start + BLOCK) / RATE;
            std::printf("%d %s %.3f %u %.3f\n", result.index, result.text, end, result.length, consumed);
            std::fflush(stdout);
            QVK_Stop(handle);
            QVK_Initialize(handle);
            QVK_Start(handle);
        }
    }
    FrontEnd_MFCC_Close();
    QVK_Destroy(handle);
    if (failed)
        return Refuse("the spotter failed on the input");
    return 0;
}
