#pragma once
// One sound in the room: a 16 kHz recording played from a frame of the run's time on, from a
// place fixed in the room, at its level at 1 m (dB SPL, over the recording's RMS). The sound
// reaches a listener through its images too (the walls and the floor mirror the place): each
// path with its length's delay, read between the samples (fractional delay), and 1/r.
#include <cstdint>
#include <vector>

#include "data/room/room_audio_types.h"

// The wall absorption of every reflecting surface.
constexpr double ROOMAUDIO_WALL_ABSORPTION = 0.3;

struct RoomAudioPath_t {
    RoomAudioPoint_t m_sFrom;  // the place or one of its images
    double m_dGain;            // the reflection's loss (1 for the direct sound)
};

class CRoomAudioSource {
public:
    // `samples` at 16 kHz; `start` the run's frame of its first sample.
    CRoomAudioSource(const std::vector<int16_t>& samples, double db, const RoomAudioPoint_t& place,
                     int64_t start);

    // The direct path, then the first-order images of `room` when `reflections`.
    void SetPaths(const RoomAudioRoom_t& room, bool reflections);

    // Adds to `out` (`frames` values, one per run frame from `first`) what the listener hears of
    // this sound: the listener moves from `from` to `to` over the frames.
    void AddHeard(int64_t first, int frames, const RoomAudioPoint_t& from, const RoomAudioPoint_t& to,
                  double* out) const;
    // The sound as it leaves its place at 1 m, delayed by `delay` frames (read linearly), for
    // `frames` run frames from `first`, added to `out` with factor `gain`.
    void AddEmitted(int64_t first, int frames, double delay, double gain, double* out) const;

    // The first run frame after which nothing of it is heard any more by listeners within
    // `reach` metres.
    int64_t EndFrame(double reach) const;
    int64_t StartFrame() const { return m_nStart; }
    const RoomAudioPoint_t& Place() const { return m_sPlace; }

private:
    // The recording at fractional sample `at` (0 its first sample), band-limited interpolation by
    // the taps of `table`;
    // 0 outside it.
    double At(double at, const double* table) const;
    // The same by linear interpolation.
    double Between(double at) const;

    std::vector<double> m_adSamples;  // scaled to the level at 1 m
    RoomAudioPoint_t m_sPlace;
    int64_t m_nStart;
    std::vector<RoomAudioPath_t> m_asPaths;
};
