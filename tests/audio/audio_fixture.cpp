/*
 * Gives the audio tests their files, signals and shared ring, all located under the folder named
 * by CLEANER_ROOT. A test writes the configuration first, then puts signals into WAV files as
 * capture sources, lets a driver or an ALSA client run, and reads the tape and journal back to
 * compare. The slowed clock is set during static initialisation, ahead of any test body.
 */
#include "audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "frontend/wav_file.h"
#include "ipc/shrm.h"

namespace audio_test {

namespace {

std::string Root() {
    const char* pcRoot = std::getenv("CLEANER_ROOT");
    return pcRoot != nullptr ? pcRoot : "";
}

// Appends the lowest `bytes` bytes of the value in little-endian order, as WAV headers need: 16000
// in four bytes becomes 80 3E 00 00.
void Put(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The robot clock at a quarter of the wall clock's pace, set before anything reads it: the device
// buffers (400 ms of capture, 128 ms of playback) then last four times as long in real time, so a
// test that a loaded machine holds back does not overrun or underrun them by accident.
[[maybe_unused]] const bool g_bSlowClock = setenv("CLEANER_TIME_SCALE", "0.25", 1) == 0;

}  // namespace

std::string AudioFolder() {
    return Root() + "/usr/data/sim/audio";
}

std::string ConfigPath() {
    return Root() + "/usr/rcfg/sim/asound.conf";
}

void WriteConfig(const std::string& options) {
    const std::string command = std::string("'") + CLEANER_ASOUND_CONF_SCRIPT + "' '" + Root() + "' '" +
                                CLEANER_ALSA_PLUGIN_DIR + "' " + options;
    ASSERT_EQ(0, std::system(command.c_str())) << command;
}

std::vector<int16_t> Signal(int device, int channels, int frames) {
    std::vector<int16_t> samples;
    for (int frame = 0; frame < frames; ++frame) {
        // Each device and channel moves within 1500 of its own multiple of 4000, so the bands
        // never overlap and no sample is zero, which keeps signal and silence apart. Device 1,
        // channel 0 starts at 3 * 4000 - 1500 = 10500. The pattern repeats after 3001 frames.
        for (int channel = 0; channel < channels; ++channel)
            samples.push_back(static_cast<int16_t>((device * 2 + channel + 1) * 4000 +
                                                   (frame * 37 + channel) % 3001 - 1500));
    }
    return samples;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string file = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    Put(&file, 36 + dataBytes, 4);
    file += "WAVEfmt ";
    Put(&file, 16, 4);
    Put(&file, 1, 2);
    Put(&file, static_cast<uint32_t>(channels), 2);
    Put(&file, 16000, 4);
    Put(&file, 16000 * 2 * static_cast<uint32_t>(channels), 4);
    Put(&file, 2 * static_cast<uint32_t>(channels), 2);
    Put(&file, 16, 2);
    file += "data";
    Put(&file, dataBytes, 4);
    for (int16_t sample : samples)
        Put(&file, static_cast<uint16_t>(sample), 2);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

void WriteSource(int device, const std::vector<int16_t>& samples, int channels) {
    WriteWav(AudioFolder() + "/capture" + std::to_string(device) + ".wav", samples, channels);
}

std::vector<int16_t> Tape() {
    return ReadSamples(AudioFolder() + "/played.raw");
}

std::vector<int16_t> ReadSamples(const std::string& path) {
    std::vector<int16_t> samples;
    FE_ReadRaw16(path.c_str(), &samples);
    return samples;
}

std::vector<std::string> Journal() {
    std::ifstream in(AudioFolder() + "/audio.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

long long JournalPosition(const std::string& line) {
    const size_t at = line.rfind(" pos=");
    // The 5 skips the characters of " pos=". A line without a position gives -1.
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 5);
}

int RunAlsaClient(const std::string& commandLine) {
    const std::string command = "ALSA_CONFIG_PATH='" + ConfigPath() + "' " + commandLine;
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CCaptureRing::CCaptureRing()
    : m_hSegment(SHRM_Create(RECORD_RING_NAME, static_cast<int>(sizeof(RECORD_RING_T)))),
      m_pstRing(static_cast<RECORD_RING_T*>(SHRM_GetAddress(m_hSegment))) {}

CCaptureRing::~CCaptureRing() {
    SHRM_Close(m_hSegment);
    SHRM_Destroy(RECORD_RING_NAME);
}

}  // namespace audio_test
