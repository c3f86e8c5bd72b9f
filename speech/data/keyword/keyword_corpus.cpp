/*
 * Turns recorded speech into labelled feature frames in stages: recordings are read with their
 * phoneme times, placed in a reverberant room with noise, and streamed through the front end. The
 * speech range travels along, shifted by the lead silence when the scene is built and converted
 * from samples to frames after extraction. The front end is driven through functions without a
 * handle and a shared parameter record, so scenes must be extracted one after another.
 */
#include "keyword_corpus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "data/noise/cleaning_noise.h"
#include "frontend/dereverberation.h"
#include "frontend/frontend.h"
#include "frontend/wav_file.h"
#include "rendered_room.h"
#include "room_acoustics.h"

namespace OSAC {

namespace {

// The speech between the first phoneme and the pause after the last one.
bool ReadSpeechRange(const std::string& path, SRecording* r) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool started = false;
    // The sample count doubles as the mark for no closing pause yet, so the samples must be loaded
    // before this runs.
    r->speechTo = r->samples.size();
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        size_t sample = 0;
        std::string phoneme;
        if (!(fields >> sample >> phoneme))
            continue;
        const bool pause = phoneme[0] == '_';
        if (!pause && !started) {
            r->speechFrom = sample;
            started = true;
            // Speech that resumes after a pause reopens the range. With phonemes at 800 and 12000
            // and pauses at 9600 and 20000, the end goes to 9600, back to the sample count, then
            // to 20000.
            r->speechTo = r->samples.size();
        } else if (pause && started && r->speechTo == r->samples.size()) {
            r->speechTo = sample;
        } else if (!pause) {
            r->speechTo = r->samples.size();
        }
    }
    if (r->speechTo > r->samples.size())
        r->speechTo = r->samples.size();
    return started && r->speechTo > r->speechFrom;
}

}  // namespace

// Appends to `out`, so several folders can be gathered in one vector. Numbering must be without
// gaps: the first missing .raw ends the list, and is an error only at 000. A missing or unusable
// .phn fails the call, leaving the earlier recordings in `out`.
bool LoadRecordings(const std::string& dir, bool keywords, std::vector<SRecording>* out, std::string* error) {
    for (int32_t i = 0;; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "/%03d", i);
        SRecording r;
        if (!FE_ReadRaw16((dir + name + ".raw").c_str(), &r.samples)) {
            if (i == 0)
                *error = "no recordings in " + dir;
            return i > 0;
        }
        if (!ReadSpeechRange(dir + name + ".phn", &r)) {
            *error = "no phonemes for " + dir + name;
            return false;
        }
        r.label = keywords ? i : KWT_OTHER_SPEECH;
        out->push_back(std::move(r));
    }
}

SScene MakeScene(const SRecording& recording, const SSceneSettings& settings) {
    const size_t lead = static_cast<size_t>(settings.leadSeconds * 16000);
    const size_t tail = static_cast<size_t>(settings.tailSeconds * 16000);
    std::vector<float> dry(lead + recording.samples.size() + tail, 0.0f);
    for (size_t i = 0; i < recording.samples.size(); ++i)
        dry[lead + i] = recording.samples[i];
    std::vector<float> wet = settings.rendered
                                 ? RenderedRoomChannel(recording.samples, lead, dry.size(), settings.seed,
                                                       settings.rt60, settings.distance)
                                 : Convolve(dry, RoomImpulseResponse(settings.seed, settings.rt60,
                                                                     settings.distance, settings.shape));
    // Both room models are brought to the dry length, so the noise sized from it below spans the
    // same samples as the scene.
    wet.resize(dry.size());
    std::vector<float> noise;
    if (std::isinf(settings.snrDb)) {
        noise.assign(wet.size(), 0.0f);
    } else if (settings.cleaning) {
        // The noise gets the seed after the room's, so one scene seed fixes both without sharing a
        // value.
        const std::vector<double> cleaning = ROBOTNOISE_Cleaning(settings.seed + 1, wet.size());
        noise.assign(cleaning.begin(), cleaning.end());
    } else {
        noise = HomeNoise(settings.seed + 1, wet.size());
    }
    SScene scene;
    // Only the lead is added, 12800 samples for 0.8 s; the sound's travel time in the room is not.
    scene.speechFrom = lead + recording.speechFrom;
    scene.speechTo = lead + recording.speechTo;
    scene.label = recording.label;
    scene.pcm = ToPcm(MixAtSnr(wet, scene.speechFrom, scene.speechTo, noise, settings.snrDb));
    return scene;
}

SFeatures SceneFeatures(const SScene& scene, int32_t nrMode) {
    // The dereverberation keeps its factor, smoothed powers and gains from one stream to the
    // next; every scene starts from a fresh process's record, as kws_run over one file does,
    // instead of from the room of the scene before.
    std::memset(zDeRever_Param, 0, sizeof(zDeRever_Param));
    FrontEnd_Setup(16000, 400, KWT_SHIFT, 512, KWT_VALUES, 1, 1, 0, 0, 1);
    FrontEnd_SetNRMode(nrMode);
    FrontEnd_MFCC_Init();
    SFeatures f;
    f.label = scene.label;
    // The front end is fed whole chunks of 400 samples, and a shorter rest is left out: 1000
    // samples make two chunks and 200 go unused.
    for (size_t start = 0; start + 400 <= scene.pcm.size(); start += 400) {
        FrontEnd_PutPCMData(scene.pcm.data() + start, 400, 0);
        const int32_t n = FrontEnd_FeatureExtract_run();
        for (int32_t i = 0; i < n; ++i) {
            const float* frame = GetFrontEnd_FloatFeatureVector(1);
            if (frame != nullptr) {
                f.values.insert(f.values.end(), frame, frame + KWT_VALUES);
                // Records the input consumed so far, not the frame's own time; frames returned by
                // the same run share the value.
                f.handedOut.push_back(start + 400);
            }
        }
    }
    FrontEnd_MFCC_Close();
    f.frames = static_cast<int32_t>(f.values.size() / KWT_VALUES);
    // The start rounds up and the end rounds down to the 200-sample shift: speech from 1001 to
    // 1999 gives 6 and 9.
    f.speechFrom = static_cast<int32_t>((scene.speechFrom + KWT_SHIFT - 1) / KWT_SHIFT);
    f.speechTo = static_cast<int32_t>(scene.speechTo / KWT_SHIFT);
    f.speechToSample = scene.speechTo;
    f.speechTo = f.speechTo < f.frames ? f.speechTo : f.frames;
    return f;
}

// The count is clamped so that no speech frame is dropped: asking for 10 with speechFrom at 6
// removes 6 frames, or 1200 samples.
void DropLeadingFrames(SFeatures* features, int32_t frames) {
    frames = std::min(std::max(frames, 0), std::min(features->speechFrom, features->frames));
    const size_t samples = static_cast<size_t>(frames) * KWT_SHIFT;
    features->values.erase(features->values.begin(),
                           features->values.begin() + static_cast<ptrdiff_t>(frames) * KWT_VALUES);
    // Features made without the front end have an empty list, which must not be erased from.
    if (features->handedOut.size() >= static_cast<size_t>(frames)) {
        features->handedOut.erase(features->handedOut.begin(), features->handedOut.begin() + frames);
        for (size_t& at : features->handedOut)
            at -= std::min(at, samples);
    }
    features->frames -= frames;
    features->speechFrom -= frames;
    features->speechTo -= frames;
    features->speechToSample -= std::min(features->speechToSample, samples);
}

}  // namespace OSAC
