/*
 * Checks the arithmetic and hand-over rules that the listening jobs rely on, mostly at the places
 * where a ring index wraps. The rings are filled by hand instead of by a driver, so each expected
 * position can be worked out from the numbers in the tables: 480,000 PCM frames and 117,000
 * feature entries, which are 3,000 frames of 39. The last tests cover the choices by actuation
 * mode and the microphone figures.
 */
#include "Keyword/keyword_rings.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "Keyword/check_mic_work.h"
#include "Keyword/frontend_work.h"
#include "Keyword/keyword_work.h"
#include "catalog/sound_service_message.h"

namespace {

TEST(KeywordRings, AvailableAndStartPositionsWrapAtTheRingSize) {
    struct Case {
        // A writer behind the reader has wrapped: 300 - 479,900 + 480,000 = 400 available. Equal
        // indices mean an empty ring, not a full one.
        uint32_t nWrite, nPosition, nSize, nAvailable;
    } const cases[] = {
        {800, 400, RECORD_RING_FRAMES, 400},   {300, 479900, RECORD_RING_FRAMES, 400},
        {400, 400, RECORD_RING_FRAMES, 0},     {5, 116995, FEATURE_RING_ENTRIES, 10},
        {0, 116961, FEATURE_RING_ENTRIES, 39},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nAvailable, VOICERING_Distance(c.nWrite, c.nPosition, c.nSize))
            << c.nWrite << " " << c.nPosition;

    auto pcm = std::make_unique<RECORD_RING_T>();
    auto features = std::make_unique<FEATURE_RING_T>();
    // Starting one block or one frame back wraps as well: 100 - 400 gives 479,700 and 20 - 39
    // gives 116,981.
    struct Start {
        uint32_t nPcmWrite, nPcmStart, nFeatureWrite, nFeatureStart;
    } const starts[] = {
        {100, 479700, 20, 116981}, {400, 0, 39, 0}, {0, 479600, 0, 116961}, {2000, 1600, 117, 78}};
    for (const Start& s : starts) {
        pcm->nWriteIndex = s.nPcmWrite;
        features->nWriteIndex = s.nFeatureWrite;
        EXPECT_EQ(s.nPcmStart, KEYWORD_PcmStart(pcm.get())) << s.nPcmWrite;
        EXPECT_EQ(s.nFeatureStart, KEYWORD_FeatureStart(features.get())) << s.nFeatureWrite;
    }
    // A sum equal to the ring size must already become 0, or the index would point one past the
    // end.
    EXPECT_EQ(0u, KEYWORD_Ahead(479998, 2, RECORD_RING_FRAMES));
    EXPECT_EQ(199u, KEYWORD_Ahead(479800, 399, RECORD_RING_FRAMES));
}

TEST(KeywordRings, FrameEndingAtTheRingsEndStampsEntryZero) {
    auto features = std::make_unique<FEATURE_RING_T>();
    float afNormalised[FEATURE_RING_FRAME_VALUES];
    float afRaw[FEATURE_RING_FRAME_VALUES];
    for (uint32_t i = 0; i < FEATURE_RING_FRAME_VALUES; ++i) {
        afNormalised[i] = static_cast<float>(i);
        afRaw[i] = -static_cast<float>(i);
    }
    // The last whole frame slot: 116,961 + 39 = 117,000, so the write index and the stamp both
    // land on entry 0.
    features->nWriteIndex = 116961;
    // A marker that would be lost if stamping touched more than fPcmStamp.
    features->asEntries[0].fNormalised = 7.0f;
    KEYWORD_AppendFrame(features.get(), afNormalised, afRaw, FEATURE_RING_FRAME_VALUES, 479999);
    EXPECT_EQ(0u, features->nWriteIndex);
    EXPECT_EQ(479999.0f, features->asEntries[0].fPcmStamp);
    EXPECT_EQ(7.0f, features->asEntries[0].fNormalised) << "the next frame's slot keeps its values";
    EXPECT_EQ(38.0f, features->asEntries[116999].fNormalised);
    EXPECT_EQ(-38.0f, features->asEntries[116999].fRaw);
    EXPECT_EQ(0.0f, features->asEntries[116961].fNormalised);
}

// Nothing is ever written in the first half, so only the cleared flag can end the wait, whether
// the thread sees it on its first look or after a poll. bFound starts as true to show that the
// result really came from the call.
TEST(KeywordRings, AWaitingReaderEndsWhenItsRunningFlagIsCleared) {
    uint32_t nWrite = 0;
    int32_t nRunning = 1;
    bool bFound = true;
    std::thread reader([&] { bFound = KEYWORD_WaitFor(&nWrite, 0, 400, RECORD_RING_FRAMES, &nRunning); });
    __atomic_store_n(&nRunning, 0, __ATOMIC_RELEASE);
    // After the join the plain writes below cannot race with the reader.
    reader.join();
    EXPECT_FALSE(bFound);
    nRunning = 1;
    // Exactly 400 items are enough for a count of 400.
    nWrite = 400;
    EXPECT_TRUE(KEYWORD_WaitFor(&nWrite, 0, 400, RECORD_RING_FRAMES, &nRunning));
}

TEST(KeywordStretches, KeywordAndClapPositionsBracketTheDetection) {
    struct Case {
        uint32_t nStamp, nLength, nRead;
        KeywordSpan_t stSpan;
    } const cases[] = {
        // 160 x 50 is more than the stamp: the start wraps; 0.5 s after the stamp for the end.
        {1000, 50, 100, {113568, 2028, 466400, 8800}},
        {475000, 20, 100, {114738, 2028, 465200, 2800}},
        {100000, 80, 50000, {45318, 51948, 80800, 108000}},
    };
    // PCM positions come down to a multiple of 400, feature positions to a multiple of 39. In the
    // first row 1,000 - (50 + 40) x 160 wraps to 466,600 and becomes 466,400, while 1,000 + 8,000
    // becomes 8,800. In the third row 50,000 + 50 x 39 = 51,950 becomes 51,948.
    for (const Case& c : cases) {
        const KeywordSpan_t span = KEYWORD_Span(c.nStamp, c.nLength, c.nRead);
        EXPECT_EQ(c.stSpan.nPcmStart, span.nPcmStart) << c.nStamp;
        EXPECT_EQ(c.stSpan.nPcmEnd, span.nPcmEnd) << c.nStamp;
        EXPECT_EQ(c.stSpan.nFeatureStart, span.nFeatureStart) << c.nRead;
        EXPECT_EQ(c.stSpan.nFeatureEnd, span.nFeatureEnd) << c.nRead;
    }
    // (20 + 40) x 39 = 2,340 entries back from 100: 114,760 down to a whole frame.
    EXPECT_EQ(114738u, KEYWORD_Span(0, 20, 100).nFeatureStart);
    EXPECT_EQ(477200u, KEYWORD_ClapPosition(1000, 13));
    EXPECT_EQ(8400u, KEYWORD_ClapPosition(10000 + 160, 1));
    // A length beyond the ring still lands inside it.
    const KeywordSpan_t huge = KEYWORD_Span(1000, 5000000, 100);
    // 5,000,000 x 160 is 800,000,000 frames, over 1,600 times round the ring, so adding the ring
    // size once would not bring the start back into range.
    EXPECT_LT(huge.nPcmStart, RECORD_RING_FRAMES);
    EXPECT_LT(huge.nFeatureStart, FEATURE_RING_ENTRIES);
}

// The two choices are independent: both standing modes reduce noise, but only the standing shop
// mode takes the kiosk set-up. Mode 0 stands for a value that neither function lists.
TEST(KeywordModes, ActuationModeChoosesSetUpAndNoiseReduction) {
    struct Case {
        int32_t nMode;
        const char* pcSetup;
        int32_t nNoiseReduction;
    } const cases[] = {
        {eACTUATIONMODE_HOME_STOP, "/keyword/silence/kws_setup.txt", 1},
        {eACTUATIONMODE_SHOP_STOP, "/keyword/kiosk/kws_setup.txt", 1},
        {eACTUATIONMODE_HOME_CLEANING, "/keyword/silence/kws_setup.txt", 0},
        {eACTUATIONMODE_SHOP_CLEANING, "/keyword/silence/kws_setup.txt", 0},
        {0, "/keyword/silence/kws_setup.txt", 0},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.pcSetup, KEYWORD_SetupFile(c.nMode)) << std::hex << c.nMode;
        EXPECT_EQ(c.nNoiseReduction, KEYWORD_NoiseReduction(c.nMode)) << std::hex << c.nMode;
    }
}

// INT32_MIN shows that negative input is replaced by 0 and not negated, which would overflow. The
// outputs start at -1, so a figure left unwritten would fail.
TEST(CheckMICFigures, NegativeMeasuresArePublishedAsZeroAndTheLogSumInTenths) {
    struct Case {
        int32_t nResult, nLogSum, nEnergy, nPower;
    } const cases[] = {{-5, 125, 0, 12}, {17, -40, 17, 0}, {INT32_MIN, INT32_MIN, 0, 0}, {21, 2000, 21, 200}};
    for (const Case& c : cases) {
        int32_t nEnergy = -1, nPower = -1;
        CHECKMIC_Figures(c.nResult, c.nLogSum, &nEnergy, &nPower);
        EXPECT_EQ(c.nEnergy, nEnergy);
        EXPECT_EQ(c.nPower, nPower);
    }
}

}  // namespace
