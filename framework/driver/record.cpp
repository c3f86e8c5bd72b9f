#include "driver/record.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "driver/audio_alsa.h"
#include "driver/record_ring.h"
#include "osal/debug.h"

namespace {

constexpr unsigned int kRate = 16000;
constexpr unsigned int kPeriods = 16;
constexpr snd_pcm_uframes_t kMaxPeriod = 4096;
constexpr int kFirstDeviceChannels = 2;

RECORD_T g_stRecord;
// One block per device as it was read: device 0 interleaved stereo, the others mono.
int16_t g_anBlock[RECORD_MAX_DEVICES][kMaxPeriod * kFirstDeviceChannels];

unsigned int DeviceChannels(int device) {
    return device == 0 ? kFirstDeviceChannels : 1;
}

void CloseDevices(RECORD_T* record) {
    for (snd_pcm_t*& pHandle : record->apHandle) {
        if (pHandle != nullptr) {
            snd_pcm_drop(pHandle);
            snd_pcm_close(pHandle);
            pHandle = nullptr;
        }
    }
}

// Copies `count` frames into the ring at its write index, wrapping at its end, and only then
// publishes the new index, so that no reader sees an index ahead of its samples.
void Append(RECORD_RING_T* ring, const int16_t (*frames)[RECORD_RING_CHANNELS], uint32_t count) {
    const uint32_t index = __atomic_load_n(&ring->nWriteIndex, __ATOMIC_RELAXED) % RECORD_RING_FRAMES;
    const uint32_t first = count < RECORD_RING_FRAMES - index ? count : RECORD_RING_FRAMES - index;
    std::memcpy(ring->anFrames[index], frames, first * sizeof(frames[0]));
    std::memcpy(ring->anFrames[0], frames + first, (count - first) * sizeof(frames[0]));
    __atomic_store_n(&ring->nWriteIndex, (index + count) % RECORD_RING_FRAMES, __ATOMIC_RELEASE);
}

}  // namespace

int RECORD_Open(RECORD_T** handle, const char* const* names, int channels, int devices) {
    if (handle == nullptr || names == nullptr) {
        DEBG_AssertFailed("ppHandle", "RECORD_Open", __LINE__);
        return -1;
    }
    if (channels == 0) {
        DEBG_Print(eDEBG_INFO, "RECORD_Open : Channel is zero - don't open\n");
        return -3;
    }
    if (devices < 1 || devices > RECORD_MAX_DEVICES) {
        DEBG_Print(eDEBG_INFO, "RECORD_Open : device value is wrong - don't open\n");
        return -4;
    }
    // One capture set per process: opening again replaces the devices that are open.
    CloseDevices(&g_stRecord);
    for (int device = 0; device < devices; ++device)
        g_stRecord.apszName[device] = names[device];
    g_stRecord.nPeriod = RECORD_PERIOD_FRAMES;
    for (int device = 0; device < devices; ++device) {
        snd_pcm_uframes_t period = RECORD_PERIOD_FRAMES;
        const int err = AUDIO_OpenPcm(&g_stRecord.apHandle[device], names[device], SND_PCM_STREAM_CAPTURE);
        if (err < 0 ||
            AUDIO_SetParams(g_stRecord.apHandle[device], DeviceChannels(device), kRate, &period, kPeriods,
                            false) != 0 ||
            period > kMaxPeriod) {
            DEBG_Print(eDEBG_ERROR, "RECORD_Open : cannot open %s for capture (%s)\n", names[device],
                       err < 0 ? snd_strerror(err) : "parameters refused");
            if (err < 0)
                g_stRecord.apHandle[device] = nullptr;
            CloseDevices(&g_stRecord);
            return -5;
        }
        g_stRecord.nPeriod = period;
    }
    for (int device = devices - 1; device >= 0; --device)
        snd_pcm_start(g_stRecord.apHandle[device]);
    *handle = &g_stRecord;
    return 0;
}

