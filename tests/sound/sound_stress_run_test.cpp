// "/Sound" under cleanerd with "STRESSTEST" "TRUE": every recognition result the robot knows is
// answered as rejected, without localisation; an unknown one still resets the recogniser.
#include <gtest/gtest.h>

#include "catalog/ls_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/vr_service_message.h"
#include "sound/sound_run.h"

namespace {

using namespace sound_run;

class SoundStressRun : public ASoundRunTest {
protected:
    static void SetUpTestSuite() { StartRun("sound-stress", "TRUE"); }
    static void TearDownTestSuite() { EndRun(); }
    void SetUp() override {
        ASoundRunTest::SetUp();
        Settle();
    }
};

TEST_F(SoundStressRun, EveryKnownIndexIsRejectedAndAnUnknownOneIsTheRecovery) {
    const struct {
        int nIndex;
        std::vector<Expected_t> vecAnswer;
    } cases[] = {
        {0, {Code(eVR_COMMAND_REJECTED)}},
        {2, {Code(eVR_COMMAND_REJECTED)}},
        {11, {Code(eVR_COMMAND_REJECTED)}},
        {12, {{"/VR", eVRSERVICE_REQUEST_RESET, {}}, Code(eVR_COMMAND_RECOVERY)}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Recognition(10000, c.nIndex, "더스트렐 이리와", 90, c.vecAnswer)) << "index " << c.nIndex;
    }
}

}  // namespace
