// The loudspeaker through real ALSA: the playback driver against the simulated device of the
// root's configuration, which appends what it plays to its tape and journals every setting of
// the mixer with the tape's position.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"
#include "driver/playback.h"
#include "driver/playback_driver.h"
#include "osal/debug.h"

namespace {

using namespace audio_test;

const char kSpeaker[] = "set \"Speaker Playback Off\" ";

class Playback : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, m_oDriver.Open("default", 0)); }

    // Plays the whole sound as the playback service does: write after write until the -1. The
    // results of every call, in order.
    std::vector<int> Play(std::vector<int16_t>* sound) {
        PlaybackBlock_t stBlock = {sound->data(), 0, static_cast<int32_t>(sound->size())};
        std::vector<int> results;
        do {
            results.push_back(m_oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0));
        } while (results.back() == 0 && results.size() < 1000);
        return results;
    }

    // Journal lines from line `from` on that set the speaker element.
    static std::vector<std::string> SpeakerLines(size_t from) {
        std::vector<std::string> lines;
        const std::vector<std::string> journal = Journal();
        for (size_t line = from; line < journal.size(); ++line) {
            if (journal[line].find(kSpeaker) != std::string::npos)
                lines.push_back(journal[line]);
        }
        return lines;
    }

    CPlaybackDriver m_oDriver;
};

TEST_F(Playback, ASoundLandsSampleExactWithItsLastPeriodPaddedAndTheSpeakerOnAroundIt) {
    std::vector<int16_t> sound = Signal(0, 1, 1000);
    const size_t nTapeBefore = Tape().size();
    const size_t nJournalBefore = Journal().size();
    ASSERT_EQ(0, m_oDriver.Control(ePLAYBACK_CONTROL_POWER_ON, nullptr));
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, -1};  // seven whole periods, the padded eighth
    EXPECT_EQ(expected, Play(&sound));
    ASSERT_EQ(0, m_oDriver.Control(ePLAYBACK_CONTROL_POWER_OFF, nullptr));

    const std::vector<int16_t> tape = Tape();
    ASSERT_EQ(nTapeBefore + 1024, tape.size());
    EXPECT_EQ(sound, std::vector<int16_t>(tape.begin() + nTapeBefore, tape.begin() + nTapeBefore + 1000));
    EXPECT_EQ(std::vector<int16_t>(24, 0), std::vector<int16_t>(tape.end() - 24, tape.end()));

    const std::vector<std::string> speaker = SpeakerLines(nJournalBefore);
    ASSERT_EQ(2u, speaker.size());
    EXPECT_NE(std::string::npos, speaker[0].find(std::string(kSpeaker) + "3 "));
    EXPECT_EQ(static_cast<long long>(nTapeBefore), JournalPosition(speaker[0]));
    EXPECT_NE(std::string::npos, speaker[1].find(std::string(kSpeaker) + "0 "));
    EXPECT_EQ(static_cast<long long>(nTapeBefore + 1024), JournalPosition(speaker[1]));
}

TEST_F(Playback, APeriodLostToAnUnderrunIsWrittenAgain) {
    std::vector<int16_t> first = Signal(1, 1, 300);
    std::vector<int16_t> second = Signal(2, 1, 256);
    const size_t nTapeBefore = Tape().size();
    // Two speaker requests overlap, so the first sound is not drained: the stream runs dry after
    // it, and the next sound's first write meets the underrun, loses its period and the next call
    // writes it.
    ASSERT_EQ(0, m_oDriver.Control(ePLAYBACK_CONTROL_POWER_ON, nullptr));
    ASSERT_EQ(0, m_oDriver.Control(ePLAYBACK_CONTROL_POWER_ON, nullptr));
    Play(&first);
    ASSERT_EQ(0, m_oDriver.Control(ePLAYBACK_CONTROL_POWER_OFF, nullptr));
    usleep(300000);
    EXPECT_EQ(std::vector<int>({0, 0, 0, -1}), Play(&second));
    ASSERT_EQ(0, m_oDriver.Control(ePLAYBACK_CONTROL_POWER_OFF, nullptr));
    const std::vector<int16_t> tape = Tape();
    ASSERT_EQ(nTapeBefore + 384 + 256, tape.size());
    EXPECT_EQ(second, std::vector<int16_t>(tape.end() - 256, tape.end()));
    bool bXrun = false;
    for (const std::string& line : Journal())
        bXrun = bXrun || line.find("default xrun") != std::string::npos;
    EXPECT_TRUE(bXrun);
}