namespace {

int64_t MonotonicMs() {
    struct timespec now = {0, 0};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// True when the device has a block to read (or an error for the read to report) by `deadlineMs`
// of the machine's monotonic clock. The deadline holds however often the device's descriptors
// wake without a block (snd_pcm_wait would start its time-out again each time). A device
// prepared again after an overrun is started first: a stream that stands never fills.
bool BlockReady(snd_pcm_t* pHandle, snd_pcm_uframes_t period, int64_t deadlineMs) {
    if (snd_pcm_state(pHandle) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(pHandle);
    struct pollfd asFd[8];
    const int nFds = snd_pcm_poll_descriptors(pHandle, asFd, 8);
    for (;;) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pHandle);
        if (avail < 0 || static_cast<snd_pcm_uframes_t>(avail) >= period || nFds <= 0)
            return true;
        const int64_t remaining = deadlineMs - MonotonicMs();
        if (remaining <= 0)
            return false;
        if (poll(asFd, static_cast<nfds_t>(nFds), static_cast<int>(remaining)) < 0 && errno != EINTR)
            return true;
        unsigned short revents = 0;
        if (snd_pcm_poll_descriptors_revents(pHandle, asFd, static_cast<unsigned int>(nFds), &revents) < 0 ||
            (revents & (POLLERR | POLLNVAL)) != 0)
            return true;
    }
}

}  // namespace

int RECORD_Read(RECORD_T* handle, void* ring, int, int timeoutMs, int, int devices) {
    if (devices < 1 || devices > RECORD_MAX_DEVICES) {
        DEBG_Print(eDEBG_ERROR, "%s - wrong nDevice Value (%d)\n", "RECORD_Read", devices);
        return -6;
    }
    if (ring == nullptr) {
        DEBG_AssertFailed("pRing", "RECORD_Read", __LINE__);
        return -2;
    }
    if (handle == nullptr || handle->apHandle[0] == nullptr) {
        DEBG_AssertFailed("pHandle", "RECORD_Read", __LINE__);
        return -5;
    }
    const snd_pcm_uframes_t period = handle->nPeriod;
    if (timeoutMs > 0) {
        // Nothing is read until every device has its block: a device that has none yet keeps
        // the others' blocks for the next call.
        const int64_t deadlineMs = MonotonicMs() + timeoutMs;
        for (int device = 0; device < devices; ++device) {
            if (!BlockReady(handle->apHandle[device], period, deadlineMs))
                return RECORD_NO_BLOCK;
        }
    }
    snd_pcm_sframes_t anRead[RECORD_MAX_DEVICES] = {0, 0, 0};
    for (int device = 0; device < devices; ++device) {
        anRead[device] = snd_pcm_readi(handle->apHandle[device], g_anBlock[device], period);
        if (anRead[device] > 0 && static_cast<snd_pcm_uframes_t>(anRead[device]) != period) {
            DEBG_Print(eDEBG_INFO, "=========== XRUN OCURRED!!!!!! ===========\n");
            DEBG_Print(eDEBG_INFO, "[ALSA WARNING] <%s> NOT_ENOUGH_DATA(%d)\n", handle->apszName[device],
                       static_cast<int>(anRead[device]));
            DEBG_Print(eDEBG_INFO, "=========== XRUN OCURRED!!!!!! ===========\n");
        }
    }
    bool bOverrun = false;
    for (int device = 0; device < devices; ++device) {
        if (anRead[device] >= 1)
            continue;
        bOverrun = true;
        DEBG_Print(eDEBG_INFO, "=========== XRUN OCCURRED!!!!!! ===========\n");
        DEBG_Print(eDEBG_INFO, "'#%d driver' XRUN OCCURRED!!!!!!\n", device);
        if (snd_pcm_prepare(handle->apHandle[device]) < 0)
            DEBG_Print(eDEBG_INFO,
                       "======= [ALSA ERROR] Cannot prepare PCM for use([Device #%d]) !!!!!! =======\n",
                       device);
    }
    if (bOverrun)
        return -1;
    static int16_t s_anFrames[kMaxPeriod][RECORD_RING_CHANNELS];
    const snd_pcm_sframes_t count = anRead[0];
    for (snd_pcm_sframes_t frame = 0; frame < count; ++frame) {
        s_anFrames[frame][0] = g_anBlock[0][2 * frame];
        s_anFrames[frame][1] = g_anBlock[0][2 * frame + 1];
        // A device that delivered fewer frames than device 0 gives silence for the rest.
        s_anFrames[frame][2] = devices == RECORD_MAX_DEVICES && frame < anRead[1] ? g_anBlock[1][frame] : 0;
        s_anFrames[frame][3] = devices == RECORD_MAX_DEVICES && frame < anRead[2] ? g_anBlock[2][frame] : 0;
    }
    Append(static_cast<RECORD_RING_T*>(ring), s_anFrames, static_cast<uint32_t>(count));
    return 0;
}

int RECORD_Close(RECORD_T* handle, int devices) {
    if (handle == nullptr)
        return -1;
    if (devices < 1 || devices > RECORD_MAX_DEVICES)
        return -2;
    CloseDevices(handle);
    return 0;
}
