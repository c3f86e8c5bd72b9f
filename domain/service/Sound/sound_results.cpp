// What "/Sound" answers to the results of "/VR" and "/SSL".
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>

#include "Sound/sound_codes.h"
#include "Sound/sound_service.h"
#include "catalog/ls_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/ssl_service_message.h"
#include "catalog/voice_rings.h"
#include "catalog/vr_service_message.h"
#include "driver/record_ring.h"
#include "osal/debug.h"

// Subtracting the negated lead adds it, and the distance wraps the sum onto the record ring.
void CSoundService::Localise(int pcmStart) {
    m_pSSLMessage->SSLActivate(
        static_cast<int>(VOICERING_Distance(pcmStart, -SOUND_LOCALISATION_LEAD, RECORD_RING_FRAMES)));
}

void CSoundService::OnRecognition(AServiceMessage* message) {
    // Index, reserved word and confidence at least: a shorter frame would read as index 0.
    const int nHead = static_cast<int>(offsetof(VRResult_t, m_acText));
    // The text may be cut short or absent, but the fields before it must be complete.
    if (message->GetMessagePayloadLength() < nHead || message->GetPayloadCapacity() < nHead) {
        DEBG_Print(eDEBG_ERROR, "%s: a recognition result of %d bytes is no result: ignored\n", GetName(),
                   message->GetMessagePayloadLength());
        return;
    }
    m_bRequestActuationMode = 1;
    // A copy that ends inside its text field whatever the sender wrote.
    VRResult_t stResult = {};
    // The copy is bounded by the message and by the structure; bytes the sender left out stay zero
    // from the initialisation.
    const int length = std::min(std::min(message->GetMessagePayloadLength(), message->GetPayloadCapacity()),
                                static_cast<int>(sizeof(stResult)));
    if (length > 0)
        std::memcpy(&stResult, message->GetPayload(), static_cast<size_t>(length));
    stResult.m_acText[sizeof(stResult.m_acText) - 1] = '\0';
    // The two words serve the log only; a missing one stays empty.
    std::istringstream words(stResult.m_acText);
    std::string first;
    std::string second;
    words >> first >> second;
    DEBG_Print(eDEBG_INFO, "index=%d, words=%s %s, text=%s\n", stResult.m_nIndex, first.c_str(),
               second.c_str(), stResult.m_acText);
    DEBG_Print(eDEBG_INFO, "m_monophome=%s\n", stResult.m_acText);
    DEBG_Print(eDEBG_INFO, "confidence=%d\n", static_cast<int>(stResult.m_nConfidence));
    m_pLSMessage->LSRecordEndOnSTOP(stResult.m_nIndex, stResult.m_acText, stResult.m_nConfidence);
    // Cleared before the answer is published, so the playback notices that follow can switch the
    // light off and ask for the mode again.
    m_bVRActive = 0;

    const SoundCommand_t command = SOUND_CommandForIndex(stResult.m_nIndex);
    DEBG_Print(eDEBG_INFO, command.pcLine, m_nKeyword_pcm_start_offset);
    // The recovery is tested before the stress test, so an unknown index such as 13 still resets
    // "/VR" and is answered as the recovery with the switch on.
    if (command.bRecovery) {
        m_pVRMessage->VRReset();
        Publish(eVR_COMMAND_RECOVERY);
    } else if (m_bStressTest) {
        // This comes ahead of the localisation, so a come-here call under stress test does not
        // reach "/SSL".
        Publish(eVR_COMMAND_REJECTED);
    } else if (command.bLocalise) {
        // The voice code follows the localisation result.
        Localise(m_nKeyword_pcm_start_offset);
    } else {
        Publish(command.nCode);
    }
}

// The signed angle goes out with both codes, 270 as -90 for example; only a validity of exactly 1
// gives the plain come-here code.
void CSoundService::OnLocalisation(int16_t azimuth, int16_t valid) {
    m_sAngle = SOUND_SignedAngle(azimuth);
    Publish(valid == 1 ? eVR_COMMAND_COME_HERE : eVR_COMMAND_COME_HERE_NO_ANGLE, m_sAngle);
}
