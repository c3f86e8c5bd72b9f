#pragma once
// The simulated sound devices as the driver tests meet them: their files in the robot root
// (sources, the loudspeaker's tape, the journal), the root's ALSA configuration written anew with
// the faults a test program wants, and the capture ring created as the keyword service creates it.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/record_ring.h"
#include "osal/osal_types.h"

namespace audio_test {

std::string AudioFolder();
std::string ConfigPath();

// Rewrites the root's asound.conf with `options` of asound-conf.sh ("--overrun 1:2000" ...). Call
// before the program's first sound device opens: the configuration is read once per process.
void WriteConfig(const std::string& options);

// A distinct test signal per device and channel, `frames` frames long, as interleaved samples.
std::vector<int16_t> Signal(int device, int channels, int frames);
// Writes the signal as the source of capture device `device` (16 kHz WAV).
void WriteSource(int device, const std::vector<int16_t>& samples, int channels);
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels);

// The 16-bit little-endian samples of a raw file.
std::vector<int16_t> ReadSamples(const std::string& path);
std::vector<int16_t> Tape();
std::vector<std::string> Journal();
// The position (pos=) of a journal line.
long long JournalPosition(const std::string& line);

// Runs a shell command line with the root's configuration as ALSA's only one: the exit status.
int RunAlsaClient(const std::string& commandLine);

// "/ROBO_PCM_SHARED_BUFFER" made by its owner; removed when the object goes.
class CCaptureRing {
public:
    CCaptureRing();
    ~CCaptureRing();
    CCaptureRing(const CCaptureRing&) = delete;
    CCaptureRing& operator=(const CCaptureRing&) = delete;
    RECORD_RING_T* Get() const { return m_pstRing; }

private:
    OSAL_HANDLE m_hSegment;
    RECORD_RING_T* m_pstRing;
};

}  // namespace audio_test
