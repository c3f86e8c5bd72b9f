/*
 * Turns the robot's pose into points in the room: the place of each capsule, and of a source given
 * by distance and bearing, both by adding the heading to an angle counted from the robot's front.
 */
#include "data/room/room_audio_array.h"

#include <cmath>

namespace {

constexpr double kDegrees = M_PI / 180.0;
// The angle of each ring channel's microphone; the centre capsule has none.
constexpr double kAngle[ROOMAUDIO_CHANNELS] = {60.0, 0.0, 300.0, 180.0};
constexpr bool kOnCircle[ROOMAUDIO_CHANNELS] = {true, false, true, true};

}  // namespace

RoomAudioPoint_t ROOMAUDIO_Capsule(int channel, const RoomAudioPose_t& pose) {
    RoomAudioPoint_t p = {pose.m_dX, pose.m_dY, ROOMAUDIO_ARRAY_HEIGHT};
    // A channel outside 0 to 3 gets the centre's place, as channel 1 does. With the robot facing
    // 90 degrees, channel 0 lies at 150: 0.13 m back in x, 0.075 m on in y.
    if (channel >= 0 && channel < ROOMAUDIO_CHANNELS && kOnCircle[channel]) {
        const double a = (pose.m_dTheta + kAngle[channel]) * kDegrees;
        p.m_dX += ROOMAUDIO_ARRAY_RADIUS * std::cos(a);
        p.m_dY += ROOMAUDIO_ARRAY_RADIUS * std::sin(a);
    }
    return p;
}

RoomAudioPoint_t ROOMAUDIO_PlaceFrom(const RoomAudioPose_t& pose, double distance, double bearing) {
    const double a = (pose.m_dTheta + bearing) * kDegrees;
    return {pose.m_dX + distance * std::cos(a), pose.m_dY + distance * std::sin(a),
            ROOMAUDIO_ARRAY_HEIGHT + ROOMAUDIO_SOURCE_ABOVE};
}

double ROOMAUDIO_Distance(const RoomAudioPoint_t& a, const RoomAudioPoint_t& b) {
    const double dx = a.m_dX - b.m_dX, dy = a.m_dY - b.m_dY, dz = a.m_dZ - b.m_dZ;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
