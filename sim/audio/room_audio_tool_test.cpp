// The offline renderer as its users run it: a room file, a pose, sounds, an output file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "data/room/room_audio_test_signal.h"
#include "data/room/room_audio_types.h"
#include "audio/sim_audio_wav.h"

namespace {

// CLEANER_ROOT must be set in the test's environment, because a std::string cannot be built from
// the null that getenv gives otherwise.
std::string Root() {
    return std::getenv("CLEANER_ROOT");
}

struct Run_t {
    int m_nStatus;
    std::string m_strOutput;
};

// Runs room_audio with `args` (shell words) from the test's root.
Run_t RoomAudio(const std::string& args) {
    Run_t run;
    // The program prints its reasons to stderr, so the captured output has to hold that stream for
    // the message checks below to work.
    run.m_nStatus =
        ROOMAUDIOTEST_Shell("cd '" + Root() + "' && '" ROOM_AUDIO_PROGRAM "' " + args, &run.m_strOutput);
    return run;
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// room_audio is started to read it.
void Write(const std::string& name, const std::string& text) {
    std::ofstream(Root() + "/" + name, std::ios::binary | std::ios::trunc) << text;
}

// A second of a 500 Hz tone.
std::vector<int16_t> Tone() {
    std::vector<int16_t> tone(ROOMAUDIO_RATE);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 500.0 * i / ROOMAUDIO_RATE));
    return tone;
}

// Level over all channels together, from the RMS: an RMS equal to the 60 dB reference gives 60,
// ten times that gives 80. The samples must not be empty or all zero, or there is no finite level.
double Db(const std::vector<int16_t>& samples) {
    double energy = 0.0;
    for (int16_t s : samples)
        energy += static_cast<double>(s) * s;
    return 60.0 + 20.0 * std::log10(std::sqrt(energy / samples.size()) / ROOMAUDIO_RMS_AT_60DB);
}

class RoomAudioTool : public ::testing::Test {
protected:
    // The room is 4 by 3 m with the robot's start in its middle, and its own sound begins at 0.2
    // s, 1 m away. A failed write here is fatal, so the test body does not run on missing files.
    void SetUp() override {
        Write("room.room",
              "size 4000 3000\nstart 2000 1500 0\nacoustics rt60=0.3\nevent t=0.2 sound 1 45 near.wav\n");
        ASSERT_EQ(0, SimAudioWriteWav(Root() + "/near.wav", 1, ROOMAUDIO_RATE, Tone()));
        ASSERT_EQ(0, SimAudioWriteWav(Root() + "/tone.wav", 1, ROOMAUDIO_RATE, Tone()));
        // This file and the next are well-formed WAV files that differ from the needed format in
        // one thing each, the channel count and the rate, to be refused for that alone.
        ASSERT_EQ(0, SimAudioWriteWav(Root() + "/stereo.wav", 2, ROOMAUDIO_RATE, Tone()));
        ASSERT_EQ(0, SimAudioWriteWav(Root() + "/fast.wav", 1, 48000, Tone()));
    }
    // Outputs are removed as well as inputs: a leftover a.wav would make the refusal test believe
    // that a refused run had written it. Names that were never created do no harm.
    void TearDown() override {
        for (const char* name :
             {"room.room", "near.wav", "tone.wav", "stereo.wav", "fast.wav", "a.wav", "b.wav", "c.wav"})
            std::remove((Root() + "/" + name).c_str());
    }
};

