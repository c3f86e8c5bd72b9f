// A sound card without the speaker switch: playback goes on, the speaker requests switch nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "driver/playback.h"
#include "driver/playback_driver.h"
#include "osal/debug.h"

namespace {

using namespace audio_test;

// Opens the playback driver on a device configured without the speaker element and checks that the
// lookup's message is printed while the open still succeeds. Power on, the writes and power off
// then run in the usual order, and the tape and journal show sound without a switch.
TEST(SpeakerSwitchMissing, PlaybackOpensAndPlaysWhileTheRequestsSwitchNothing) {
    WriteConfig("--omit 'Speaker Playback Off'");
    CPlaybackDriver oDriver;
    DEBG_SetLevel(eDEBG_INFO);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, oDriver.Open("default", 0));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Cannot find simple element\n"));
    DEBG_SetLevel(eDEBG_ERROR);

    EXPECT_EQ(0, oDriver.Control(ePLAYBACK_CONTROL_POWER_ON, nullptr));
    std::vector<int16_t> sound = Signal(0, 1, 256);
    PlaybackBlock_t stBlock = {sound.data(), 0, 256};
    // 256 samples make two periods of 128, so two writes return 0 and the third finds nothing left
    // and returns -1.
    EXPECT_EQ(0, oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0));
    EXPECT_EQ(0, oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0));
    EXPECT_EQ(-1, oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0));
    EXPECT_EQ(0, oDriver.Control(ePLAYBACK_CONTROL_POWER_OFF, nullptr));
    EXPECT_EQ(sound, Tape());
    for (const std::string& line : Journal())
        EXPECT_EQ(std::string::npos, line.find("Speaker Playback Off")) << line;
}

}  // namespace
