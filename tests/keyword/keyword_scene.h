#pragma once
// What the four microphones hear in the keyword service's run: one scene of 36 s, written as the
// capture stand-in's sources (capture0.wav two channels, capture1.wav, capture2.wav), with the
// events at fixed times that the run's steps wait for.
#include <cstdint>
#include <string>
#include <vector>

namespace keyword_run {

constexpr int RATE = 16000;
constexpr int SCENE_FRAMES = 36 * RATE;
// Distinct tones on every channel, for the sample-exact comparison.
constexpr int TONES_END = 2 * RATE + RATE / 2;
// The keyword phrase on every channel.
constexpr int PHRASE_AT = 5 * RATE;
// A double clap on every channel, in the robot's cleaning noise from CLAP_SCENE_AT on; clap
// listening starts within the first second of it.
constexpr int CLAP_SCENE_AT = 9 * RATE + RATE / 2;
constexpr int FIRST_CLAP_AT = 12 * RATE;
constexpr int SECOND_CLAP_AT = FIRST_CLAP_AT + 4 * RATE / 10;
// The jig's tone: 800 Hz on channels 0 and 2, digital silence on 1 and 3.
constexpr int MIC_TONE_AT = 16 * RATE;
constexpr int MIC_TONE_END = 19 * RATE;
// Capture device 2 overruns once here.
constexpr int OVERRUN_AT = 540000;

struct Scene_t {
    std::vector<int16_t> avecChannels[4];
    int nPhraseEnd = 0;  // frame after the phrase's last sound
};

// Each line of `script` as the project's recorder (`recorder`) says it with `options` (such as
// "--voice ko+m6 --rate 145"), spoken into `folder`, in the script's order. Throws
// std::runtime_error with the reason.
std::vector<std::vector<int16_t>> RecordScript(const std::string& recorder, const std::string& options,
                                               const std::string& script, const std::string& folder);
// The phrase "더스트렐 그만해" spoken by a voice the keyword models never met, through the
// project's recorder (`recorder`); the scene around it. Throws std::runtime_error with the reason.
Scene_t MakeScene(const std::string& recorder, const std::string& folder);
// The scene as the stand-in's source files in `folder`.
void WriteScene(const Scene_t& scene, const std::string& folder);

}  // namespace keyword_run
