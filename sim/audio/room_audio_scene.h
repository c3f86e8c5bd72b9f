#pragma once
// The room's sound set up from a room file and the runs' options: the room as the renderer sees
// it, the robot's pose in metres, and the sounds played in it ("T,DIST,BEARING,FILE[,DB]" or a
// room's "sound" event), each placed from the robot's pose when it starts and fixed from then on.
#include <string>
#include <vector>

#include "data/room/room_audio_renderer.h"
#include "world/room.h"

struct RoomAudioSound_t {
    double m_dTime = 0.0;  // simulated seconds
    double m_dDistance = 0.0;
    double m_dBearing = 0.0;
    double m_dDb = 65.0;
    std::string m_strFile;  // the path read
    std::string m_strName;  // as the room or the option names it
};

RoomAudioRoom_t ROOMAUDIO_RoomOf(const CRoom& room);
RoomAudioPose_t ROOMAUDIO_PoseOf(const SimPose_t& pose);
// The room's own sounds, in time order; their relative file names are taken from `folder` (the
// room file's).
std::vector<RoomAudioSound_t> ROOMAUDIO_SoundsOf(const CRoom& room, const std::string& folder);
// Parses "T,DIST,BEARING,FILE[,DB]"; an empty reason on success.
std::string ROOMAUDIO_ParseSound(const std::string& text, RoomAudioSound_t* sound);
// The run's frame of a simulated time.
int64_t ROOMAUDIO_FrameOf(double seconds);

// Reads the sound's file into *samples and places it from the robot's `pose` (*place), checking
// the place against the room of `renderer`. An empty reason on success.
std::string ROOMAUDIO_Prepare(const CRoomAudioRenderer& renderer, const RoomAudioSound_t& sound,
                              const RoomAudioPose_t& pose, std::vector<int16_t>* samples,
                              RoomAudioPoint_t* place);
// The same, then plays it in `renderer`; otherwise nothing is added.
std::string ROOMAUDIO_Play(CRoomAudioRenderer* renderer, const RoomAudioSound_t& sound,
                           const RoomAudioPose_t& pose, RoomAudioPoint_t* place);
