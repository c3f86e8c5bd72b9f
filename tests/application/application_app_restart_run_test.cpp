// The application under cleanerd_sim on a later start: with the birth file in place nothing is
// greeted or recorded as a first start; the only prompt is the power-on prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/sound_list_manager.h"
#include "App/sound_set_test_support.h"
#include "application/application_run.h"

namespace {

TEST(ApplicationAppRestartRun, ALaterStartPlaysOnlyThePowerOnPrompt) {
    ApplicationRunSetup_t setup;
    setup.strCase = "restart";
    setup.strRoomText = "size 4000 4000\nstart 2000 2000 0\n";
    setup.bApplication = true;
    setup.vecRecorded = {"/Playback", "/BlackBox", "/SmartControl"};
    CApplicationRun run(setup);
    for (int i = 0; i < SND_MAX; ++i)
        run.Cleanerd().WriteFile(std::string("/usr/SNDDATA0/") + CSoundListManager::GetSoundName(i) + ".snd",
                                 app_test::ToneBytes(100));
    run.Cleanerd().WriteFile("/usr/BIRTH.dat", "Birth Mode is disable");
    std::string error;
    ASSERT_TRUE(run.Start(&error)) << error;
    run.Collect(3000);
    ASSERT_TRUE(run.Finish(&error)) << error;
    std::vector<std::string> prompts;
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/Playback"))
        if (f.nId == 0xA06)
            prompts.push_back(reinterpret_cast<const char*>(f.vecPayload.data()));
    EXPECT_EQ(prompts, std::vector<std::string>{"/usr/SNDDATA/SND_SYSTEM_POWER_ON.snd"});
    for (const test_support::ReceivedFrame_t& f : run.Recorded("/BlackBox"))
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.vecPayload.data()) + 4).find("FIRST_BOOT"),
                  std::string::npos);
}

}  // namespace
