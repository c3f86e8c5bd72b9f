/*
 * Turns a room file's data and the --source texts into what the renderer takes, in metres and
 * frames. A sound from a room's event and one from an option end in the same struct, and playing
 * either first prepares it: its file is read, then its place is worked out from the robot's pose
 * and tested against the room. Functions that can fail return a reason as text, so callers test it
 * for emptiness.
 */
#include "audio/room_audio_scene.h"

#include <cerrno>
#include <cmath>
#include <sstream>

#include "data/room/room_audio_array.h"
#include "audio/sim_audio_wav.h"
#include "world/text_fields.h"

// The room file's plan is flat, so its height becomes the renderer's depth and the ceiling gives
// the height: 4000 by 3000 mm becomes 4.0 by 3.0 m.
RoomAudioRoom_t ROOMAUDIO_RoomOf(const CRoom& room) {
    RoomAudioRoom_t r;
    r.m_dWidth = room.m_dWidth / 1000.0;
    r.m_dDepth = room.m_dHeight / 1000.0;
    r.m_dHeight = room.m_sCeiling.m_dHeight / 1000.0;
    r.m_dRt60 = room.m_sAcoustics.m_dRt60;
    return r;
}

RoomAudioPose_t ROOMAUDIO_PoseOf(const SimPose_t& pose) {
    return {pose.m_dX / 1000.0, pose.m_dY / 1000.0, pose.m_dTheta};
}

std::vector<RoomAudioSound_t> ROOMAUDIO_SoundsOf(const CRoom& room, const std::string& folder) {
    std::vector<RoomAudioSound_t> sounds;
    for (const SimAction_t& a : room.m_asActions) {
        if (a.m_eKind != eSIMACTION_SOUND)
            continue;
        // Only a relative name gets the folder in front; an absolute one stays as it is. The name
        // as written is kept beside the path for messages.
        const bool relative = !a.m_strFile.empty() && a.m_strFile[0] != '/' && !folder.empty();
        sounds.push_back({a.m_dTime, a.m_dDistance, a.m_dBearing, a.m_dDb,
                          relative ? folder + "/" + a.m_strFile : a.m_strFile, a.m_strFile});
    }
    return sounds;
}

std::string ROOMAUDIO_ParseSound(const std::string& text, RoomAudioSound_t* sound) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    std::string field;
    // A file name cannot hold a comma, and a comma at the very end adds no field: "1,2,0,a.wav,"
    // has four fields and keeps the default level of 65 dB.
    while (std::getline(in, field, ','))
        fields.push_back(field);
    const char* usage = "expected T,DIST,BEARING,FILE[,DB]";
    if (fields.size() < 4 || fields.size() > 5 || fields[3].empty())
        return usage;
    RoomAudioSound_t s;
    s.m_strFile = s.m_strName = fields[3];
    if (!SIMTEXT_Number(fields[0], &s.m_dTime) || !SIMTEXT_Number(fields[1], &s.m_dDistance) ||
        !SIMTEXT_Number(fields[2], &s.m_dBearing) ||
        (fields.size() == 5 && !SIMTEXT_Number(fields[4], &s.m_dDb)))
        return usage;
    // The ranges are tested as a negated "inside", so a NaN, which compares false with everything,
    // would be refused too.
    if (!(s.m_dTime >= 0.0 && s.m_dTime <= 86400.0))
        return "the time must be 0 to 86400 s";
    if (!(s.m_dDistance >= 0.0 && s.m_dDistance <= 30.0))
        return "the distance must be 0 to 30 m";
    if (!(std::fabs(s.m_dBearing) <= 3600.0))
        return "the bearing must be within +-3600 degrees";
    if (!(s.m_dDb >= 0.0 && s.m_dDb <= 130.0))
        return "the level must be 0 to 130 dB";
    *sound = s;
    return "";
}

int64_t ROOMAUDIO_FrameOf(double seconds) {
    return std::llround(seconds * ROOMAUDIO_RATE);
}

std::string ROOMAUDIO_Prepare(const CRoomAudioRenderer& renderer, const RoomAudioSound_t& sound,
                              const RoomAudioPose_t& pose, std::vector<int16_t>* samples,
                              RoomAudioPoint_t* place) {
    std::string error;
    const int err = SimAudioReadWav(sound.m_strFile, 1, ROOMAUDIO_RATE, samples, &error);
    if (err == -ENOENT)
        return sound.m_strFile + ": no such file";
    if (err != 0)
        return error + " (a 16 kHz mono 16-bit WAV file is needed)";
    *place = ROOMAUDIO_PlaceFrom(pose, sound.m_dDistance, sound.m_dBearing);
    if (!renderer.Inside(*place)) {
        std::ostringstream text;
        text << sound.m_strName << ": the place (" << place->m_dX << ", " << place->m_dY
             << ") m lies outside the room";
        return text.str();
    }
    return "";
}

std::string ROOMAUDIO_Play(CRoomAudioRenderer* renderer, const RoomAudioSound_t& sound,
                           const RoomAudioPose_t& pose, RoomAudioPoint_t* place) {
    std::vector<int16_t> samples;
    std::string reason = ROOMAUDIO_Prepare(*renderer, sound, pose, &samples, place);
    // The source is added only once file and place have passed, starting at the sound's own frame:
    // 0.2 s is frame 3200.
    if (reason.empty() &&
        !renderer->AddSource(samples, sound.m_dDb, *place, ROOMAUDIO_FrameOf(sound.m_dTime)))
        reason = sound.m_strName + ": refused";
    return reason;
}
