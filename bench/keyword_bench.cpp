// The keyword spotter with the models the build trained: CPU per feature frame of the spotter
// alone (target at most 50 us, of the 12.5 ms a frame covers) for the float (home) and the
// fixed-point (shop) model, and of the front end plus the spotter per 25 ms block of 16 kHz audio
// (target at most 10 % of real time), on held-out speech in a room with cleaning noise.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "keyword/qvk.h"
#include "keyword_corpus.h"

namespace {

using namespace OSAC;

std::vector<SScene> Scenes() {
    std::vector<SRecording> recordings;
    std::string error;
    LoadRecordings(std::string(KWS_HELDOUT_DIR) + "/ko_m5_170/keywords", true, &recordings, &error);
    LoadRecordings(std::string(KWS_HELDOUT_DIR) + "/ko_m5_170/other", false, &recordings, &error);
    std::vector<SScene> scenes;
    uint32_t seed = 1;
    for (const SRecording& r : recordings) {
        SSceneSettings s;
        s.seed = seed++;
        scenes.push_back(MakeScene(r, s));
    }
    return scenes;
}

QVK_HANDLE Create(const char* setup) {
    static const std::string root = KWS_VRDB_DIR;
    QVK_SetMessageStream(stderr);
    _QVK_InitParam param{};
    param.sampleRate = 16000;
    param.word2 = 1;
    param.root = root.c_str();
    param.setupFile = setup;
    QVK_HANDLE handle = nullptr;
    QVK_Create("0.4", &param, &handle);
    QVK_Initialize(handle);
    QVK_Start(handle);
    return handle;
}

// One frame into the spotter; a keyword starts it again.
void Spot(QVK_HANDLE handle, const float* frame) {
    _QVK_Buffer buffer{const_cast<float*>(frame), 78, 156};
    int32_t status = 0;
    QVK_PutAudio(handle, &buffer, 0);
    QVK_Advance(handle, &status);
    if (status == QVK_STATUS_START_OF_VOICING)
        QVK_Reset(handle);
}

void BM_SpotterFrame(benchmark::State& state, const char* setup) {
    std::vector<SFeatures> corpus;
    for (const SScene& scene : Scenes())
        corpus.push_back(SceneFeatures(scene, 1));
    QVK_HANDLE handle = Create(setup);
    if (handle == nullptr || corpus.empty()) {
        state.SkipWithError("no models or recordings");
        return;
    }
    size_t u = 0;
    int32_t t = 0;
    for (auto _ : state) {
        if (t >= corpus[u].frames) {
            u = (u + 1) % corpus.size();
            t = 0;
        }
        Spot(handle, corpus[u].Frame(t++));
    }
    QVK_Destroy(handle);
}
BENCHMARK_CAPTURE(BM_SpotterFrame, home_float, "/keyword/silence/kws_setup.txt");
BENCHMARK_CAPTURE(BM_SpotterFrame, shop_fixed, "/keyword/kiosk/kws_setup.txt");

void BM_FrontEndAndSpotterBlock(benchmark::State& state) {
    std::vector<int16_t> pcm;
    for (const SScene& scene : Scenes())
        pcm.insert(pcm.end(), scene.pcm.begin(), scene.pcm.end());
    QVK_HANDLE handle = Create("/keyword/silence/kws_setup.txt");
    if (handle == nullptr || pcm.size() < 400) {
        state.SkipWithError("no models or recordings");
        return;
    }
    FrontEnd_Setup(16000, 400, 200, 512, 39, 1, 1, 0, 0, 1);
    FrontEnd_SetNRMode(1);
    FrontEnd_MFCC_Init();
    size_t at = 0;
    for (auto _ : state) {
        if (at + 400 > pcm.size())
            at = 0;
        FrontEnd_PutPCMData(&pcm[at], 400, 0);
        at += 400;
        const int32_t n = FrontEnd_FeatureExtract_run();
        for (int32_t i = 0; i < n; ++i)
            if (const float* frame = GetFrontEnd_FloatFeatureVector(1))
                Spot(handle, frame);
    }
    FrontEnd_MFCC_Close();
    QVK_Destroy(handle);
}
BENCHMARK(BM_FrontEndAndSpotterBlock);

}  // namespace

BENCHMARK_MAIN();
