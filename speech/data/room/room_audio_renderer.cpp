/*
 * Mixes the scene block by block: sources get their paths once, when added, and each call then
 * sums them at the capsules, adds the tail, the robot's noise and the floor, and moves the frame
 * counter on. Render runs RenderExact into buffers of its own, then rounds and interleaves. Both
 * advance the same counter and noises, so each block goes through one of them, in order of time.
 */
#include "data/room/room_audio_renderer.h"

#include <cmath>

#include "data/room/room_audio_array.h"

namespace {

// The room comes by value, so a time of 0 set here leaves m_sRoom as it was.
RoomAudioRoom_t WithTail(RoomAudioRoom_t room, bool tail) {
    if (!tail)
        room.m_dRt60 = 0.0;
    return room;
}

// The limits are tested before the cast, because converting a double beyond the range of int16_t
// is undefined: 40000.3 gives 32767.
int16_t Saturated(double value) {
    const double rounded = std::nearbyint(value);
    if (rounded >= 32767.0)
        return 32767;
    if (rounded <= -32768.0)
        return -32768;
    return static_cast<int16_t>(rounded);
}

}  // namespace

CRoomAudioRenderer::CRoomAudioRenderer(const RoomAudioRoom_t& room, uint64_t seed,
                                       const RoomAudioParts_t& parts)
    : m_sRoom(room),
      m_sParts(parts),
      m_oNoise(seed, ROOMAUDIO_CHANNELS),
      m_oFloor(seed, ROOMAUDIO_CHANNELS),
      m_oTail(WithTail(room, parts.m_bTail)) {}

bool CRoomAudioRenderer::Inside(const RoomAudioPoint_t& p) const {
    return p.m_dX >= 0.0 && p.m_dY >= 0.0 && p.m_dZ >= 0.0 && p.m_dX <= m_sRoom.m_dWidth &&
           p.m_dY <= m_sRoom.m_dDepth;
}

bool CRoomAudioRenderer::AddSource(const std::vector<int16_t>& samples, double db,
                                   const RoomAudioPoint_t& place, int64_t start) {
    if (!Inside(place) || !std::isfinite(db))
        return false;
    m_aoSources.emplace_back(samples, db, place, start);
    // Until this call a source has only its direct path; the images behind the walls and the floor
    // need the room.
    m_aoSources.back().SetPaths(m_sRoom, m_sParts.m_bReflections);
    return true;
}

void CRoomAudioRenderer::RenderExact(const RoomAudioPose_t& from, const RoomAudioPose_t& to,
                                     const RobotNoiseState_t& state, int frames, double* const out[]) {
    if (frames <= 0)
        return;
    for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
        for (int n = 0; n < frames; ++n)
            out[c][n] = 0.0;
    }
    // The farthest a listener in the room is from an image of a source: the room's diagonal, twice.
    const double reach =
        2.0 * std::sqrt(m_sRoom.m_dWidth * m_sRoom.m_dWidth + m_sRoom.m_dDepth * m_sRoom.m_dDepth +
                        m_sRoom.m_dHeight * m_sRoom.m_dHeight);
    m_adFeed.assign(static_cast<size_t>(frames), 0.0);
    const RoomAudioPoint_t centre = ROOMAUDIO_Capsule(1, from);
    for (const CRoomAudioSource& source : m_aoSources) {
        if (source.StartFrame() >= m_nFrame + frames || source.EndFrame(reach) < m_nFrame)
            continue;
        for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
            source.AddHeard(m_nFrame, frames, ROOMAUDIO_Capsule(c, from), ROOMAUDIO_Capsule(c, to), out[c]);
        if (m_oTail.Present()) {
            // The feed is delayed by the distance to the centre capsule but not weakened by it:
            // the gain stays 1.
            const double r = ROOMAUDIO_Distance(source.Place(), centre);
            source.AddEmitted(m_nFrame, frames, r * ROOMAUDIO_RATE / ROOMAUDIO_SPEED_OF_SOUND, 1.0,
                              m_adFeed.data());
        }
    }
    // Runs on a feed of zeros too, so that the tail rings on after the last source has ended.
    m_oTail.Add(m_adFeed.data(), frames, out);
    if (m_sParts.m_bRobotNoise)
        m_oNoise.Add(state, frames, out);
    if (m_sParts.m_bFloor)
        m_oFloor.Add(frames, out);
    m_nFrame += frames;
}

void CRoomAudioRenderer::Render(const RoomAudioPose_t& from, const RoomAudioPose_t& to,
                                const RobotNoiseState_t& state, int frames, int16_t* out) {
    if (frames <= 0)
        return;
    double* mix[ROOMAUDIO_CHANNELS];
    for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
        m_adMix[c].resize(static_cast<size_t>(frames));
        mix[c] = m_adMix[c].data();
    }
    RenderExact(from, to, state, frames, mix);
    for (int n = 0; n < frames; ++n) {
        // Channels alternate within a frame: frame 2 of channel 1 goes to index 9.
        for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c)
            out[n * ROOMAUDIO_CHANNELS + c] = Saturated(mix[c][n]);
    }
}
