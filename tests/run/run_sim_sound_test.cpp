// What the simulated robot's microphones hear in a whole run of run-sim.sh: mics.wav against the
// run's ground truth (trace.csv, events.jsonl), the same seed twice, and room_audio for the robot
// standing at its start. The room is r0 (4 x 4 m, the robot starting on the floor at (2, 2)
// facing +x); the start key at 5 s sends it cleaning along +x to the wall, where it turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/room/room_audio_array.h"
#include "data/noise/room_audio_random.h"
#include "data/room/room_audio_test_signal.h"
#include "audio/sim_audio_wav.h"

namespace {

const std::string kRoom = std::string(SIM_ROOMS_DIR) + "/r0_empty.room";
constexpr double kSeconds = 20.0;
// The sounds: a burst while the robot stands, one while it drives past, one while it turns at the
// wall (from behind it, towards the room), one outside the room.
const char* const kBurst = "1,1.5,90,burst.wav,80";
const char* const kDriving = "7.5,1,90,burst.wav,80";
const char* const kTurning = "12.5,1,180,burst.wav,80";
const char* const kOutside = "2,10,0,burst.wav";
#ifdef CLEANER_INSTRUMENTED
// The capture device's wait counts the instrumented run's start beside other tests: it has taken
// almost three minutes.
const char* const kCaptureWait = "600";
#else
const char* const kCaptureWait = "60";
#endif

std::string Work() {
    static const std::string work = [] {
        char folder[] = "/tmp/run-sim-sound.XXXXXX";
        return std::string(mkdtemp(folder));
    }();
    return work;
}

struct Run_t {
    int m_nStatus;
    std::string m_strOutput;
};

Run_t Shell(const std::string& command) {
    Run_t run;
    run.m_nStatus = ROOMAUDIOTEST_Shell("cd '" + Work() + "' && " + command, &run.m_strOutput);
    return run;
}

Run_t RunSim(const std::string& args) {
    return Shell("'" RUN_SIM "' r0 --start floor --limit 20 " + args);
}

std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Pose_t {
    double m_dTime, m_dX, m_dY, m_dTheta;
};

// The true poses of trace.csv (mm, degrees) by time.
std::vector<Pose_t> Trace(const std::string& path) {
    std::vector<Pose_t> poses;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        Pose_t p;
        int tick;
        if (std::sscanf(line.c_str(), "%lf,%d,%lf,%lf,%lf", &p.m_dTime, &tick, &p.m_dX, &p.m_dY,
                        &p.m_dTheta) == 5)
            poses.push_back(p);
    }
    return poses;
}

RoomAudioPose_t PoseAt(const std::vector<Pose_t>& poses, double t) {
    size_t i = 0;
    while (i + 1 < poses.size() && poses[i + 1].m_dTime <= t)
        ++i;
    const Pose_t& a = poses[i];
    const Pose_t& b = poses[i + 1 < poses.size() ? i + 1 : i];
    const double f = b.m_dTime > a.m_dTime ? (t - a.m_dTime) / (b.m_dTime - a.m_dTime) : 0.0;
    double turn = std::fmod(b.m_dTheta - a.m_dTheta + 540.0, 360.0) - 180.0;
    return {(a.m_dX + f * (b.m_dX - a.m_dX)) / 1000.0, (a.m_dY + f * (b.m_dY - a.m_dY)) / 1000.0,
            a.m_dTheta + f * turn};
}

// The "sound" lines of events.jsonl: where each was placed.
std::vector<RoomAudioPoint_t> SoundPlaces(const std::string& events, std::vector<double>* times) {
    std::vector<RoomAudioPoint_t> places;
    std::istringstream in(events);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"kind\":\"sound\"") == std::string::npos)
            continue;
        double t = 0.0;
        RoomAudioPoint_t p = {0.0, 0.0, 0.0};
        std::sscanf(line.c_str(), "{\"t\":%lf", &t);
        std::sscanf(line.c_str() + line.find("\"x\":"), "\"x\":%lf,\"y\":%lf,\"z\":%lf", &p.m_dX, &p.m_dY,
                    &p.m_dZ);
        times->push_back(t);
        places.push_back(p);
    }
    return places;
}

