// "/Playback" under cleanerd without the text-to-speech data set: a text request is removed
// without a sound or a publication, and the request behind it plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/playback_run.h"

namespace {

using namespace playback_run;

class PlaybackBareRun : public APlaybackRunTest {
protected:
    static void SetUpTestSuite() { StartRun("playback_bare", "", nullptr); }
    static void TearDownTestSuite() { EndRun(); }
};

TEST_F(PlaybackBareRun, ATextRequestIsRemovedSilentlyAndTheRequestBehindItPlays) {
    // "안녕하세요." in EUC-KR.
    ASSERT_EQ(0, Run().Playback().PlaybackSendStringPlay("\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4.", 1));
    const std::vector<int16_t> sound = Sound(1, 700);
    ASSERT_EQ(0, Play(Put("behind-text", sound), 1));
    EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));
    EXPECT_EQ(Padded(sound), NewTape());
    std::string error;
    EXPECT_TRUE(FinishRun(&error)) << error;
}

}  // namespace
