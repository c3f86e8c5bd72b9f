#pragma once
// Reading the front end's input from a RIFF/WAVE file: 16-bit PCM, mono, 16 kHz.
#include <cstdint>
#include <string>
#include <vector>

// The samples of `path`; false with a reason for anything but 16-bit mono 16 kHz PCM.
bool FE_ReadWav16kMono(const char* path, std::vector<int16_t>* samples, std::string* error);
