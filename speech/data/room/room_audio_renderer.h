#pragma once
// What the robot's four capsules hear in the room, rendered block by block as the robot moves:
// the sources (direct sound, first-order reflections off the walls and the floor, the diffuse
// tail), the robot's own noise from its state and the noise floor, summed in double precision
// and written as 16-bit with saturation, interleaved in the ring's channel order
// (room_audio_array.h). One seed fixes every noise: the same scene, poses and states give the
// same samples when split into the same calls (the capture blocks).
#include <cstdint>
#include <memory>
#include <vector>

#include "data/noise/robot_noise.h"
#include "data/room/room_audio_floor.h"
#include "data/room/room_audio_source.h"
#include "data/room/room_audio_tail.h"
#include "data/room/room_audio_types.h"

// Parts of the scene a test may leave out to look at one of them.
struct RoomAudioParts_t {
    bool m_bReflections = true;
    bool m_bTail = true;
    bool m_bRobotNoise = true;
    bool m_bFloor = true;
};

class CRoomAudioRenderer {
public:
    CRoomAudioRenderer(const RoomAudioRoom_t& room, uint64_t seed, const RoomAudioParts_t& parts = {});

    // A sound played from run frame `start` on at `place`, `db` its level at 1 m. False (and
    // nothing added) when the place lies outside the room's outline or below the floor.
    bool AddSource(const std::vector<int16_t>& samples, double db, const RoomAudioPoint_t& place,
                   int64_t start);
    bool Inside(const RoomAudioPoint_t& place) const;

    // The next `frames` frames into out[frames * 4]; the robot moves from `from` to `to` over them.
    void Render(const RoomAudioPose_t& from, const RoomAudioPose_t& to, const RobotNoiseState_t& state,
                int frames, int16_t* out);
    // The same before the 16-bit rounding, one array per ring channel.
    void RenderExact(const RoomAudioPose_t& from, const RoomAudioPose_t& to, const RobotNoiseState_t& state,
                     int frames, double* const out[]);

    int64_t Frame() const { return m_nFrame; }

private:
    RoomAudioRoom_t m_sRoom;
    RoomAudioParts_t m_sParts;
    std::vector<CRoomAudioSource> m_aoSources;
    CRobotNoise m_oNoise;
    CRoomAudioFloor m_oFloor;
    CRoomAudioTail m_oTail;
    int64_t m_nFrame = 0;
    std::vector<double> m_adFeed;
    std::vector<double> m_adMix[ROOMAUDIO_CHANNELS];
};
