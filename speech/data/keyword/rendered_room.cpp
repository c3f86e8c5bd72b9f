#include "rendered_room.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "data/room/room_audio_array.h"
#include "data/room/room_audio_renderer.h"

namespace OSAC {

namespace {

// The channel the listening job's front end reads.
constexpr int kListeningChannel = 3;
// Neither the robot nor the talker stands closer to a wall.
constexpr double kWallGap = 0.3;

struct SPlacing {
    RoomAudioRoom_t room;
    RoomAudioPose_t robot;
    RoomAudioPoint_t talker;
    double db;
};

// A room, and a robot's pose and a bearing that put the talker inside it: a bearing is drawn
// again until the distance fits across the room that way; a distance that fits no way is
// shortened.
SPlacing Place(uint32_t seed, double rt60Seconds, double distanceMetres) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    SPlacing p;
    p.room.m_dWidth = 3.0 + 4.0 * unit(random);
    p.room.m_dDepth = 3.0 + 4.0 * unit(random);
    p.room.m_dHeight = 2.4 + 0.4 * unit(random);
    p.room.m_dRt60 = rt60Seconds;
    p.db = 60.0 + 10.0 * unit(random);
    const double spanX = p.room.m_dWidth - 2.0 * kWallGap, spanY = p.room.m_dDepth - 2.0 * kWallGap;
    double distance = distanceMetres, dx = 0.0, dy = 0.0, bearing = 0.0;
    for (int tries = 0;; ++tries) {
        bearing = 360.0 * unit(random);
        dx = distance * std::cos(bearing * M_PI / 180.0);
        dy = distance * std::sin(bearing * M_PI / 180.0);
        if (std::fabs(dx) <= spanX && std::fabs(dy) <= spanY)
            break;
        if (tries % 16 == 15)
            distance *= 0.9;
    }
    // The robot anywhere that keeps both inside; it faces a random way, the bearing counted from it.
    const double x = kWallGap - std::fmin(0.0, dx) + (spanX - std::fabs(dx)) * unit(random);
    const double y = kWallGap - std::fmin(0.0, dy) + (spanY - std::fabs(dy)) * unit(random);
    const double theta = 360.0 * unit(random);
    p.robot = {x, y, theta};
    p.talker = ROOMAUDIO_PlaceFrom(p.robot, distance, bearing - theta);
    return p;
}

}  // namespace

std::vector<float> RenderedRoomChannel(const std::vector<int16_t>& samples, size_t start, size_t frames,
                                       uint32_t seed, double rt60Seconds, double distanceMetres) {
    const SPlacing p = Place(seed, rt60Seconds, distanceMetres);
    CRoomAudioRenderer renderer(p.room, seed);
    renderer.AddSource(samples, p.db, p.talker, static_cast<int64_t>(start));
    const RobotNoiseState_t standing;
    std::vector<double> channels[ROOMAUDIO_CHANNELS];
    double* out[ROOMAUDIO_CHANNELS];
    std::vector<float> heard;
    heard.reserve(frames);
    for (size_t at = 0; at < frames; at += ROOMAUDIO_BLOCK_FRAMES) {
        const int n = static_cast<int>(std::min<size_t>(ROOMAUDIO_BLOCK_FRAMES, frames - at));
        for (int c = 0; c < ROOMAUDIO_CHANNELS; ++c) {
            channels[c].resize(static_cast<size_t>(n));
            out[c] = channels[c].data();
        }
        renderer.RenderExact(p.robot, p.robot, standing, n, out);
        heard.insert(heard.end(), channels[kListeningChannel].begin(), channels[kListeningChannel].end());
    }
    return heard;
}

}  // namespace OSAC
