// room_audio: the four microphone channels of a robot standing at a pose in a room, with the
// room's own sounds and those given here, as a 16 kHz four-channel WAV file in the capture's
// ring order. The same scene and seed give the samples a simulated run's mics.wav holds for a
// robot standing there.
//   room_audio ROOM X Y THETA [--seconds S] [--cleaning] [--seed N]
//              [--source T,DIST,BEARING,FILE[,DB]]... OUT.wav
// X, Y in mm and THETA in degrees, as the room file's poses; --cleaning runs the suction and the
// brush at their normal speeds; --seconds defaults to 5, --seed to 1.
// Exit status: 0 written, 1 refused input (a room or sound that does not read, a place outside
// the room, an unwritable output), 2 usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/room_audio_scene.h"
#include "audio/sim_audio_wav.h"
#include "world/room_reader.h"
#include "world/text_fields.h"

namespace {

constexpr int kAgitatorNormal = 1000;

int Usage(const char* reason) {
    std::fprintf(stderr, "room_audio: %s\n", reason);
    std::fprintf(stderr,
                 "usage: room_audio ROOM X Y THETA [--seconds S] [--cleaning] [--seed N]\n"
                 "                  [--source T,DIST,BEARING,FILE[,DB]]... OUT.wav\n");
    return 2;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::vector<RoomAudioSound_t> sounds;
    double seconds = 5.0, seed = 1.0;
    bool cleaning = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = arg == "--seconds" || arg == "--seed" || arg == "--source";
        if (valued && i + 1 >= argc)
            return Usage((arg + " needs a value").c_str());
        if (arg == "--seconds") {
            if (!SIMTEXT_Number(argv[++i], &seconds) || !(seconds > 0.0 && seconds <= 3600.0))
                return Usage("--seconds must be a number of seconds, above 0 and at most 3600");
        } else if (arg == "--seed") {
            if (!SIMTEXT_Number(argv[++i], &seed) || seed < 0.0 ||
                seed != static_cast<double>(static_cast<uint64_t>(seed)))
                return Usage("--seed must be a whole number");
        } else if (arg == "--source") {
            RoomAudioSound_t sound;
            const std::string reason = ROOMAUDIO_ParseSound(argv[++i], &sound);
            if (!reason.empty())
                return Usage(("--source " + std::string(argv[i]) + ": " + reason).c_str());
            sounds.push_back(sound);
        } else if (arg == "--cleaning") {
            cleaning = true;
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9') && arg[1] != '.') {
            return Usage(("unknown option " + arg).c_str());
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 5)
        return Usage("expected ROOM X Y THETA and OUT.wav");
    SimPose_t pose;
    if (!SIMTEXT_Number(positional[1], &pose.m_dX) || !SIMTEXT_Number(positional[2], &pose.m_dY) ||
        !SIMTEXT_Number(positional[3], &pose.m_dTheta))
        return Usage("X Y THETA must be numbers (mm, mm, degrees)");

    CRoom room;
    std::string error;
    if (CRoomReader::ReadFile(positional[0].c_str(), &room, &error) != 0) {
        std::fprintf(stderr, "room_audio: %s\n", error.c_str());
        return 1;
    }
    if (pose.m_dX < 0.0 || pose.m_dY < 0.0 || pose.m_dX > room.m_dWidth || pose.m_dY > room.m_dHeight) {
        std::fprintf(stderr, "room_audio: the robot at (%g, %g) mm stands outside the room\n", pose.m_dX,
                     pose.m_dY);
        return 1;
    }
    CRoomAudioRenderer renderer(ROOMAUDIO_RoomOf(room), static_cast<uint64_t>(seed));
    const RoomAudioPose_t at = ROOMAUDIO_PoseOf(pose);
    // The room's sounds first, then the options', each group in time order: as a run plays them.
    std::vector<RoomAudioSound_t> played = ROOMAUDIO_SoundsOf(room, FolderOf(positional[0]));
    played.insert(played.end(), sounds.begin(), sounds.end());
    std::stable_sort(played.begin(), played.end(), [](const RoomAudioSound_t& a, const RoomAudioSound_t& b) {
        return a.m_dTime < b.m_dTime;
    });
    for (const RoomAudioSound_t& sound : played) {
        RoomAudioPoint_t place;
        const std::string reason = ROOMAUDIO_Play(&renderer, sound, at, &place);
        if (!reason.empty()) {
            std::fprintf(stderr, "room_audio: %s\n", reason.c_str());
            return 1;
        }
    }
    RobotNoiseState_t state;
    if (cleaning) {
        state.m_nSuctionSpeed = ROBOTNOISE_SUCTION_NORMAL;
        state.m_nAgitatorSpeed = kAgitatorNormal;
    }
    const int64_t blocks = ROOMAUDIO_FrameOf(seconds) / ROOMAUDIO_BLOCK_FRAMES;
    std::vector<int16_t> samples(static_cast<size_t>(blocks * ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS));
    for (int64_t b = 0; b < blocks; ++b)
        renderer.Render(at, at, state, ROOMAUDIO_BLOCK_FRAMES,
                        &samples[static_cast<size_t>(b * ROOMAUDIO_BLOCK_FRAMES * ROOMAUDIO_CHANNELS)]);
    const int err = SimAudioWriteWav(positional[4], ROOMAUDIO_CHANNELS, ROOMAUDIO_RATE, samples);
    if (err != 0) {
        std::fprintf(stderr, "room_audio: %s: %s\n", positional[4].c_str(), std::strerror(-err));
        return 1;
    }
    return 0;
}
