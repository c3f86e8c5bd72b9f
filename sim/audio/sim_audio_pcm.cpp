// ALSA PCM type "cleaner_sim": the robot's microphones and loudspeaker on this machine.
// Capture device N (0 with two channels, 1 and 2 with one) plays captureN.wav from the moment it
// first starts, then silence, a 400-frame block ready every 25 ms of robot time; with the live
// source ({ live 1 }, sim_audio_live.h) it delivers the simulated room's sound instead, each
// block once the simulator has rendered it; playback takes one period each period of robot time
// (with the live source, as the simulator renders, which waits for it as for the microphones)
// and appends what it has played to the loudspeaker's tape. The
// configuration names the device, the folder of its files and the faults a test wants (an overrun per device
// at a source frame: { overrun { 1 800 } }).
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sim_audio_files.h"
#include "audio/sim_audio_live.h"
#include "audio/sim_audio_pace.h"
#include "audio/sim_audio_wav.h"
#include "osal/host.h"

namespace {

constexpr int kCaptureBlockFrames = 400;
constexpr int kBytesPerSample = 2;
// A live device waiting for the simulator's next block looks again this often (machine time).
constexpr int64_t kLiveLookNs = 200000;

struct SimPcm {
    snd_pcm_ioplug_t io;
    std::string strFolder;
    std::string strDevice;  // the name the journal shows
    int nDevice = 0;
    unsigned int nChannels = 1;
    int nTape = -1;                  // playback: the loudspeaker's tape
    std::vector<int16_t> anPending;  // playback: written, not yet played
    long long nPlayed = 0;           // playback: stream frames on the tape
    std::vector<int16_t> anSource;   // capture: interleaved source samples
    long long nOverrunAt = -1;       // capture: source frame of the injected overrun
    bool bOverrunDone = false;
    bool bXrunReported = false;
    snd_pcm_uframes_t nAvailMin = 0;  // frames that wake a waiting caller; 0: one period
    bool bStarted = false;
    int64_t nFirstStartNs = 0;
    long long nSourceBase = 0;  // capture: source frame of stream frame 0
    CSimAudioPace oPace{SIM_AUDIO_RATE, HOST_GetTimeScale()};
    bool bLive = false;  // capture: the simulator's rendered sound, run frames from nSourceBase
    CSimAudioLiveReaderSlot oLive;
};

// The live source's clock paces the microphones and the loudspeaker alike.
bool IsLive(const SimPcm* pcm) {
    return pcm->bLive;
}

SimPcm* Of(snd_pcm_ioplug_t* io) {
    return static_cast<SimPcm*>(io->private_data);
}

bool IsCapture(const snd_pcm_ioplug_t* io) {
    return io->stream == SND_PCM_STREAM_CAPTURE;
}

// A live loudspeaker tells the simulator how far it has been given its sound: the run frame at
// which its buffer would be empty, less the buffer, so that the simulator waits while it has room.
void ShowSpeakerWritten(SimPcm* pcm, long long streamFrames) {
    const long long at = pcm->nSourceBase + streamFrames - static_cast<long long>(pcm->io.buffer_size);
    pcm->oLive.Read(at > 0 ? at : 0);
}

long long Position(SimPcm* pcm, long long streamFrames) {
    return IsCapture(&pcm->io) ? pcm->nSourceBase + streamFrames : SimAudioTapeFrames(pcm->strFolder);
}

void Journal(SimPcm* pcm, const std::string& event, long long streamFrames) {
    SimAudioJournal(pcm->strFolder, pcm->strDevice, event, Position(pcm, streamFrames));
}

void ArmTimer(SimPcm* pcm, int64_t deadlineNs) {
    struct itimerspec when;
    std::memset(&when, 0, sizeof(when));
    if (deadlineNs > 0) {
        when.it_value.tv_sec = deadlineNs / 1000000000LL;
        when.it_value.tv_nsec = deadlineNs % 1000000000LL;
    }
    timerfd_settime(pcm->io.poll_fd, TFD_TIMER_ABSTIME, &when, nullptr);
}

// Frames the device has moved since it started; -EPIPE on an overrun or underrun.
long long DeviceFrames(SimPcm* pcm, int64_t nowNs) {
    snd_pcm_ioplug_t* io = &pcm->io;
    const long long due = IsLive(pcm) ? pcm->oLive.Rendered() - pcm->nSourceBase
                                      : pcm->oPace.UnitsDue(nowNs) * pcm->oPace.UnitFrames();
    const long long appl = static_cast<long long>(io->appl_ptr);
    if (IsCapture(io)) {
        if (pcm->nOverrunAt >= 0 && !pcm->bOverrunDone && pcm->nSourceBase + due > pcm->nOverrunAt) {
            pcm->bOverrunDone = true;
            return -EPIPE;
        }
        const long long keeps = IsLive(pcm) ? SIM_AUDIO_LIVE_RING_FRAMES - kCaptureBlockFrames : LLONG_MAX;
        return due - appl >= static_cast<long long>(io->buffer_size) || due - appl >= keeps ? -EPIPE : due;
    }
    if (due <= appl)
        return due;
    return io->state == SND_PCM_STATE_DRAINING ? appl : -EPIPE;
}

int Start(snd_pcm_ioplug_t* io) {
    SimPcm* pcm = Of(io);
    const int64_t nowNs = SimAudioMonotonicNs();
    const int unit = IsCapture(io) ? kCaptureBlockFrames : static_cast<int>(io->period_size);
    if (IsLive(pcm)) {
        pcm->nSourceBase =
            pcm->oLive.Start(static_cast<int64_t>(pcm->nAvailMin > 0 ? pcm->nAvailMin : io->period_size));
        if (!IsCapture(io))
            ShowSpeakerWritten(pcm, static_cast<long long>(io->appl_ptr));
    } else if (!pcm->bStarted) {
        pcm->bStarted = true;
        pcm->nFirstStartNs = nowNs;
    } else if (IsCapture(io)) {
        // The microphone kept running while the stream stood: the source goes on where its clock is.
        CSimAudioPace oSinceFirst = pcm->oPace;
        oSinceFirst.Start(pcm->nFirstStartNs, unit);
        pcm->nSourceBase = oSinceFirst.UnitsDue(nowNs) * unit;
    }
    pcm->oPace.Start(nowNs, unit);
    pcm->bXrunReported = false;
    ArmTimer(pcm, IsLive(pcm) ? nowNs + kLiveLookNs : pcm->oPace.DeadlineNs(1));
    return 0;
}

int Stop(snd_pcm_ioplug_t* io) {
    ArmTimer(Of(io), 0);
    Of(io)->oLive.Stand();
    return 0;
}

// The loudspeaker has played up to stream frame `frames`: those go on the tape. Frames written
// but never played (a stream dropped before its end) never reach it.
void Play(SimPcm* pcm, long long frames) {
    const long long pending = static_cast<long long>(pcm->anPending.size());
    const long long count = frames - pcm->nPlayed < pending ? frames - pcm->nPlayed : pending;
    if (count <= 0)
        return;
    const size_t bytes = static_cast<size_t>(count) * kBytesPerSample;
    if (write(pcm->nTape, pcm->anPending.data(), bytes) != static_cast<ssize_t>(bytes))
        SNDERR("cleaner_sim: the tape was not written whole");
    pcm->anPending.erase(pcm->anPending.begin(), pcm->anPending.begin() + count);
    pcm->nPlayed += count;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io) {
    SimPcm* pcm = Of(io);
    if (io->state != SND_PCM_STATE_RUNNING && io->state != SND_PCM_STATE_DRAINING)
        return static_cast<snd_pcm_sframes_t>(io->hw_ptr % io->buffer_size);
    const long long frames = DeviceFrames(pcm, SimAudioMonotonicNs());
    if (!IsCapture(io))
        Play(pcm, frames < 0 ? static_cast<long long>(io->appl_ptr) : frames);  // an underrun played it all
    if (frames < 0) {
        if (!pcm->bXrunReported)
            Journal(pcm, "xrun", static_cast<long long>(io->hw_ptr));
        pcm->bXrunReported = true;
        return frames;
    }
    return static_cast<snd_pcm_sframes_t>(frames % static_cast<long long>(io->buffer_size));
}

// Stream position of the frames at `offset`: the application's position for read/write access,
// the buffer position for mmap access.
long long StreamFrame(snd_pcm_ioplug_t* io, snd_pcm_uframes_t offset) {
    const long long appl = static_cast<long long>(io->appl_ptr);
    if (io->access == SND_PCM_ACCESS_RW_INTERLEAVED)
        return appl;
    const long long size = static_cast<long long>(io->buffer_size);
    return appl + ((static_cast<long long>(offset) - appl % size) % size + size) % size;
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                           snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    SimPcm* pcm = Of(io);
    char* pcData = static_cast<char*>(areas[0].addr) + (areas[0].first + areas[0].step * offset) / 8;
    const size_t bytes = size * pcm->nChannels * kBytesPerSample;
    if (!IsCapture(io)) {
        const int16_t* pnData = reinterpret_cast<const int16_t*>(pcData);
        pcm->anPending.insert(pcm->anPending.end(), pnData, pnData + bytes / kBytesPerSample);
        if (IsLive(pcm) && (io->state == SND_PCM_STATE_RUNNING || io->state == SND_PCM_STATE_DRAINING))
            ShowSpeakerWritten(pcm, StreamFrame(io, offset) + static_cast<long long>(size));
        return static_cast<snd_pcm_sframes_t>(size);
    }
    if (IsLive(pcm)) {
        const long long frame = pcm->nSourceBase + StreamFrame(io, offset);
        int16_t* pnData = reinterpret_cast<int16_t*>(pcData);
        for (snd_pcm_uframes_t n = 0; n < size; ++n) {
            for (unsigned int c = 0; c < pcm->nChannels; ++c)
                pnData[n * pcm->nChannels + c] =
                    pcm->oLive.Sample(frame + static_cast<long long>(n),
                                      SimAudioLiveRingChannel(pcm->nDevice, static_cast<int>(c)));
        }
        pcm->oLive.Read(frame + static_cast<long long>(size));
        return static_cast<snd_pcm_sframes_t>(size);
    }
    const long long first = (pcm->nSourceBase + StreamFrame(io, offset)) * pcm->nChannels;
    const long long available = static_cast<long long>(pcm->anSource.size()) - first;
    const long long wanted = static_cast<long long>(size * pcm->nChannels);
    const long long copied = available <= 0 ? 0 : (available < wanted ? available : wanted);
    if (copied > 0)
        std::memcpy(pcData, &pcm->anSource[first], copied * kBytesPerSample);
    std::memset(pcData + copied * kBytesPerSample, 0, (wanted - copied) * kBytesPerSample);
    return static_cast<snd_pcm_sframes_t>(size);
}

int PollRevents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents) {
    SimPcm* pcm = Of(io);
    uint64_t nExpired = 0;
    if (nfds > 0 && (pfd[0].revents & POLLIN))
        (void)!read(io->poll_fd, &nExpired, sizeof(nExpired));
    *revents = 0;
    if (io->state != SND_PCM_STATE_RUNNING && io->state != SND_PCM_STATE_DRAINING) {
        *revents = IsCapture(io) ? POLLIN : POLLOUT;
        return 0;
    }
    // Draining, the loudspeaker gets no more sound: it holds the simulator back no longer.
    if (io->state == SND_PCM_STATE_DRAINING)
        pcm->oLive.Stand();
    const int64_t nowNs = SimAudioMonotonicNs();
    const bool bOverrunDone = pcm->bOverrunDone;
    const long long frames = DeviceFrames(pcm, nowNs);
    pcm->bOverrunDone = bOverrunDone;  // only the pointer reports the fault
    const long long appl = static_cast<long long>(io->appl_ptr);
    const snd_pcm_uframes_t avail_min = pcm->nAvailMin > 0 ? pcm->nAvailMin : io->period_size;
    const long long avail =
        IsCapture(io) ? frames - appl : static_cast<long long>(io->buffer_size) - (appl - frames);
    // An xrun wakes the caller too: its next look at the pointer reports it.
    if (frames < 0 || avail >= static_cast<long long>(avail_min) ||
        (io->state == SND_PCM_STATE_DRAINING && frames >= appl))
        *revents = IsCapture(io) ? POLLIN : POLLOUT;
    ArmTimer(pcm, IsLive(pcm) ? nowNs + kLiveLookNs : pcm->oPace.DeadlineNs(pcm->oPace.UnitsDue(nowNs) + 1));
    return 0;
}

