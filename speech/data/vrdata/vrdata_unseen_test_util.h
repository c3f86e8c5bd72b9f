#pragma once
// For the data-set tests: speech the data set never holds, said by espeak-ng voices outside both
// speaker lists into bare audio files, and the levels that place the speech in a recording.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/nfile_test_util.h"
#include "vrdata_corpus.h"
#include "vrdata_plan.h"
#include "vrdata_recorder.h"

// The mean square of x[from, to).
inline double Power(const std::vector<int16_t>& x, long from, long to) {
    double sum = 0;
    for (long n = from; n < to; ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return to > from ? sum / static_cast<double>(to - from) : 0;
}

// Level in dB of every 10 ms frame from `start` on, `frames` of them.
inline std::vector<double> Envelope(const std::vector<int16_t>& x, long start, long frames) {
    std::vector<double> db;
    for (long f = 0; f < frames; ++f)
        db.push_back(10 * std::log10(1 + Power(x, start + 160 * f, start + 160 * (f + 1))));
    return db;
}

// The lines said by espeak-ng voices outside both speaker lists, each alone and in a hum with
// rumble made here, as bare files (voice by voice, line by line, clean then hum), with where each
// recording's speech lies: where it is loud.
inline void SayInUnseenVoices(const std::vector<std::string>& lines, const std::string& work,
                              const std::string& tag, std::vector<std::string>* files,
                              std::vector<std::pair<long, long>>* speech) {
    for (const char* voice : {"ko+m6", "ko+f5", "ko+m8"}) {
        for (const auto* list : {&OSAC::TrainingVoices(), &OSAC::HeldOutVoices()})
            ASSERT_EQ(std::count(list->begin(), list->end(), voice), 0) << voice;
        std::vector<OSAC::Recording> recordings;
        std::string error;
        ASSERT_TRUE(OSAC::RecordLines(VOICE_RECORD_PATH, {voice, 50, 165}, lines, work, &recordings, &error))
            << error;
        for (size_t i = 0; i < recordings.size(); ++i) {
            const std::vector<int16_t>& said = recordings[i].samples;
            // The loud part: 10 ms frames within 35 dB of the loudest one.
            const std::vector<double> level = Envelope(said, 0, static_cast<long>(said.size()) / 160);
            const double loudest = *std::max_element(level.begin(), level.end());
            long first = -1, last = -1;
            for (size_t f = 0; f < level.size(); ++f)
                if (level[f] > loudest - 35) {
                    first = first < 0 ? static_cast<long>(f) : first;
                    last = static_cast<long>(f);
                }
            const long lead = 4000;
            std::vector<int16_t> x(static_cast<size_t>(lead) + said.size() + 4000, 0);
            std::copy(said.begin(), said.end(), x.begin() + lead);
            double power = 0;
            for (long f = first; f <= last; ++f)
                power += Power(said, 160 * f, 160 * (f + 1)) / static_cast<double>(last - first + 1);
            for (int noisy = 0; noisy < 2; ++noisy) {
                std::vector<int16_t> y = x;
                if (noisy == 1) {
                    // A 100 Hz hum with its harmonics over a slow random rumble, 20 dB below the speech.
                    std::vector<double> noise(y.size());
                    unsigned int seed = 777 + static_cast<unsigned int>(i);
                    double rumble = 0, noisePower = 0;
                    for (size_t n = 0; n < y.size(); ++n) {
                        seed = seed * 1664525u + 1013904223u;
                        rumble = 0.995 * rumble + (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
                        const double t = static_cast<double>(n) / 16000.0;
                        noise[n] = rumble + std::sin(2 * M_PI * 100 * t) + 0.5 * std::sin(2 * M_PI * 300 * t);
                        noisePower += noise[n] * noise[n] / static_cast<double>(y.size());
                    }
                    const double gain = std::sqrt(power / 100.0 / noisePower);
                    for (size_t n = 0; n < y.size(); ++n)
                        y[n] = static_cast<int16_t>(
                            std::max(-32768.0, std::min(32767.0, std::round(y[n] + gain * noise[n]))));
                }
                const std::string name =
                    work + "/" + tag + "-" + voice + "-" + std::to_string(i) + (noisy ? "-hum" : "") + ".raw";
                std::string bytes;
                for (int16_t v : y)
                    bytes += std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
                WriteBytes(name, bytes);
                files->push_back(name);
                speech->push_back({lead + 160 * first, lead + 160 * (last + 1)});
            }
        }
    }
}

// The nine commands said by the voices never seen into a new folder `work` (as
// SayInUnseenVoices, tag "command"), and the phrase each file stands for as OUT/phrases.txt
// writes it (words joined, EUC-KR).
inline void SayCommandsInUnseenVoices(const std::string& work, std::vector<std::string>* files,
                                      std::vector<std::string>* phrases) {
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    std::vector<std::string> lines, said;
    for (const std::vector<std::string>& phrase : OSAC::CommandPhrases()) {
        lines.push_back(OSAC::Joined(phrase, " "));
        std::string text, error;
        ASSERT_TRUE(OSAC::ToEucKr(OSAC::Joined(phrase, ""), &text, &error)) << error;
        said.push_back(text);
    }
    std::vector<std::pair<long, long>> speech;
    SayInUnseenVoices(lines, work, "command", files, &speech);
    for (size_t at = 0; at < files->size(); ++at)
        phrases->push_back(said[(at / 2) % said.size()]);
}

// The same, the clean files and those in the hum apart (in the same order), with the phrase of
// each pair.
inline void SayCommandsInUnseenVoices(const std::string& work, std::vector<std::string>* clean,
                                      std::vector<std::string>* hum, std::vector<std::string>* phrases) {
    std::vector<std::string> files, said;
    SayCommandsInUnseenVoices(work, &files, &said);
    for (size_t at = 0; at + 1 < files.size(); at += 2) {
        clean->push_back(files[at]);
        hum->push_back(files[at + 1]);
        phrases->push_back(said[at]);
    }
}