std::vector<double> Channel(const std::vector<int16_t>& mics, int c, size_t from, size_t to) {
    std::vector<double> x;
    for (size_t f = from; f < to; ++f)
        x.push_back(mics[f * 4 + static_cast<size_t>(c)]);
    return x;
}

class RunSimSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Two seconds of noise of the speech band, the sound the runs play.
        ASSERT_EQ(0, SimAudioWriteWav(Work() + "/burst.wav", 1, 16000, ROOMAUDIOTEST_Noise(32000, 11)));
        const std::string sounds = std::string("--sound ") + kBurst + " --sound " + kDriving + " --sound " +
                                   kTurning + " --sound " + kOutside;
        for (const char* out : {"a", "b"}) {
            const Run_t run = RunSim("--seed 3 --mics " + sounds + " --out " + out);
            ASSERT_EQ(0, run.m_nStatus) << run.m_strOutput;
        }
        std::string error;
        ASSERT_EQ(0, SimAudioReadWav(Work() + "/a/mics.wav", 4, 16000, &s_anMics, &error)) << error;
    }
    static void TearDownTestSuite() { Shell("rm -rf '" + Work() + "'"); }

    static std::vector<int16_t> s_anMics;
};

std::vector<int16_t> RunSimSound::s_anMics;

// One frame per 1/16000 s of robot time from the start; the same seed gives the same audio bit
// for bit; each sound that was placed has its line in the event log, at the place the robot's
// pose gave it then; the one outside the room was refused.
TEST_F(RunSimSound, MicsHoldTheRunAndTheEventsPlaceEachSound) {
    EXPECT_NEAR(static_cast<double>(s_anMics.size() / 4), kSeconds * 16000, 400.0);
    EXPECT_EQ(Text(Work() + "/a/mics.wav"), Text(Work() + "/b/mics.wav"));
    const std::vector<Pose_t> poses = Trace(Work() + "/a/trace.csv");
    const std::string events = Text(Work() + "/a/events.jsonl");
    std::vector<double> times;
    const std::vector<RoomAudioPoint_t> places = SoundPlaces(events, &times);
    ASSERT_EQ(3u, places.size()) << events.substr(0, 2000);
    const double distances[3] = {1.5, 1.0, 1.0}, bearings[3] = {90.0, 90.0, 180.0};
    for (size_t i = 0; i < places.size(); ++i) {
        const RoomAudioPoint_t expected =
            ROOMAUDIO_PlaceFrom(PoseAt(poses, times[i]), distances[i], bearings[i]);
        EXPECT_NEAR(expected.m_dX, places[i].m_dX, 0.002) << i;
        EXPECT_NEAR(expected.m_dY, places[i].m_dY, 0.002) << i;
        EXPECT_NEAR(1.29, places[i].m_dZ, 0.001) << i;
    }
    EXPECT_NE(std::string::npos, events.find("sound refused")) << "the sound 10 m away lies outside the room";
}

// The delay of ring channel `c` behind channel 0 in samples for a sound at `place`, the robot at
// `pose`.
double GeometryLag(const RoomAudioPoint_t& place, const RoomAudioPose_t& pose, int c) {
    return (ROOMAUDIO_Distance(place, ROOMAUDIO_Capsule(c, pose)) -
            ROOMAUDIO_Distance(place, ROOMAUDIO_Capsule(0, pose))) *
           16000.0 / 340.0;
}