int Prepare(snd_pcm_ioplug_t* io) {
    SimPcm* pcm = Of(io);
    pcm->oLive.Stand();
    pcm->anPending.clear();
    pcm->nPlayed = 0;
    return 0;
}

int SwParams(snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params) {
    snd_pcm_uframes_t avail_min = 0;
    if (snd_pcm_sw_params_get_avail_min(params, &avail_min) == 0)
        Of(io)->nAvailMin = avail_min;
    return 0;
}

int Close(snd_pcm_ioplug_t* io) {
    SimPcm* pcm = Of(io);
    Journal(pcm, IsCapture(io) ? "close capture" : "close playback", static_cast<long long>(io->hw_ptr));
    if (pcm->nTape >= 0)
        close(pcm->nTape);
    close(io->poll_fd);
    delete pcm;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t callbacks;
    std::memset(&callbacks, 0, sizeof(callbacks));
    callbacks.start = Start;
    callbacks.stop = Stop;
    callbacks.pointer = Pointer;
    callbacks.transfer = Transfer;
    callbacks.close = Close;
    callbacks.sw_params = SwParams;
    callbacks.prepare = Prepare;
    callbacks.poll_revents = PollRevents;
    return callbacks;
}();

int Constrain(SimPcm* pcm) {
    static const unsigned int kAccess[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
    static const unsigned int kFormat[] = {SND_PCM_FORMAT_S16_LE};
    const unsigned int frameBytes = pcm->nChannels * kBytesPerSample;
    snd_pcm_ioplug_t* io = &pcm->io;
    // A live device counts what the application has read as read: only read/write access lets
    // it see that (mmap access fills its buffer ahead of the application).
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, IsLive(pcm) ? 1 : 2, kAccess);
    if (err == 0)
        err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, kFormat);
    if (err == 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, pcm->nChannels, pcm->nChannels);
    if (err == 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, SIM_AUDIO_RATE, SIM_AUDIO_RATE);
    if (err == 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16 * frameBytes,
                                              16384 * frameBytes);
    if (err == 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    if (err == 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 32 * frameBytes,
                                              262144 * frameBytes);
    return err;
}

