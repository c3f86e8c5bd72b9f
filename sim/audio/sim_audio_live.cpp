/*
 * Passes microphone frames from one writer to readers in other processes through a ring in shared
 * memory. The writer puts frames into the ring and then raises the count of rendered frames; a
 * reader takes a slot, starts, and reports how far it has read. From the slots the writer tells
 * whether a reader still has enough unread frames to be waited for. Slots carry their owner's
 * process id, so those of dead processes can be taken back.
 */
#include "audio/sim_audio_live.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "osal/host.h"

namespace {

// Ring channels of each device's channels: "plughw:0,0" microphone 0 and the centre capsule,
// "plughw:0,1" microphone 2, "plughw:0,2" microphone 1.
constexpr int kRingChannel[3][2] = {{0, 1}, {2, -1}, {3, -1}};

// Monotonic time, so that setting the machine's clock neither shortens nor stretches the wait
// below.
int64_t MonotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// The object is looked up once per process and the mapping is kept until the process ends. A
// failure is kept as well: a process that asks before the object exists gets null from then on.
SimAudioLive_t* SimAudioLiveObject() {
    static SimAudioLive_t* const live = []() -> SimAudioLive_t* {
        char name[256];
        // Only a run's object, never one of the machine's names.
        if (HOST_IpcName("simaudio", name, sizeof(name)) == nullptr || name[0] != '/')
            return nullptr;
        // Opened without O_CREAT: the object has to exist already.
        const int fd = shm_open(name, O_RDWR, 0);
        if (fd < 0)
            return nullptr;
        struct stat facts;
        void* memory = MAP_FAILED;
        // The size is checked first because touching mapped pages beyond the object's end would
        // kill the process with SIGBUS.
        if (fstat(fd, &facts) == 0 && facts.st_size >= SIM_AUDIO_LIVE_BYTES)
            memory = mmap(nullptr, SIM_AUDIO_LIVE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return memory == MAP_FAILED ? nullptr : static_cast<SimAudioLive_t*>(memory);
    }();
    return live;
}

int SimAudioLiveRingChannel(int device, int channel) {
    if (device < 0 || device > 2 || channel < 0 || channel > 1)
        return -1;
    return kRingChannel[device][channel];
}

bool CSimAudioLiveWriter::Open() {
    m_psLive = SimAudioLiveObject();
    return m_psLive != nullptr;
}

// Appends interleaved frames at the running count, which never wraps; only the place in the ring
// does. There must be a single writer, as the count is loaded and stored in separate steps. It
// does not wait, so the oldest frames are overwritten whether read or not.
void CSimAudioLiveWriter::Publish(const int16_t* samples, int frames) {
    if (m_psLive == nullptr)
        return;
    int64_t frame = m_psLive->nRendered.load();
    for (int n = 0; n < frames; ++n, ++frame) {
        int16_t* at = &m_psLive->anRing[(frame % SIM_AUDIO_LIVE_RING_FRAMES) * SIM_AUDIO_LIVE_CHANNELS];
        for (int c = 0; c < SIM_AUDIO_LIVE_CHANNELS; ++c)
            at[c] = samples[n * SIM_AUDIO_LIVE_CHANNELS + c];
    }
    // The frames are in the ring before any reader sees them counted.
    m_psLive->nRendered.store(frame);
}

// True when no live reader has to be waited for, false when none has moved for longer than
// giveUpMs.
bool CSimAudioLiveWriter::WaitForReaders(int giveUpMs) {
    if (m_psLive == nullptr)
        return true;
    const int64_t rendered = m_psLive->nRendered.load();
    int64_t lastMoved = MonotonicMs(), lastSum = -2;
    for (;;) {
        bool waiting = false;
        int64_t sum = 0;
        for (SimAudioLiveReader_t& reader : m_psLive->asReader) {
            const int64_t pid = reader.nPid.load();
            if (pid == 0)
                continue;
            if (!HOST_ProcessAlive(pid)) {
                // Its process died holding the slot: it reads no more.
                int64_t held = pid;
                // Cleared only if it still holds the dead process's id, as another process may
                // have taken the slot meanwhile.
                reader.nPid.compare_exchange_strong(held, 0);
                continue;
            }
            const int64_t read = reader.nRead.load();
            const int64_t wants = reader.nWants.load() > 0 ? reader.nWants.load() : 1;
            sum += read == SIM_AUDIO_LIVE_IDLE ? 0 : read;
            // A negative position is a slot taken but not yet started, which holds the writer.
            // Otherwise a reader counts only when it has all it wants: with 1000 rendered, 900
            // read and 160 wanted, it needs more frames, and waiting for it would block both
            // sides.
            waiting = waiting || read < 0 || (read < rendered && rendered - read >= wants);
        }
        if (!waiting)
            return true;
        const int64_t now = MonotonicMs();
        // The sum serves only to notice movement: a change in it starts the time limit anew, so
        // slow readers are not given up.
        if (sum != lastSum) {
            lastSum = sum;
            lastMoved = now;
        } else if (now - lastMoved > giveUpMs) {
            return false;
        }
        struct timespec pause = {0, 50000};
        nanosleep(&pause, nullptr);
    }
}

bool CSimAudioLiveReaderSlot::Take(int device) {
    Release();
    m_psLive = SimAudioLiveObject();
    if (m_psLive == nullptr)
        return false;
    for (int i = 0; i < SIM_AUDIO_LIVE_READERS; ++i) {
        SimAudioLiveReader_t& reader = m_psLive->asReader[i];
        // A slot of a process that died is free as well.
        int64_t held = reader.nPid.load();
        if (held != 0 && !HOST_ProcessAlive(held))
            reader.nPid.compare_exchange_strong(held, 0);
        int64_t free = 0;
        // The exchange from 0 to the own process id claims the slot in one step, so two processes
        // cannot both get it.
        if (reader.nPid.compare_exchange_strong(free, getpid())) {
            reader.nDevice.store(device);
            m_bSpeaker = device < 0;
            // A capture device holds the writer from here until Start, so it misses no frames; the
            // loudspeaker, a negative device, is not waited for yet.
            reader.nRead.store(m_bSpeaker ? SIM_AUDIO_LIVE_IDLE : -1);
            m_nSlot = i;
            m_bStarted = false;
            return true;
        }
    }
    return false;
}

int64_t CSimAudioLiveReaderSlot::Start(int64_t wants) {
    if (m_nSlot < 0)
        return 0;
    // Stored before the position, so that the writer does not judge the new position by the old
    // amount.
    m_psLive->asReader[m_nSlot].nWants.store(wants);
    const int64_t rendered = m_psLive->nRendered.load();
    // Started again, it goes on with the block the devices that ran on are reading now.
    const int64_t first = m_bStarted && !m_bSpeaker && rendered >= SIM_AUDIO_LIVE_BLOCK_FRAMES
                              ? rendered - SIM_AUDIO_LIVE_BLOCK_FRAMES
                              : rendered;
    m_psLive->asReader[m_nSlot].nRead.store(first);
    m_bStarted = true;
    return first;
}

// Lets the writer run on without this reader. A slot not yet started keeps its hold.
void CSimAudioLiveReaderSlot::Stand() {
    if (m_nSlot >= 0 && m_bStarted)
        m_psLive->asReader[m_nSlot].nRead.store(SIM_AUDIO_LIVE_IDLE);
}

void CSimAudioLiveReaderSlot::Read(int64_t next) {
    if (m_nSlot >= 0)
        m_psLive->asReader[m_nSlot].nRead.store(next);
}

void CSimAudioLiveReaderSlot::Release() {
    if (m_nSlot >= 0) {
        // The process id goes last because clearing it frees the slot; a later store could
        // overwrite the next owner's position.
        m_psLive->asReader[m_nSlot].nRead.store(0);
        m_psLive->asReader[m_nSlot].nPid.store(0);
    }
    m_nSlot = -1;
}

int64_t CSimAudioLiveReaderSlot::Rendered() const {
    return m_psLive != nullptr ? m_psLive->nRendered.load() : 0;
}

// Frames not yet rendered, or so old that the ring has overwritten them, read as silence, as do
// channels outside the ring, such as the -1 of a device without a second channel.
int16_t CSimAudioLiveReaderSlot::Sample(int64_t frame, int ringChannel) const {
    const int64_t rendered = Rendered();
    if (m_psLive == nullptr || frame < 0 || frame >= rendered ||
        frame < rendered - SIM_AUDIO_LIVE_RING_FRAMES || ringChannel < 0 ||
        ringChannel >= SIM_AUDIO_LIVE_CHANNELS)
        return 0;
    return m_psLive->anRing[(frame % SIM_AUDIO_LIVE_RING_FRAMES) * SIM_AUDIO_LIVE_CHANNELS + ringChannel];
}
