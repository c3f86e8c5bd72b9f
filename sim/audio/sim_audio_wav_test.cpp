// The microphone sources: 16-bit PCM WAV files, refused when they do not fit the device.
#include "audio/sim_audio_wav.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put16(std::string* out, unsigned value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first: 16000 is 0x3E80 and becomes the bytes 80 3E 00 00.
void Put32(std::string* out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Builds a file in memory. The byte rate and frame size assume two bytes per sample whatever
// `bits` says, so the 8-bit case differs from the good one in a single field.
std::string Wav(unsigned format, unsigned channels, unsigned rate, unsigned bits,
                const std::vector<int16_t>& data, bool extraChunk) {
    std::string body = "WAVEfmt ";
    Put32(&body, 16);
    Put16(&body, format);
    Put16(&body, channels);
    Put32(&body, rate);
    Put32(&body, rate * channels * 2);
    Put16(&body, channels * 2);
    Put16(&body, bits);
    if (extraChunk) {
        body += "LIST";
        // The size leaves out the pad byte, so a reader that stepped by 3 would land on the pad
        // instead of "data".
        Put32(&body, 3);
        body += "abc";
        body.push_back('\0');  // the pad byte of an odd chunk
    }
    body += "data";
    Put32(&body, static_cast<unsigned>(data.size() * 2));
    for (int16_t sample : data)
        Put16(&body, static_cast<uint16_t>(sample));
    std::string file = "RIFF";
    Put32(&file, static_cast<unsigned>(body.size()));
    return file + body;
}

TEST(SimAudioWav, ReadsTheSamplesOfAFittingFileAndRefusesTheOthers) {
    // Both extremes and negative values, so a lost sign or swapped bytes would show.
    const std::vector<int16_t> samples = {1, -2, 32767, -32768, 0, 77};
    struct Case {
        const char* what;
        std::string file;
        int result;
    };
    // Each refused WAV differs from the first case in one respect. The cut one keeps 50 bytes: the
    // samples start at 44, so 6 of the 12 announced bytes are left.
    const Case cases[] = {
        {"stereo at 16 kHz", Wav(1, 2, 16000, 16, samples, false), 0},
        {"with a chunk before the data", Wav(1, 2, 16000, 16, samples, true), 0},
        {"mono", Wav(1, 1, 16000, 16, samples, false), -EINVAL},
        {"48 kHz", Wav(1, 2, 48000, 16, samples, false), -EINVAL},
        {"8-bit", Wav(1, 2, 16000, 8, samples, false), -EINVAL},
        {"float", Wav(3, 2, 16000, 16, samples, false), -EINVAL},
        {"cut short", Wav(1, 2, 16000, 16, samples, false).substr(0, 50), -EINVAL},
        {"not a WAV file", "hello", -EINVAL},
    };
    // CLEANER_ROOT must be set to a writable folder, since a string cannot be built from null.
    const std::string path = std::string(std::getenv("CLEANER_ROOT")) + "/source.wav";
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
        // New for each case, so an earlier message cannot satisfy the check for an error text.
        std::vector<int16_t> read;
        std::string error;
        EXPECT_EQ(c.result, SimAudioReadWav(path, 2, 16000, &read, &error)) << c.what;
        if (c.result == 0)
            EXPECT_EQ(samples, read) << c.what;
        else
            EXPECT_FALSE(error.empty()) << c.what;
    }
    std::remove(path.c_str());
    std::vector<int16_t> read;
    std::string error;
    EXPECT_EQ(-ENOENT, SimAudioReadWav(path, 2, 16000, &read, &error));
}

// What the writer writes the reader reads back, in pieces or at once; a folder that is not
// there is an error, not an empty file.
TEST(SimAudioWav, WritesWhatItReadsBack) {
    const std::vector<int16_t> samples = {1, -2, 32767, -32768, 0, 77, 5, 6};
    const std::string path = std::string(std::getenv("CLEANER_ROOT")) + "/four.wav";
    CSimAudioWavWriter writer;
    ASSERT_EQ(0, writer.Open(path, 4, 16000));
    // One frame is four samples here, so the second piece starts at sample 4 and Frames() counts
    // 2, not 8.
    ASSERT_EQ(0, writer.Append(samples.data(), 1));
    ASSERT_EQ(0, writer.Append(samples.data() + 4, 1));
    EXPECT_EQ(2, writer.Frames());
    ASSERT_EQ(0, writer.Close());
    std::vector<int16_t> read;
    std::string error;
    ASSERT_EQ(0, SimAudioReadWav(path, 4, 16000, &read, &error)) << error;
    EXPECT_EQ(samples, read);
    // Rewrites the same path as four stereo frames; the four-channel header left by the first
    // writer would be refused by the next read.
    ASSERT_EQ(0, SimAudioWriteWav(path, 2, 16000, samples));
    ASSERT_EQ(0, SimAudioReadWav(path, 2, 16000, &read, &error)) << error;
    EXPECT_EQ(samples, read);
    std::remove(path.c_str());
    EXPECT_EQ(-ENOENT,
              SimAudioWriteWav(std::string(std::getenv("CLEANER_ROOT")) + "/no/such.wav", 1, 16000, samples));
}

}  // namespace
