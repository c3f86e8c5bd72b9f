#pragma once
// Reading the front end's input from a RIFF/WAVE file (16-bit PCM at 16 kHz) or a raw one.
#include <cstdint>
#include <string>
#include <vector>

// The samples of `path`; false with a reason for anything but 16-bit mono 16 kHz PCM.
bool FE_ReadWav16kMono(const char* path, std::vector<int16_t>* samples, std::string* error);
// The first channel of a 16-bit 16 kHz PCM file of any number of channels; false with a reason
// (an empty file, not a WAVE file, not 16-bit PCM, another sample rate) otherwise.
bool FE_ReadWav16kFirstChannel(const char* path, std::vector<int16_t>* samples, std::string* error);
// The samples of a raw file of 16-bit little-endian mono PCM (an odd last byte is left out);
// false, with no samples, when the file does not open.
bool FE_ReadRaw16(const char* path, std::vector<int16_t>* samples);
