#pragma once
// The keyword models' speech: espeak-ng recordings (16 kHz samples and the phoneme starts the
// recorder wrote), placed in a room with noise, run through the speech front end as the listening
// job runs it, and labelled frame by frame.
#include <cstdint>
#include <string>
#include <vector>

#include "room_acoustics.h"

namespace OSAC {

constexpr int32_t KWT_VALUES = 39;
constexpr int32_t KWT_SHIFT = 200;
constexpr int32_t KWT_OTHER_SPEECH = -1;

struct SRecording {
    std::vector<int16_t> samples;
    size_t speechFrom = 0;             // first phoneme
    size_t speechTo = 0;               // the pause after the last phoneme
    int32_t label = KWT_OTHER_SPEECH;  // keyword index, or other speech
};

// NNN.raw and NNN.phn of a recorder folder, in order; label is the line's keyword index when
// `keywords` is set.
bool LoadRecordings(const std::string& dir, bool keywords, std::vector<SRecording>* out, std::string* error);

struct SSceneSettings {
    uint32_t seed = 1;
    double snrDb = 20;  // infinity: no noise, digital silence around the speech
    double rt60 = 0.4;
    double distance = 2;
    bool cleaning = true;  // the robot's cleaning noise, else home noise
    // The simulator's renderer instead of the trainer's room model (rendered_room.h); with no
    // noise (snrDb infinite) its own noise floor is heard, as by a standing robot.
    bool rendered = false;
    SRoomShape shape;  // of the trainer's own room
    double leadSeconds = 0.8;
    double tailSeconds = 0.5;
};

struct SScene {
    std::vector<int16_t> pcm;
    size_t speechFrom = 0;
    size_t speechTo = 0;
    int32_t label = KWT_OTHER_SPEECH;
};

SScene MakeScene(const SRecording& recording, const SSceneSettings& settings);

struct SFeatures {
    std::vector<float> values;  // frames x 39, normalised as the feature ring carries them
    int32_t frames = 0;
    int32_t speechFrom = 0;  // frames whose window centre lies in the speech
    int32_t speechTo = 0;
    size_t speechToSample = 0;
    int32_t label = KWT_OTHER_SPEECH;
    // Per frame, the input samples the front end had taken when it handed the frame out: a frame
    // waits for four more windows (its deltas and accelerations) and for the 400-sample chunk
    // that completes them. Empty for frames made without the front end.
    std::vector<size_t> handedOut;
    const float* Frame(int32_t i) const { return &values[static_cast<size_t>(i) * KWT_VALUES]; }
};

// One front-end stream over the scene with the noise reduction `nrMode`.
SFeatures SceneFeatures(const SScene& scene, int32_t nrMode);
// The features without their first `frames` frames, times counted from the new first frame.
void DropLeadingFrames(SFeatures* features, int32_t frames);

}  // namespace OSAC