// Four channels of the asked length; the same seed gives the same file, another seed another;
// the robot cleaning is at least 10 dB louder than the robot standing.
TEST_F(RoomAudioTool, RendersTheRobotStandingInTheRoom) {
    // The option's sound starts at 0.1 s, before the room's at 0.2 s, so the first tenth of a
    // second holds no sound from either.
    const std::string scene = "room.room 2000 1500 30 --seconds 1 --source 0.1,1.5,120,tone.wav,70 ";
    ASSERT_EQ(0, RoomAudio(scene + "--seed 3 a.wav").m_nStatus);
    ASSERT_EQ(0, RoomAudio(scene + "--seed 3 b.wav").m_nStatus);
    ASSERT_EQ(0, RoomAudio(scene + "--seed 4 --cleaning c.wav").m_nStatus);
    std::vector<int16_t> a, b, c;
    std::string error;
    ASSERT_EQ(0, SimAudioReadWav(Root() + "/a.wav", 4, ROOMAUDIO_RATE, &a, &error)) << error;
    ASSERT_EQ(0, SimAudioReadWav(Root() + "/b.wav", 4, ROOMAUDIO_RATE, &b, &error)) << error;
    ASSERT_EQ(0, SimAudioReadWav(Root() + "/c.wav", 4, ROOMAUDIO_RATE, &c, &error)) << error;
    // One second is 16000 frames of four samples, 64000 in all. The program renders whole blocks
    // only, so this also needs the block length to divide 16000.
    EXPECT_EQ(static_cast<size_t>(ROOMAUDIO_RATE * 4), a.size());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Before the first sound: the floor alone, then the fan and brush.
    const std::vector<int16_t> quiet(a.begin(), a.begin() + 1600 * 4), loud(c.begin() + 12000 * 4, c.end());
    // 30 dB means an RMS of about 0.032 times the 60 dB reference.
    EXPECT_NEAR(Db(quiet), 30.0, 1.0);
    EXPECT_GE(Db(loud) - Db(quiet), 10.0);
}

TEST_F(RoomAudioTool, RefusesBadInput) {
    // Status 2 marks a wrong command line, status 1 input that was understood but refused. The
    // source 3 m away is outside at whatever bearing, since the farthest corner is only 2.5 m from
    // the robot. The unwritable output asks for 0.1 s because the file is opened only after the
    // whole rendering.
    const struct {
        const char* m_pcArgs;
        int m_nStatus;
        const char* m_pcSays;
    } cases[] = {
        {"", 2, "expected ROOM X Y THETA and OUT.wav"},
        {"room.room 2000 1500 a.wav", 2, "expected ROOM X Y THETA and OUT.wav"},
        {"room.room 2000 x 0 a.wav", 2, "X Y THETA must be numbers"},
        {"room.room 2000 1500 0 --seconds 0 a.wav", 2, "--seconds must be"},
        {"room.room 2000 1500 0 --seed -3 a.wav", 2, "--seed must be a whole number"},
        {"room.room 2000 1500 0 --loud a.wav", 2, "unknown option --loud"},
        {"room.room 2000 1500 0 a.wav --source", 2, "--source needs a value"},
        {"room.room 2000 1500 0 --source 1,2,tone.wav a.wav", 2,
         "--source 1,2,tone.wav: expected T,DIST,BEARING"},
        {"room.room 2000 1500 0 --source 1,x,0,tone.wav a.wav", 2, "expected T,DIST,BEARING,FILE[,DB]"},
        {"room.room 2000 1500 0 --source 1,2,0,tone.wav,200 a.wav", 2, "the level must be 0 to 130 dB"},
        {"nothere.room 2000 1500 0 a.wav", 1, "nothere.room: cannot open"},
        {"room.room 9000 1500 0 a.wav", 1, "stands outside the room"},
        {"room.room 2000 1500 0 --source 1,1,0,missing.wav a.wav", 1, "missing.wav: no such file"},
        {"room.room 2000 1500 0 --source 1,1,0,stereo.wav a.wav", 1,
         "a 16 kHz mono 16-bit WAV file is needed"},
        {"room.room 2000 1500 0 --source 1,1,0,fast.wav a.wav", 1, "a 16 kHz mono 16-bit WAV file is needed"},
        {"room.room 2000 1500 0 --source 1,3,0,tone.wav a.wav", 1, "lies outside the room"},
        {"room.room 2000 1500 0 --seconds 0.1 no/such/folder.wav", 1, "no/such/folder.wav"},
    };
    for (const auto& c : cases) {
        const Run_t run = RoomAudio(c.m_pcArgs);
        EXPECT_EQ(c.m_nStatus, run.m_nStatus) << c.m_pcArgs << "\n" << run.m_strOutput;
        EXPECT_NE(std::string::npos, run.m_strOutput.find(c.m_pcSays)) << c.m_pcArgs << "\n"
                                                                       << run.m_strOutput;
    }
    // Checked once after all the cases, since nearly every one of them names a.wav as its output.
    std::ifstream written(Root() + "/a.wav");
    EXPECT_FALSE(written.good()) << "a refused run writes nothing";
}

}  // namespace
