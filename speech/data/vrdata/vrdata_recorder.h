#pragma once
// Speech for the data set: lines spoken by espeak-ng through the tree's recorder program
// (voice_record), with every phoneme's start sample.
#include <cstdint>
#include <string>
#include <vector>

#include "voice_align.h"
#include "vrdata_plan.h"

namespace OSAC {

struct Recording {
    std::vector<int16_t> samples;  // 16 kHz mono
    std::vector<SpokenPhoneme> phonemes;
};

// Speaks `lines` (UTF-8, none empty) with one speaker setting by running `recorder` in a folder
// of its own under `work`, which is removed again. False with `error` when the recorder fails
// or leaves a line without audio.
bool RecordLines(const std::string& recorder, const SpeakerSetting& speaker,
                 const std::vector<std::string>& lines, const std::string& work,
                 std::vector<Recording>* recordings, std::string* error);

// Runs a program without a shell, its standard output sent to /dev/null, its standard input read
// from `input` and its error output written to `errors` unless they are empty; true when it
// exits 0.
bool RunQuietly(const std::vector<std::string>& arguments, const std::string& input,
                const std::string& errors);

// A whole file of s16le samples; false when it cannot be read or holds an odd number of bytes.
bool ReadSamples(const std::string& path, std::vector<int16_t>* samples);

}  // namespace OSAC
