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

// A 16-bit PCM WAV file written as it goes; the header gets its sizes when the file is closed.
class CSimAudioWavWriter {
public:
    CSimAudioWavWriter() = default;
    ~CSimAudioWavWriter();
    CSimAudioWavWriter(const CSimAudioWavWriter&) = delete;
    CSimAudioWavWriter& operator=(const CSimAudioWavWriter&) = delete;

    // 0, or a negative errno.
    int Open(const std::string& path, int channels, int rate);
    // `frames` interleaved frames; 0 or a negative errno.
    int Append(const int16_t* samples, int64_t frames);
    // Sets the sizes and closes; 0 or a negative errno.
    int Close();
    bool IsOpen() const { return m_nFd >= 0; }
    int64_t Frames() const { return m_nFrames; }

private:
    int WriteHeader();

    int m_nFd = -1;
    int m_nChannels = 1;
    int m_nRate = 16000;
    int64_t m_nFrames = 0;
};

// The whole file at once; 0 or a negative errno.
int SimAudioWriteWav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples);
