#pragma once
// The samples of a 16-bit PCM WAV file: the source of a simulated microphone.
#include <cstdint>
#include <string>
#include <vector>

// Reads `path` into `samples` (interleaved). 0; -ENOENT when there is no file (the device then
// captures silence); -EINVAL, with `error` set, when it is not 16-bit PCM at `rate` with
// `channels` channels.
int SimAudioReadWav(const std::string& path, int channels, int rate, std::vector<int16_t>* samples,
                    std::string* error);
