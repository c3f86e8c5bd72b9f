/*
 * Feeds hand-built payloads to SIMTESTER_VoiceMembers and compares the exact text, first for the
 * two publications it reads and then for near misses, where one of id, length or topic does not
 * fit.
 */
#include "service/sim_tester_voice.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "catalog/keyword_service_message.h"
#include "catalog/sound_service_message.h"

namespace {

TEST(SimTesterVoice, VoiceCodesAndKeywordDetectionsAreReadOutOfTheirPayloads) {
    const SoundVRResult_t stComeHere = {eVR_COMMAND_COME_HERE, -90, 0};
    EXPECT_EQ(",\"code\":\"0x1320\",\"angle\":-90",
              SIMTESTER_VoiceMembers("SoundAck", eSOUNDSERVICE_PUBLISH_VR_RESULT, &stComeHere, 8));
    const int32_t anDetection[5] = {1000, 2000, 3000, 4000, 2};
    EXPECT_EQ(",\"keyword\":2",
              SIMTESTER_VoiceMembers("Keyword", eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT, anDetection, 20));
    // Other publications, short payloads and other topics carry no such members.
    EXPECT_EQ("", SIMTESTER_VoiceMembers("SoundAck", eSOUNDSERVICE_PUBLISH_MIC_STATUS, anDetection, 20));
    // One byte short of the 8 that the voice result needs; the 19 below does the same for the
    // 20-byte detection.
    EXPECT_EQ("", SIMTESTER_VoiceMembers("SoundAck", eSOUNDSERVICE_PUBLISH_VR_RESULT, &stComeHere, 7));
    EXPECT_EQ("", SIMTESTER_VoiceMembers("Keyword", eKEYWORDSERVICE_PUBLISH_CLAP_RESULT, anDetection, 20));
    EXPECT_EQ("", SIMTESTER_VoiceMembers("Keyword", eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT, anDetection, 19));
    // Id and payload are valid, so the topic alone must reject it.
    EXPECT_EQ("", SIMTESTER_VoiceMembers("MotionState", eSOUNDSERVICE_PUBLISH_VR_RESULT, &stComeHere, 8));
}

}  // namespace