// The delays of ring channels 1 to 3 behind channel 0, by cross-correlation over windows of
// 0.25 s from `from` to `to` (seconds), against the geometry at the true poses of each window (its
// mean: the robot moves within a window); the span of the robot's heading and of channel 3's
// delay over them.
void ExpectDelaysFollow(const std::vector<int16_t>& mics, const std::vector<Pose_t>& poses,
                        const RoomAudioPoint_t& place, double from, double to, double* headings,
                        double* delays) {
    constexpr double kWindow = 0.25;
    double lowest[2] = {1e9, 1e9}, highest[2] = {-1e9, -1e9};
    for (double t = from; t + kWindow <= to + 1e-9; t += kWindow) {
        const size_t first = static_cast<size_t>(t * 16000),
                     last = static_cast<size_t>((t + kWindow) * 16000);
        const std::vector<double> reference = Channel(mics, 0, first, last);
        for (int c = 1; c < 4; ++c) {
            double geometry = 0.0;
            for (int k = 0; k < 5; ++k)
                geometry += GeometryLag(place, PoseAt(poses, t + kWindow * (k + 0.5) / 5), c) / 5;
            EXPECT_NEAR(geometry, ROOMAUDIOTEST_Lag(reference, Channel(mics, c, first, last), 15), 1.0)
                << "from " << t << " s, channel " << c << ", heading " << PoseAt(poses, t).m_dTheta;
            if (c == 3) {
                lowest[1] = std::fmin(lowest[1], geometry);
                highest[1] = std::fmax(highest[1], geometry);
            }
        }
        const double heading = PoseAt(poses, t + kWindow / 2).m_dTheta;
        lowest[0] = std::fmin(lowest[0], heading);
        highest[0] = std::fmax(highest[0], heading);
    }
    *headings = highest[0] - lowest[0];
    *delays = highest[1] - lowest[1];
}

// While the robot drives past a sound and while it turns at the wall the delays between the
// channels follow its true pose, the sound staying where it was placed; the robot cleaning is at
// least 10 dB louder than standing, and the floor alone is never silence.
TEST_F(RunSimSound, DelaysFollowTheTruePoseAndCleaningIsLouderThanStanding) {
    const std::vector<Pose_t> poses = Trace(Work() + "/a/trace.csv");
    std::vector<double> times;
    const std::vector<RoomAudioPoint_t> places = SoundPlaces(Text(Work() + "/a/events.jsonl"), &times);
    ASSERT_EQ(3u, places.size());
    double headings = 0.0, delays = 0.0;
    ExpectDelaysFollow(s_anMics, poses, places[1], 7.5, 9.5, &headings, &delays);
    EXPECT_GT(delays, 2.0) << "the robot drives past the sound";
    ExpectDelaysFollow(s_anMics, poses, places[2], 12.5, 14.5, &headings, &delays);
    EXPECT_GT(headings, 30.0) << "the robot turns while the sound plays";

    const std::vector<double> standing = Channel(s_anMics, 3, 800, 15200);
    const std::vector<double> cleaning = Channel(s_anMics, 3, 10 * 16000, 12 * 16000);
    const double floor = ROOMAUDIOTEST_Db(ROOMAUDIOTEST_Rms(standing, 0, standing.size()));
    EXPECT_NEAR(30.0, floor, 1.0);
    EXPECT_GE(ROOMAUDIOTEST_Db(ROOMAUDIOTEST_Rms(cleaning, 0, cleaning.size())) - floor, 10.0);
}

// room_audio gives the samples of the run for the robot standing at its start with the same
// sounds and seed.
TEST_F(RunSimSound, RoomAudioRendersWhatTheStandingRobotHeard) {
    const Run_t run = Shell("'" ROOM_AUDIO "' '" + kRoom + "' 2000 2000 0 --seconds 4 --seed 3 --source " +
                            kBurst + " --source " + kDriving + " --source " + kTurning + " standing.wav");
    ASSERT_EQ(0, run.m_nStatus) << run.m_strOutput;
    std::vector<int16_t> standing;
    std::string error;
    ASSERT_EQ(0, SimAudioReadWav(Work() + "/standing.wav", 4, 16000, &standing, &error)) << error;
    ASSERT_EQ(static_cast<size_t>(4 * 16000 * 4), standing.size());
    const std::vector<int16_t> run4(s_anMics.begin(), s_anMics.begin() + static_cast<long>(standing.size()));
    EXPECT_TRUE(run4 == standing);
}

