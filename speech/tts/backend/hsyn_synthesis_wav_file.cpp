/*
 * Builds the whole file in memory, header first and samples behind it, then writes it with one
 * call.
 */
#include "hsyn_synthesis_wav_file.h"

#include <algorithm>
#include <cstdio>

#include "hsyn_synthesis_engine.h"

bool TtsWriteWavFile(const std::string& path, const std::vector<int16_t>& samples) {
    std::vector<int16_t> file(TTS_WAV_HEADER_WORDS + samples.size());
    MakeWavHeader(file.data(), static_cast<int>(2 * samples.size()), TTS_SAMPLE_RATE);
    std::copy(samples.begin(), samples.end(), file.begin() + TTS_WAV_HEADER_WORDS);
    FILE* f = std::fopen(path.c_str(), "wb");
    const size_t bytes = 2 * file.size();
    const bool written = f != nullptr && std::fwrite(file.data(), 1, bytes, f) == bytes;
    // The file is closed even after a short write, and a failing close counts as failure.
    return f != nullptr && std::fclose(f) == 0 && written;
}