// Reads the configuration of one device into `pcm`; 0 or a negative errno.
int Configure(SimPcm* pcm, snd_config_t* conf) {
    snd_config_t* overrun = nullptr;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* node = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(node, &id) < 0)
            continue;
        if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 || std::strcmp(id, "hint") == 0)
            continue;
        if (std::strcmp(id, "device") == 0) {
            long value = 0;
            if (snd_config_get_integer(node, &value) < 0)
                return -EINVAL;
            pcm->nDevice = static_cast<int>(value);
        } else if (std::strcmp(id, "folder") == 0) {
            const char* text = nullptr;
            if (snd_config_get_string(node, &text) < 0)
                return -EINVAL;
            pcm->strFolder = text;
        } else if (std::strcmp(id, "live") == 0) {
            long value = 0;
            if (snd_config_get_integer(node, &value) < 0)
                return -EINVAL;
            pcm->bLive = value != 0;
        } else if (std::strcmp(id, "overrun") == 0) {
            // Read after the loop: the device number may come later.
            overrun = node;
        } else {
            SNDERR("cleaner_sim: unknown field %s", id);
            return -EINVAL;
        }
    }
    if (pcm->strFolder.empty()) {
        SNDERR("cleaner_sim: no folder");
        return -EINVAL;
    }
    snd_config_t* at = nullptr;
    if (overrun != nullptr && snd_config_search(overrun, std::to_string(pcm->nDevice).c_str(), &at) == 0) {
        long frame = -1;
        if (snd_config_get_integer(at, &frame) < 0)
            return -EINVAL;
        pcm->nOverrunAt = frame;
    }
    return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) SND_PCM_PLUGIN_DEFINE_FUNC(cleaner_sim) {
    (void)root;
    SimPcm* pcm = new SimPcm();
    int err = Configure(pcm, conf);
    if (err == 0 && stream == SND_PCM_STREAM_CAPTURE) {
        if (pcm->nDevice < 0 || pcm->nDevice >= SIM_AUDIO_CAPTURE_DEVICES) {
            SNDERR("cleaner_sim: no capture device %d", pcm->nDevice);
            err = -ENOENT;
        } else {
            pcm->nChannels = pcm->nDevice == 0 ? 2 : 1;
            pcm->strDevice = "plughw:0," + std::to_string(pcm->nDevice);
            std::string error;
            if (pcm->bLive) {
                if (!pcm->oLive.Take(pcm->nDevice)) {
                    SNDERR(
                        "cleaner_sim: no live source for %s (the run's object \"simaudio\" is missing or "
                        "full)",
                        pcm->strDevice.c_str());
                    err = -ENODEV;
                }
            } else {
                err =
                    SimAudioReadWav(SimAudioSourcePath(pcm->strFolder, pcm->nDevice),
                                    static_cast<int>(pcm->nChannels), SIM_AUDIO_RATE, &pcm->anSource, &error);
                if (err == -ENOENT)
                    err = 0;
                else if (err < 0)
                    SNDERR("cleaner_sim: %s", error.c_str());
            }
        }
    } else if (err == 0) {
        pcm->strDevice = "default";
        pcm->nTape =
            open(SimAudioTapePath(pcm->strFolder).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (pcm->nTape < 0) {
            err = -errno;
        } else if (pcm->bLive && !pcm->oLive.Take(-1)) {
            SNDERR(
                "cleaner_sim: no live source for the loudspeaker (the run's object \"simaudio\" is missing "
                "or full)");
            err = -ENODEV;
        }
    }
    if (err < 0) {
        if (pcm->nTape >= 0)
            close(pcm->nTape);
        delete pcm;
        return err;
    }
    pcm->io.version = SND_PCM_IOPLUG_VERSION;
    pcm->io.name = "Simulated robot sound device";
    pcm->io.flags = SND_PCM_IOPLUG_FLAG_MONOTONIC;
    pcm->io.poll_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    pcm->io.poll_events = POLLIN;
    pcm->io.mmap_rw = 0;
    pcm->io.callback = &kCallbacks;
    pcm->io.private_data = pcm;
    err = pcm->io.poll_fd < 0 ? -errno : snd_pcm_ioplug_create(&pcm->io, name, stream, mode);
    if (err < 0) {
        if (pcm->io.poll_fd >= 0)
            close(pcm->io.poll_fd);
        if (pcm->nTape >= 0)
            close(pcm->nTape);
        delete pcm;
        return err;
    }
    err = Constrain(pcm);
    if (err < 0) {
        snd_pcm_ioplug_delete(&pcm->io);
        return err;
    }
    Journal(pcm,
            stream == SND_PCM_STREAM_CAPTURE ? "open capture channels=" + std::to_string(pcm->nChannels)
                                             : std::string("open playback"),
            0);
    *pcmp = pcm->io.pcm;
    return 0;
}

__attribute__((visibility("default"))) SND_PCM_PLUGIN_SYMBOL(cleaner_sim)

}  // extern "C"