// A capture device opened during a lockstep run (Debian's arecord on "plughw:0,1") gets the
// rendered microphone 2 block by block, none dropped: the run waits for it; and the run's audio is
// the same, bit for bit, as without it.
TEST_F(RunSimSound, ACaptureDeviceHearsTheRunBlockByBlock) {
    const std::string sounds = std::string("--sound ") + kBurst + " --sound " + kDriving + " --sound " +
                               kTurning + " --sound " + kOutside;
    std::remove((Work() + "/pid").c_str());
    const std::string start = "sh -c 'echo $$ > pid; exec \"" RUN_SIM
                              "\" r0 --start floor --limit 20 --seed 3 --mics " +
                              sounds + " --out c' > c.log 2>&1 & echo started";
    ASSERT_EQ(0, Shell(start).m_nStatus);
    // The run's robot root and live source, then 3 s of microphone 2 (bounded: the run may end),
    // then the run's last line (the run is no child of this shell: it is not waited for).
    const Run_t record = Shell(
        "for i in $(seq 600); do [ -s pid ] && [ -e /dev/shm/sim$(cat pid)_simaudio ] && "
        "[ -e c/root/usr/rcfg/sim/asound.conf ] && break; sleep 0.1; done; "
        "ALSA_CONFIG_PATH=c/root/usr/rcfg/sim/asound.conf CLEANER_ROOT=\"$PWD/c/root\" "
        "CLEANER_IPC_PREFIX=/sim$(cat pid)_ timeout " +
        std::string(kCaptureWait) +
        " arecord -q -D plughw:0,1 -f S16_LE -r 16000 -c 1 -t raw -s 48000 c.raw; status=$?; "
        "for i in $(seq 1500); do grep -q \"^  files \" c.log && break; sleep 0.1; done; exit $status");
    ASSERT_EQ(0, record.m_nStatus) << record.m_strOutput << Text(Work() + "/c.log");
    EXPECT_EQ(Text(Work() + "/a/mics.wav"), Text(Work() + "/c/mics.wav"));
    const std::string raw = Text(Work() + "/c.raw");
    ASSERT_EQ(48000u * 2, raw.size());
    std::vector<int16_t> heard(48000);
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                        static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    // The device starts at a block of the run; from there on every frame is the run's.
    size_t first = 0;
    while (first + heard.size() <= s_anMics.size() / 4 && s_anMics[first * 4 + 2] != heard[0])
        first += 400;
    ASSERT_LE(first + heard.size(), s_anMics.size() / 4) << "microphone 2's first block is not in mics.wav";
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(s_anMics[(first + i) * 4 + 2], heard[i]) << "frame " << i << " after run frame " << first;
}

// A --sound that does not parse or whose file is missing or not 16 kHz mono stops run-sim with
// status 2 naming the option, before anything runs.
TEST_F(RunSimSound, BadSoundsAreUsageErrors) {
    ASSERT_EQ(0, SimAudioWriteWav(Work() + "/stereo.wav", 2, 16000, ROOMAUDIOTEST_Noise(3200, 1)));
    ASSERT_EQ(0, SimAudioWriteWav(Work() + "/fast.wav", 1, 44100, ROOMAUDIOTEST_Noise(3200, 1)));
    const struct {
        const char* m_pcSound;
        const char* m_pcSays;
    } cases[] = {
        {"1,2,90,missing.wav", "no file"},
        {"1,2,90,stereo.wav", "\"stereo.wav\" is not a 16 kHz mono 16-bit WAV file"},
        {"1,2,90,fast.wav", "\"fast.wav\" is not a 16 kHz mono 16-bit WAV file"},
        {"1,2,left,burst.wav", "T, DIST, BEARING and DB must be numbers"},
        {"1,2,burst.wav", "expected T,DIST,BEARING,FILE[,DB]"},
        {"1,2,0,burst.wav,60,7", "expected T,DIST,BEARING,FILE[,DB]"},
        {"-1,2,0,burst.wav", "T must be at least 0"},
    };
    for (const auto& c : cases) {
        const Run_t run = RunSim(std::string("--out bad --sound ") + c.m_pcSound);
        EXPECT_EQ(2, run.m_nStatus) << c.m_pcSound << "\n" << run.m_strOutput;
        EXPECT_NE(std::string::npos,
                  run.m_strOutput.find(std::string("--sound ") + c.m_pcSound + ": " + c.m_pcSays))
            << run.m_strOutput;
    }
}

}  // namespace
