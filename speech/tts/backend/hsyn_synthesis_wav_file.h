#pragma once
// Speech written as a WAV file (the engine's 44-byte header, 16 kHz mono 16-bit), for the tools.
#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be written whole.
bool TtsWriteWavFile(const std::string& path, const std::vector<int16_t>& samples);
