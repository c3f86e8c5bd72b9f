/*
 * Builds the four-channel audio scene that the keyword tests play and writes it out as the WAV
 * files of three capture sources. MakeScene works in layers whose order matters: noise first,
 * tones over it, the spoken phrase mixed in, then the claps and the microphone tone replacing what
 * lies beneath. The phrase comes from an external recorder program, run through the shell by
 * RecordScript, which reads back its numbered raw files. Failures of the recorder or of writing
 * are thrown as std::runtime_error.
 */
#include "keyword/keyword_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <utility>

#include "audio/sim_audio_wav.h"
#include "clap/clap_test_audio.h"
#include "frontend/wav_file.h"

namespace keyword_run {

namespace {

// Not a voice the keyword models were trained or tested on.
constexpr char kVoice[] = "ko+f5";
constexpr char kPhrase[] = "더스트렐 그만해";

// Replaces the samples in [from, to) rather than mixing into them. The phase counts from frame 0
// of the scene, not from `from`. The range must lie within the channel, as it is not checked.
void AddTone(std::vector<int16_t>* channel, int from, int to, double hz, double amplitude) {
    for (int i = from; i < to; ++i)
        (*channel)[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / RATE)));
}

std::vector<int16_t> Phrase(const std::string& recorder, const std::string& folder) {
    const std::string script = folder + "/phrase.txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the recorder reads it.
    std::ofstream(script) << kPhrase << "\n";
    const std::vector<std::vector<int16_t>> lines =
        RecordScript(recorder, std::string("--voice ") + kVoice, script, folder);
    if (lines.front().empty())
        throw std::runtime_error("the recorder left no phrase in " + folder);
    return lines.front();
}

}  // namespace

std::vector<std::vector<int16_t>> RecordScript(const std::string& recorder, const std::string& options,
                                               const std::string& script, const std::string& folder) {
    // Paths are quoted to survive spaces, while `options` is left bare so that the shell can split
    // it into several arguments.
    const std::string command =
        "'" + recorder + "' " + options + " '" + script + "' '" + folder + "' >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the recorder did not speak the script: " + command);
    std::vector<std::vector<int16_t>> lines;
    // Reads /000.raw, /001.raw and so on until one cannot be read, so a gap in the numbering ends
    // the list.
    for (;;) {
        char name[16];
        std::snprintf(name, sizeof(name), "/%03zu.raw", lines.size());
        std::vector<int16_t> samples;
        if (!FE_ReadRaw16((folder + name).c_str(), &samples))
            break;
        lines.push_back(std::move(samples));
    }
    if (lines.empty())
        throw std::runtime_error("the recorder left no recording in " + folder);
    return lines;
}

Scene_t MakeScene(const std::string& recorder, const std::string& folder) {
    Scene_t scene;
    // A quiet room (35 dB below the phrase's peak) everywhere.
    std::mt19937 rng(61);
    // One generator with a fixed seed runs on through the channels: their noise differs, yet
    // repeats from run to run.
    std::normal_distribution<double> noise(0.0, 200.0);
    for (std::vector<int16_t>& channel : scene.avecChannels) {
        channel.resize(SCENE_FRAMES);
        for (int16_t& sample : channel)
            sample = static_cast<int16_t>(std::lround(noise(rng)));
    }
    const double tones[4] = {250.0, 450.0, 650.0, 1250.0};
    const double lateTones[4] = {330.0, 530.0, 730.0, 930.0};
    for (int k = 0; k < 4; ++k) {
        AddTone(&scene.avecChannels[k], 0, TONES_END, tones[k], 6000.0);
        AddTone(&scene.avecChannels[k], MIC_TONE_END + RATE, SCENE_FRAMES, lateTones[k], 3000.0);
    }

    // The phrase at the recorder's own level.
    const std::vector<int16_t> phrase = Phrase(recorder, folder);
    // Finds the last sample louder than 600, so that a quiet tail of the recording does not count
    // as speech. nPhraseEnd is one past it: last = 20000 gives PHRASE_AT + 20001.
    int last = 0;
    for (size_t i = 0; i < phrase.size(); ++i) {
        const int value = phrase[i];
        if (std::abs(value) > 600)
            last = static_cast<int>(i);
        for (std::vector<int16_t>& channel : scene.avecChannels)
            channel[PHRASE_AT + i] = static_cast<int16_t>(channel[PHRASE_AT + i] + value);
    }
    scene.nPhraseEnd = PHRASE_AT + last + 1;

    // Recorded hand claps in the robot's cleaning noise: a scene that the detector hears from
    // whichever block in its first second it starts at (the detector misses some others).
    ClapAudio::SScene claps;
    claps.seed = 3;
    // Clap times are in seconds from the start of the clap scene, not of the whole scene.
    const double first = static_cast<double>(FIRST_CLAP_AT - CLAP_SCENE_AT) / RATE;
    claps.claps = {first, first + static_cast<double>(SECOND_CLAP_AT - FIRST_CLAP_AT) / RATE};
    claps.seconds = first + 1.5;
    const std::vector<int16_t> clapPcm = ClapAudio::ToPcm(ClapAudio::Scene(claps));
    for (std::vector<int16_t>& channel : scene.avecChannels)
        std::copy(clapPcm.begin(), clapPcm.end(), channel.begin() + CLAP_SCENE_AT);

    // Clears the stretch on every channel, then puts the tone on channels 0 and 2, leaving 1 and 3
    // silent.
    for (int k = 0; k < 4; ++k) {
        std::fill(scene.avecChannels[k].begin() + MIC_TONE_AT, scene.avecChannels[k].begin() + MIC_TONE_END,
                  0);
        if (k == 0 || k == 2)
            AddTone(&scene.avecChannels[k], MIC_TONE_AT, MIC_TONE_END, 800.0, 8000.0);
    }
    return scene;
}

void WriteScene(const Scene_t& scene, const std::string& folder) {
    // Channels 0 and 1 are interleaved: frame 3 goes to elements 6 and 7. Channels 2 and 3 get a
    // mono file each.
    std::vector<int16_t> stereo(2 * static_cast<size_t>(SCENE_FRAMES));
    for (int i = 0; i < SCENE_FRAMES; ++i) {
        stereo[2 * i] = scene.avecChannels[0][i];
        stereo[2 * i + 1] = scene.avecChannels[1][i];
    }
    if (SimAudioWriteWav(folder + "/capture0.wav", 2, RATE, stereo) != 0 ||
        SimAudioWriteWav(folder + "/capture1.wav", 1, RATE, scene.avecChannels[2]) != 0 ||
        SimAudioWriteWav(folder + "/capture2.wav", 1, RATE, scene.avecChannels[3]) != 0)
        throw std::runtime_error("the capture sources could not be written in " + folder);
}

}  // namespace keyword_run
