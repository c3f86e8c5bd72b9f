#pragma once
// What the room's sound is made from: places in the room's frame (metres, x and y along the room's
// outline, z above the floor), the robot's pose and what runs on it. The capture's scale: 60 dB
// SPL at a microphone is an RMS of 1000 (-30 dBFS).
#include <cstdint>

#include "data/noise/room_audio_scale.h"

constexpr int ROOMAUDIO_CHANNELS = 4;
constexpr int ROOMAUDIO_BLOCK_FRAMES = 400;  // 25 ms, one capture period
constexpr double ROOMAUDIO_SPEED_OF_SOUND = 340.0;

struct RoomAudioPoint_t {
    double m_dX;
    double m_dY;
    double m_dZ;
};

// The robot on the floor: metres and degrees counter-clockwise, as the room file's pose in metres.
struct RoomAudioPose_t {
    double m_dX;
    double m_dY;
    double m_dTheta;
};

// The room as its sound sees it: the outline box (the walls at x = 0, x = width, y = 0,
// y = depth and the floor reflect), the ceiling's height for its volume, the tail's time.
struct RoomAudioRoom_t {
    double m_dWidth = 4.0;
    double m_dDepth = 4.0;
    double m_dHeight = 2.4;
    double m_dRt60 = 0.4;
};
