/*
 * Picks the voice code and angle, or the keyword index, out of a payload and returns them as JSON
 * text ready to be appended. Topic, id and length must all fit before a byte is read.
 */
#include "service/sim_tester_voice.h"

#include <cstdio>
#include <cstring>

#include "catalog/keyword_service_message.h"
#include "catalog/sound_service_message.h"

namespace {

constexpr int kKeywordIndexOffset = 16;  // the fifth int32 of a detection

}  // namespace

std::string SIMTESTER_VoiceMembers(const char* topic, int id, const void* payload, int length) {
    if (topic == nullptr || payload == nullptr)
        return "";
    if (std::strcmp(topic, "SoundAck") == 0 && id == eSOUNDSERVICE_PUBLISH_VR_RESULT &&
        length >= static_cast<int>(sizeof(SoundVRResult_t))) {
        SoundVRResult_t stResult;
        std::memcpy(&stResult, payload, sizeof(stResult));
        char acMembers[64];
        // The longest text, eight hex digits and an eleven-character angle, takes 40 characters,
        // so 64 hold it with its terminator.
        std::snprintf(acMembers, sizeof(acMembers), ",\"code\":\"0x%X\",\"angle\":%d",
                      static_cast<unsigned>(stResult.m_nVoiceCode), stResult.m_nAngle);
        return acMembers;
    }
    if (std::strcmp(topic, "Keyword") == 0 && id == eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT &&
        length >= CKeywordServiceMessage::RESULT_LENGTH) {
        int32_t nIndex = 0;
        // Copied because the payload need not be aligned for an int32.
        std::memcpy(&nIndex, static_cast<const char*>(payload) + kKeywordIndexOffset, sizeof(nIndex));
        return ",\"keyword\":" + std::to_string(nIndex);
    }
    return "";
}
