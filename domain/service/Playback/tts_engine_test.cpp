// The glue to the text-to-speech engine over the build's data set: set-up, the pieces of a
// text, release, and a service started again in the same process, which must speak again.
#include "Playback/tts_engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "Playback/playback_service.h"
#include "config/parameter_list.h"
#include "osal/host.h"

namespace {

namespace fs = std::filesystem;

// "거실부터 청소를 시작하겠습니다. 충전기로 돌아가는 중입니다." in EUC-KR: two pieces.
const char kText[] =
    "\xb0\xc5\xbd\xc7\xba\xce\xc5\xcd \xc3\xbb\xbc\xd2\xb8\xa6 "
    "\xbd\xc3\xc0\xdb\xc7\xcf\xb0\xda\xbd\xc0\xb4\xcf"
    "\xb4\xd9. \xc3\xe6\xc0\xfc\xb1\xe2\xb7\xce \xb5\xb9\xbe\xc6\xb0\xa1\xb4\xc2 "
    "\xc1\xdf\xc0\xd4\xb4\xcf\xb4\xd9.";

std::string DataSet() {
    return std::string(TTS_DATA_SET_DIR) + "/";
}

// The data set as a robot path: linked into the root.
std::string RobotDataSet() {
    char acPath[PATH_MAX];
    const std::string link = HOST_ResolvePath("/usr/data/tts", acPath, sizeof(acPath));
    fs::create_directories(fs::path(link).parent_path());
    std::error_code error;
    fs::create_directory_symlink(TTS_DATA_SET_DIR, link, error);
    return "/usr/data/tts/";
}

// How many samples the engine makes of the first piece of kText: 0 when it is not set up.
int FirstPieceSamples() {
    const int16_t* pnSamples = nullptr;
    int nSamples = 0;
    return TTS_Engine_Speak(kText, &pnSamples, &nSamples) > 0 && pnSamples != nullptr ? nSamples : 0;
}

TEST(TtsEngine, SetUpSpeaksTheTextPieceByPieceAndAReleasedEngineSetsUpAgain) {
    ASSERT_EQ(1, TTS_Engine_Initialize(DataSet().c_str()));
    std::vector<short> out(320000);
    int nPos = 0;
    int nPieces = 0;
    for (int nBytes = 0; TTS_Engine_Operation(reinterpret_cast<signed char*>(const_cast<char*>(kText)), &nPos,
                                              out.data(), &nBytes) == 1;
         nBytes = 0) {
        ++nPieces;
        EXPECT_GT(nBytes, 16000) << "piece " << nPieces;  // at least half a second
        EXPECT_NE(0, out[nBytes / 4]);
    }
    EXPECT_EQ(2, nPieces);
    EXPECT_EQ(static_cast<int>(sizeof(kText)) - 1, nPos);
    // Set up once per process: a second set-up without a release is refused...
    EXPECT_EQ(0, TTS_Engine_Initialize(DataSet().c_str()));
    EXPECT_EQ(0, FirstPieceSamples());
    // ...and works again after one.
    EXPECT_EQ(1, TTS_Engine_Finalize());
    EXPECT_EQ(1, TTS_Engine_Initialize(DataSet().c_str()));
    EXPECT_GT(FirstPieceSamples(), 0);
    EXPECT_EQ(1, TTS_Engine_Finalize());
}

TEST(TtsEngine, AMissingDataSetLeavesTextsWithoutSound) {
    EXPECT_EQ(0, TTS_Engine_Initialize("/nonexistent/tts/"));
    EXPECT_EQ(0, FirstPieceSamples());
    EXPECT_EQ(1, TTS_Engine_Finalize());
}

TEST(TtsEngine, AServiceStartedAgainInTheSameProcessSpeaks) {
    CParameterList oParameters;
    oParameters.AddParameter("PlaybackWorkerPriority", "0");
    oParameters.AddParameter("TTSDBPath", RobotDataSet().c_str());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first start" : "started again");
        CPlaybackService oService;
        oService.SetName("/Playback");
        oService.SetParameterList(&oParameters);
        ASSERT_EQ(0, oService.OnInitialize());
        EXPECT_GT(FirstPieceSamples(), 0);
        EXPECT_EQ(0, oService.OnFinalize());
        EXPECT_EQ(0, FirstPieceSamples());
    }
}

}  // namespace