TEST_F(Playback, SpeakerRequestsAreCountedAndOtherCodesRefused) {
    struct Case {
        unsigned int code;
        int result;
        const char* setting;  // the speaker element's new item, or null for none
        const char* printed;  // a text the call prints at the info level, or null for silence
    };
    const Case cases[] = {
        {ePLAYBACK_CONTROL_POWER_ON, 0, "3", "Speaker On Request !! nReq ... 1"},
        {ePLAYBACK_CONTROL_POWER_ON, 0, nullptr, "nReq ... 2"},
        {ePLAYBACK_CONTROL_POWER_OFF, 0, nullptr, "Speaker Off Request !!  nReq ... 1"},  // still on
        {ePLAYBACK_CONTROL_POWER_OFF, 0, "0", "nReq ... 0"},
        {ePLAYBACK_CONTROL_POWER_OFF, 0, "0", "nReq ... -1"},  // the counter goes back to 0
        {0, -1, nullptr, nullptr},
        {3, -1, nullptr, nullptr},
        {4, -1, nullptr, nullptr},
        {9, -1, nullptr, " *** Wrong nControl at PLAYBACK_Control ***"},
        {ePLAYBACK_CONTROL_POWER_ON, 0, "3", "nReq ... 1"},  // from 0, not from -1
        {ePLAYBACK_CONTROL_POWER_OFF, 0, "0", "nReq ... 0"},
    };
    DEBG_SetLevel(eDEBG_INFO);
    for (const Case& c : cases) {
        const size_t nJournalBefore = Journal().size();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.result, m_oDriver.Control(c.code, nullptr)) << c.code;
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::vector<std::string> speaker = SpeakerLines(nJournalBefore);
        if (c.setting == nullptr) {
            EXPECT_TRUE(speaker.empty()) << c.code;
        } else {
            ASSERT_EQ(1u, speaker.size()) << c.code;
            EXPECT_NE(std::string::npos, speaker[0].find(std::string(kSpeaker) + c.setting + " "))
                << speaker[0];
        }
        if (c.printed == nullptr)
            EXPECT_EQ("", printed) << c.code;
        else
            EXPECT_NE(std::string::npos, printed.find(c.printed)) << c.code << ": " << printed;
    }
    DEBG_SetLevel(eDEBG_ERROR);
}

TEST_F(Playback, AStreamThatDidNotOpenIsReportedAndNotWrittenTo) {
    const std::string tape = AudioFolder() + "/played.raw";
    std::remove(tape.c_str());
    ASSERT_EQ(0, mkdir(tape.c_str(), 0755));  // the device cannot open its tape
    CPlaybackDriver oDriver;
    EXPECT_EQ(-2, oDriver.Open("default", 0));
    std::vector<int16_t> sound = Signal(0, 1, 200);
    PlaybackBlock_t stBlock = {sound.data(), 0, 200};
    EXPECT_EQ(-1, oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0));
    EXPECT_EQ(-1, m_oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0));
    EXPECT_EQ(0, stBlock.nPosition);
    ASSERT_EQ(0, rmdir(tape.c_str()));
    ASSERT_EQ(0, oDriver.Open("default", 0));
    EXPECT_EQ(std::vector<int>({0, 0, -1}), Play(&sound));
}

}  // namespace
