// The answers' table, the ring arithmetic and the switch parameters; the service's message
// handling is shown under cleanerd (tests/sound).
#include "Sound/sound_codes.h"

#include <gtest/gtest.h>

#include "Sound/sound_feature_wait.h"
#include "catalog/feature_ring.h"
#include "catalog/sound_service_message.h"
#include "catalog/voice_rings.h"
#include "driver/record_ring.h"

namespace {

// The table covers indexes 1 to 12 plus one value on either side of the range. DR5 and DR4
// variants of a command share a code, so 1 and 6 both mean clean start, and -1 and 1000 fall to
// the recovery like 12.
TEST(SoundCodes, EveryCommandIndexHasItsVoiceCodeAndOthersAreTheRecovery) {
    const struct {
        int nIndex;
        int nCode;
    } cases[] = {{1, eVR_COMMAND_CLEAN_START}, {6, eVR_COMMAND_CLEAN_START}, {2, eVR_COMMAND_CLEAN_STOP},
                 {7, eVR_COMMAND_CLEAN_STOP},  {3, eVR_COMMAND_CHARGE},      {8, eVR_COMMAND_CHARGE},
                 {4, eVR_COMMAND_CLEAN_HERE},  {5, eVR_COMMAND_CLEAN_HERE},  {9, eVR_COMMAND_TIMEOUT},
                 {10, eVR_COMMAND_NOMATCH},    {11, eVR_COMMAND_REJECTED},   {12, eVR_COMMAND_RECOVERY},
                 {-1, eVR_COMMAND_RECOVERY},   {1000, eVR_COMMAND_RECOVERY}};
    for (const auto& c : cases) {
        const SoundCommand_t command = SOUND_CommandForIndex(c.nIndex);
        EXPECT_EQ(c.nCode, command.nCode) << "index " << c.nIndex;
        EXPECT_FALSE(command.bLocalise) << "index " << c.nIndex;
        EXPECT_EQ(c.nCode == eVR_COMMAND_RECOVERY, command.bRecovery) << "index " << c.nIndex;
    }
    // Index 0 is kept out of the table because its voice code waits for the localisation result;
    // its line carries a "%d" for the PCM start.
    const SoundCommand_t comeHere = SOUND_CommandForIndex(0);
    EXPECT_TRUE(comeHere.bLocalise);
    EXPECT_FALSE(comeHere.bRecovery);
    EXPECT_STREQ("\n VRRESULT : 더스트렐 이리와(VR_LIST_COMMAND_DR5_SSL(%d))\n", comeHere.pcLine);
}

TEST(SoundCodes, AShopKeywordIsComeHereStartStopOrChargeElseTheRecovery) {
    EXPECT_EQ(0, SOUND_ShopCommandIndex(0));
    EXPECT_EQ(3, SOUND_ShopCommandIndex(3));
    EXPECT_EQ(VR_LIST_COMMAND_RECOVERY, SOUND_ShopCommandIndex(4));
    EXPECT_EQ(VR_LIST_COMMAND_RECOVERY, SOUND_ShopCommandIndex(-1));
}

TEST(SoundCodes, RingDistancesWrapAndAnglesAboveAHalfTurnCountTheOtherWay) {
    // 478,000 + 4,800 = 482,800 comes out as 2,800: subtracting a negative start moves forward,
    // and 480,000 frames are whole laps of the ring.
    EXPECT_EQ(2800u, VOICERING_Distance(478000, -SOUND_LOCALISATION_LEAD, RECORD_RING_FRAMES));
    // The distance runs forward from the second argument to the first: 0 - 1,000 + 117,000 =
    // 116,000.
    EXPECT_EQ(116000u, VOICERING_Distance(0, 1000, 117000));
    EXPECT_EQ(0u, VOICERING_Distance(117000, 0, 117000));
    EXPECT_EQ(1u, VOICERING_Distance(0x7FFFFFFF, 0x7FFFFFFF - 1, 117000));
    EXPECT_EQ(-90, SOUND_SignedAngle(270));
    EXPECT_EQ(180, SOUND_SignedAngle(180));
    // 181 is the first angle to change sign: 181 - 360 = -179, while 180 stays as it is.
    EXPECT_EQ(-179, SOUND_SignedAngle(181));
    EXPECT_EQ(-30, SOUND_SignedAngle(-30));
}

TEST(SoundCodes, ASwitchIsOnOnlyForItsExactWord) {
    EXPECT_TRUE(SOUND_SwitchOn("TRUE", "TRUE"));
    // The short values would pass a comparison over the value's length only, "TRUE " and "TRUEX"
    // one over the word's length only.
    for (const char* value : {"", "T", "TRU", "true", "TRUE ", "TRUEX"})
        EXPECT_FALSE(SOUND_SwitchOn(value, "TRUE")) << '"' << value << '"';
    EXPECT_FALSE(SOUND_SwitchOn(nullptr, "TRUE"));
}

TEST(SoundFeatureWait, TheWaitEndsOnceTheWriteIndexHasLeftTheKeywordsStretch) {
    const unsigned size = FEATURE_RING_ENTRIES;
    // Both ends belong to the stretch, so an index of exactly 1000 or 2000 still waits.
    EXPECT_FALSE(SOUND_FeaturesPassed(1000, 2000, 1000));
    EXPECT_FALSE(SOUND_FeaturesPassed(1000, 2000, 2000));
    EXPECT_TRUE(SOUND_FeaturesPassed(1000, 2000, 2039));
    // An index just before the start is outside the stretch too and ends the wait.
    EXPECT_TRUE(SOUND_FeaturesPassed(1000, 2000, 999));
    // A stretch across the wrap.
    EXPECT_FALSE(SOUND_FeaturesPassed(size - 390, 390, 0));
    EXPECT_FALSE(SOUND_FeaturesPassed(size - 390, 390, size - 100));
    // The stretch is 780 entries long and ends at 390, so 429 lies 39 past it.
    EXPECT_TRUE(SOUND_FeaturesPassed(size - 390, 390, 429));
}

}  // namespace
