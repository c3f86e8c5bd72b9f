#pragma once
// The live source of the simulated microphones: the simulated robot's process renders what the
// four capsules hear, block by block as the robot moves, into the run's shared object "simaudio"
// (named as every IPC object), and the capture devices of any process read it from there. The
// run makes the object of SIM_AUDIO_LIVE_BYTES zero bytes before its processes start; without it
// the devices play their source files.
// A capture device (and the loudspeaker, Take) takes a reader slot when it opens (its read
// position -1: opened, not yet started, so that the devices a program opens together start at one
// frame), its position is the run frame it reads next once it starts (the frames rendered by
// then); stopped after that (an overrun) it holds nobody back until it starts again, as a
// microphone that runs on, with the latest block; it frees the slot when it closes. In a lockstep run the simulator waits, before each
// packet, until every open device has read all it rendered, so that no block is dropped or late.
#include <sys/types.h>

#include <atomic>
#include <climits>
#include <cstdint>

constexpr int SIM_AUDIO_LIVE_CHANNELS = 4;
constexpr int SIM_AUDIO_LIVE_BLOCK_FRAMES = 400;   // the simulator renders 25 ms at a time
constexpr int SIM_AUDIO_LIVE_RING_FRAMES = 65536;  // 4 s
constexpr int SIM_AUDIO_LIVE_READERS = 8;
constexpr int64_t SIM_AUDIO_LIVE_IDLE = INT64_MAX;  // a reader's position while it stands after a start
constexpr int SIM_AUDIO_LIVE_BYTES = 64 + SIM_AUDIO_LIVE_READERS * 32 + SIM_AUDIO_LIVE_RING_FRAMES * 8;

struct SimAudioLiveReader_t {
    std::atomic<int64_t> nPid;     // 0: free
    std::atomic<int64_t> nDevice;  // capture device 0 to 2
    std::atomic<int64_t> nRead;    // run frame it reads next; -1 opened, not started
    std::atomic<int64_t> nWants;   // frames that wake it: it reads once that many are there
};

struct SimAudioLive_t {
    std::atomic<int64_t> nRendered;  // run frames rendered so far, from frame 0
    std::atomic<int64_t> anReserved[7];
    SimAudioLiveReader_t asReader[SIM_AUDIO_LIVE_READERS];
    int16_t anRing[SIM_AUDIO_LIVE_RING_FRAMES * SIM_AUDIO_LIVE_CHANNELS];  // frame f at f % ring
};
static_assert(sizeof(SimAudioLive_t) == SIM_AUDIO_LIVE_BYTES, "the object's layout");
static_assert(std::atomic<int64_t>::is_always_lock_free, "the words are shared between processes");

// The run's object, mapped once per process; null when the run has none.
SimAudioLive_t* SimAudioLiveObject();

// The ring channel that capture device `device`'s channel `channel` carries.
int SimAudioLiveRingChannel(int device, int channel);

// The simulator's side.
class CSimAudioLiveWriter {
public:
    // False when the run has no live object.
    bool Open();
    // Appends `frames` rendered frames (four channels, the ring's order).
    void Publish(const int16_t* samples, int frames);
    // Waits until every open capture device has read all that is rendered, but for fewer frames
    // than wake it (its next read waits for more). False when it gave up:
    // no reader moved for `giveUpMs` of the machine's time (a reader that stopped reading).
    bool WaitForReaders(int giveUpMs);

private:
    SimAudioLive_t* m_psLive = nullptr;
};

// A capture device's side.
class CSimAudioLiveReaderSlot {
public:
    ~CSimAudioLiveReaderSlot() { Release(); }
    // Takes a slot for `device`; false when the run has no live object or every slot is taken.
    // The loudspeaker (`device` -1) takes one as well, so that it plays on the same clock: its
    // position is the run frame at which what it has been given would all be played less its
    // buffer, so the simulator waits while it has room for `wants` frames, as it waits for a
    // microphone with `wants` frames to read. Until it starts it holds nobody back.
    bool Take(int device);
    // The device starts: it reads (plays) from the frames rendered by now on (a microphone
    // started again, from the latest block), once `wants` frames are there (room) each time; the
    // first frame it reads.
    int64_t Start(int64_t wants);
    // Stopped or prepared again: once it has started, it holds nobody back until it starts again.
    void Stand();
    // It has read up to run frame `next`.
    void Read(int64_t next);
    void Release();
    int64_t Rendered() const;
    // Channel `channel` of run frame `frame`, or 0 when the ring no longer holds the frame.
    int16_t Sample(int64_t frame, int ringChannel) const;

private:
    SimAudioLive_t* m_psLive = nullptr;
    int m_nSlot = -1;
    bool m_bStarted = false;
    bool m_bSpeaker = false;
};
