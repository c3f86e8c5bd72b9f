#pragma once
// The loudspeaker as a device driver: a thin object over the PLAYBACK_ functions. The name given
// to Open is not used (the PCM is "default"); the stream stays open for the life of the process.
#include "driver/idevice_driver.h"

struct PLAYBACK_T;

class CPlaybackDriver : public IDeviceDriver {
public:
    CPlaybackDriver() : m_cTargetDev(nullptr) {}
    CPlaybackDriver(const CPlaybackDriver&) = delete;
    CPlaybackDriver& operator=(const CPlaybackDriver&) = delete;

    // parameter: the mode kept in the state.
    int Open(char const* name, int parameter) override;
    int Close() override;                                                 // 0
    int Read(char* buffer, unsigned int length, int parameter) override;  // 0
    // `buffer` is a PlaybackBlock_t (playback.h); `length` and `parameter` are not used.
    int Write(char* buffer, unsigned int length, int parameter) override;
    // code: ePLAYBACK_CONTROL_POWER_ON or _OFF; `argument` is not used.
    int Control(unsigned int code, void* argument) override;
    int Wait(int timeout) override;  // 0

private:
    PLAYBACK_T* m_cTargetDev;
};
