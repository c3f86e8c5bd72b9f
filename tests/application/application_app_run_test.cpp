// The application under cleanerd_sim: first start without the birth file, the mode, mute and
// key-lock keys, and the power-off by the held start key, with recording stand-ins for
// "/Playback", "/BlackBox" and "/SmartControl".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/sound_list_manager.h"
#include "App/sound_set_test_support.h"
#include "application/application_run.h"
#include "catalog/application_events.h"

namespace {

// Robot seconds: the input manager ignores the first 3 s; one hold count is 5 packets (0.1 s).
const char kRoom[] =
    "size 4000 4000\n"
    "start 2000 2000 0\n"
    "keys t=10 touch 2 hold=0.1\n"   // mode key: sector
    "keys t=12 touch 2 hold=0.1\n"   // mode key: spot (off the charger)
    "keys t=14 touch 16 hold=3.5\n"  // mute key held past 30 counts: mute
    "keys t=20 touch 16 hold=3.5\n"  // again: sound on
    "keys t=26 touch 3 hold=3.5\n"   // key-lock keys held: locked
    "keys t=32 touch 2 hold=0.1\n"   // a locked mode key only blinks
    "keys t=34 touch 3 hold=3.5\n"   // unlocked
    "keys t=40 touch 4 hold=2.5\n";  // start key held past 20 counts: power off

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Prompts(const std::vector<test_support::ReceivedFrame_t>& frames) {
    std::vector<std::string> names;
    for (const test_support::ReceivedFrame_t& f : frames) {
        if (f.nId != 0xA06)
            continue;
        const std::string path = reinterpret_cast<const char*>(f.vecPayload.data());
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
}

TEST(ApplicationAppRun, FirstStartKeysAndPowerOff) {
    ApplicationRunSetup_t setup;
    setup.strCase = "app";
    setup.strRoomText = kRoom;
    setup.bApplication = true;
    setup.vecRecorded = {"/Playback", "/BlackBox", "/SmartControl"};
    CApplicationRun run(setup);
    for (int i = 0; i < SND_MAX; ++i) {
        const std::string name = CSoundListManager::GetSoundName(i);
        run.Cleanerd().WriteFile("/usr/SNDDATA0/" + name + ".snd", app_test::ToneBytes(100));
    }
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    // The run ends by itself: the application finalizes the node and the supervisor powers off.
    for (int i = 0; i < 600 && run.IsRunning(); ++i)
        run.Collect(100);
    ASSERT_TRUE(run.Finish(&error)) << error;
    const std::string root = run.HostRoot();

    // The prompts in order, each once: the greeting, the power-on prompt once the watchdog's
    // data came, then the keys; the locked mode key played no mode prompt.
    const std::vector<std::string> prompts = Prompts(run.Recorded("/Playback"));
    const std::vector<std::string> expected = {"SND_SYSTEM_BIRTH.snd",
                                               "SND_SYSTEM_POWER_ON.snd",
                                               "SND_MODE_SB.snd",
                                               "SND_MODE_SPOT.snd",
                                               "SND_FUNCTION_MUTE_ENABLED.snd",
                                               "SND_FUNCTION_MUTE_DISABLED.snd",
                                               "SND_FUNCTION_KEYLOCK_ENABLED.snd",
                                               "SND_FUNCTION_KEYLOCK_SET.snd",
                                               "SND_FUNCTION_KEYLOCK_DISABLED.snd",
                                               "SND_SYSTEM_POWER_OFF.snd"};
    EXPECT_EQ(prompts, expected);
    // Prompts are raw 16-bit mono PCM at 16 kHz in the set the link selects.
    EXPECT_EQ(std::filesystem::read_symlink(root + "/usr/SNDDATA").string(), root + "/usr/SNDDATA0");
    EXPECT_EQ(std::filesystem::file_size(root + "/usr/SNDDATA/SND_SYSTEM_BIRTH.snd"), 3200u);

    // The birth file, readable by others but written only by the application.
    struct stat st;
    ASSERT_EQ(stat((root + "/usr/BIRTH.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    bool bFirstBoot = false;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/BlackBox"))
        bFirstBoot |=
            f.nId == 0xE05 && f.vecPayload.size() > 14 &&
            std::string(reinterpret_cast<const char*>(f.vecPayload.data()) + 4).rfind("FIRST_BOOT", 0) == 0;
    EXPECT_TRUE(bFirstBoot);

    // The mode reports of the two steps: sector (1), spot (3).
    std::vector<int> modes;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/SmartControl"))
        if (f.nId == 0x1730)
            modes.push_back(f.nParam);
    EXPECT_EQ(modes, (std::vector<int>{1, 3}));

    // The display: the greeting, the mode bytes, the blinking lock and the power-off pattern.
    std::vector<std::string> packets;
    for (const std::string& line : Lines(root + "/usr/data/sim/events.jsonl")) {
        const size_t at = line.find("\"packet\":\"");
        if (line.find("\"name\":\"Dashboard\"") != std::string::npos && at != std::string::npos)
            packets.push_back(line.substr(at + 10, 26));
    }
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.front(), "ffff00000000000000000f0001");
    EXPECT_EQ(packets.back(), "00000000000000000000100000");
    bool bBlink = false;
    for (const std::string& packet : packets)
        bBlink |= packet.substr(8, 2) == "02";
    EXPECT_TRUE(bBlink);

    // The watchdog stand-in was asked to power off; the supervisor's "poweroff" ran once.
    EXPECT_TRUE(HasLine(run.Cleanerd().ServiceLog("/Watchdog"), "reset 15000 ms"));
    int nPowerOff = 0;
    for (const std::string& line : Lines(root + "/usr/data/log/commands.log"))
        nPowerOff += line == "poweroff" ? 1 : 0;
    EXPECT_EQ(nPowerOff, 1);
}

}  // namespace
