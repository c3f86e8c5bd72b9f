#pragma once
// The robot's microphones: three on a circle of 0.15 m at 60, 180 and 300 degrees from the
// robot's front, and a fourth capsule at the centre, all 90 mm above the floor. The capture's
// channels in the ring's order: 0 microphone 0, 1 the centre, 2 microphone 2, 3 microphone 1.
#include "data/room/room_audio_types.h"

constexpr double ROOMAUDIO_ARRAY_RADIUS = 0.15;
constexpr double ROOMAUDIO_ARRAY_HEIGHT = 0.09;
// A source of the runs' options stands this far above the microphones.
constexpr double ROOMAUDIO_SOURCE_ABOVE = 1.2;

// Where the capsule of ring channel `channel` is, with the robot at `pose`.
RoomAudioPoint_t ROOMAUDIO_Capsule(int channel, const RoomAudioPose_t& pose);

// The point DIST metres away horizontally at BEARING degrees counter-clockwise from the robot's
// front, ROOMAUDIO_SOURCE_ABOVE above its microphones.
RoomAudioPoint_t ROOMAUDIO_PlaceFrom(const RoomAudioPose_t& pose, double distance, double bearing);

double ROOMAUDIO_Distance(const RoomAudioPoint_t& a, const RoomAudioPoint_t& b);
