#pragma once
// Microphone capture (RECORD_): up to three ALSA capture devices read block by block into the
// voice input's ring (record_ring.h). One capture set per process: the state is one static block.
#include <alsa/asoundlib.h>

#include <cstdint>

constexpr int RECORD_MAX_DEVICES = 3;
constexpr int RECORD_PERIOD_FRAMES = 400;  // 25 ms at 16 kHz
constexpr int RECORD_NO_BLOCK = 1;         // RECORD_Read: no block within its time-out

struct RECORD_T {
    const char* apszName[RECORD_MAX_DEVICES];
    snd_pcm_t* apHandle[RECORD_MAX_DEVICES];
    int32_t anSpare[3];
    snd_pcm_uframes_t nPeriod;  // frames, as negotiated
};

// channels 2 (device 0 only, `devices` 1) or 4 (all three, `devices` 3). 0 with the state in
// *handle; -1 null handle pointer; -3 no channels; -4 a device count outside 1 to 3; -5 a device
// that does not open or refuses its parameters (what was opened is closed again). A capture that
// is open is closed first.
int RECORD_Open(RECORD_T** handle, const char* const* names, int channels, int devices);
// One 400-frame block from every device appended to `ring` (a RECORD_RING_T). 0; -1 after an
// overrun or a failed read (nothing is appended; the device is prepared again); -2 null ring;
// -5 not open; -6 a device count outside 1 to 3; RECORD_NO_BLOCK when `timeoutMs` (> 0) passed
// before every device had a block (nothing is read: the block waits in the devices). A time-out
// of 0 waits as long as the devices take. `length` and `channels` are unused.
int RECORD_Read(RECORD_T* handle, void* ring, int length, int timeoutMs, int channels, int devices);
// Stops (dropping pending frames) and closes every open device: 0; -1 null handle; -2 a device
// count outside 1 to 3.
int RECORD_Close(RECORD_T* handle, int devices);
