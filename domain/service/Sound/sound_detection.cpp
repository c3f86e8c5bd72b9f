// What "/Sound" does with a keyword or a double clap from "/Keyword".
#include "Sound/sound_codes.h"
#include "Sound/sound_feature_wait.h"
#include "Sound/sound_service.h"
#include "catalog/keyword_service_message.h"
#include "catalog/ls_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/vr_service_message.h"
#include "osal/debug.h"
#include "osal/task.h"

namespace {

// The shop-mode answer's pace: the light, then the command.
constexpr int kShopPaceMs = 600;

}  // namespace

// The request flag is set even while "/VR" holds an utterance, and OnPlayDone acts on it once that
// is over. The light is left alone during such an utterance.
void CSoundService::MuteDetection(const char* line) {
    m_bRequestActuationMode = 1;
    if (!m_bVRActive) {
        DEBG_Print(eDEBG_INFO, "%s", line);
        Publish(eVR_COMMAND_REQUEST_MIC_LED_OFF);
    }
}

void CSoundService::OnKeyword(const int32_t* values) {
    // Until the first playback notice the robot may still be speaking its start-up prompt.
    if (m_ePlaybackState != ePLAYBACK_IDLE && m_ePlaybackState != ePLAYBACK_PLAYING)
        return;
    // Cleaning comes before the playback check because DetectedWhileCleaning makes its own, with
    // its own log lines. Only the PCM start is passed on; the other stored offsets keep their
    // earlier values.
    if (IsCleaningMode(m_eActuationMode)) {
        DetectedWhileCleaning(
            values[2], "eVR_COMMAND_REQUEST_MIC_LED_OFF3\n",
            "Sound Service - publish PAUSE_FOR_A_MOMENT eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT\n");
        return;
    }
    if (m_ePlaybackState == ePLAYBACK_PLAYING) {
        MuteDetection("eVR_COMMAND_REQUEST_MIC_LED_OFF4\n");
        return;
    }
    // The values are kept in members because the answer may come in a later message: OnRecognition
    // localises from the PCM start stored here. The order is feature start and end, PCM start and
    // end, then keyword index.
    m_nKeyword_feature_start_offset = values[0];
    m_nKeyword_feature_end_offset = values[1];
    m_nKeyword_pcm_start_offset = values[2];
    m_nKeyword_pcm_end_offset = values[3];
    m_nKeyword_index = values[4];
    // Cleaning modes have returned above, so whatever is not home stop is answered as shop mode.
    if (m_eActuationMode == eACTUATIONMODE_HOME_STOP)
        HandOverToVR();
    else
        AnswerShopKeyword();
}

void CSoundService::HandOverToVR() {
    CFeatureRingReader ring;
    if (!ring.Open()) {
        DEBG_Print(eDEBG_ERROR, " [VRService]Fail to open Shared buffer in RecordService\n (%s)",
                   "OnMessage");
        Print(" [VRService]Fail to open Shared buffer in RecordService\n (%s)", "OnMessage");
        return;
    }
    DEBG_Print(eDEBG_INFO, " Open shared memory in VRService (%s)\n", "OnMessage");
    DEBG_Print(eDEBG_INFO, "HOME_MODE!!\n\n");
    m_pVRMessage->CachingDeActivate();
    m_pVRMessage->VRActivate(m_nKeyword_feature_start_offset, m_nKeyword_feature_end_offset,
                             m_nKeyword_pcm_start_offset, m_nKeyword_pcm_end_offset, m_nKeyword_index);
    // This blocks the service thread for up to FEATURE_WAIT_BOUND_MS, so no other message is
    // handled meanwhile.
    if (!ring.AwaitPast(m_nKeyword_feature_start_offset, m_nKeyword_feature_end_offset,
                        FEATURE_WAIT_BOUND_MS)) {
        // The front end stopped writing: "/VR" would wait for features that never come. The
        // application hears a time-out, "/VR" is reset and the keyword service, whose
        // detection ended its listening, listens again.
        ring.Close();
        DEBG_Print(eDEBG_ERROR, "%s: the front end did not write past the keyword's features in %d ms\n",
                   GetName(), FEATURE_WAIT_BOUND_MS);
        Print("%s: the front end did not write past the keyword's features in %d ms\n", GetName(),
              FEATURE_WAIT_BOUND_MS);
        m_pVRMessage->VRReset();
        // m_bVRActive is still 0 on this path, so the next OnPlayDone can ask for the actuation
        // mode at once.
        m_bRequestActuationMode = 1;
        Publish(eVR_COMMAND_TIMEOUT);
        m_pKeywordMessage->KeywordRecognitionActivateOnStop(m_eActuationMode);
        return;
    }
    // The keyword service is told to finalize only after the wait has succeeded; on the time-out
    // path it is told to listen again instead.
    m_pKeywordMessage->RequestToKeywordServiceByMSG(eKEYWORDSERVICE_REQUEST_FRONTEND_FINALIZE_MSG);
    m_pKeywordMessage->RequestToKeywordServiceByMSG(eKEYWORDSERVICE_REQUEST_FINALIZE_MSG);
    // From here until OnRecognition clears the flag, a new actuation mode is stored without
    // switching the keyword service, and prompts leave the light alone.
    m_bVRActive = 1;
    Publish(eVR_COMMAND_LISTENING);
    m_pLSMessage->LSRecordStart(m_nKeyword_pcm_start_offset, m_nKeyword_pcm_end_offset, m_nKeyword_index);
    ring.Close();
}

// Keyword 3 gives command 3, charge: listening is published after 600 ms and the charge code after
// 1,200 ms, with the service thread held throughout. Keyword 4 takes the same path with the
// recovery code.
void CSoundService::AnswerShopKeyword() {
    DEBG_Print(eDEBG_INFO, "SHOP_MODE!!\n\n");
    const int index = SOUND_ShopCommandIndex(m_nKeyword_index);
    const SoundCommand_t command = SOUND_CommandForIndex(index);
    DEBG_Print(eDEBG_INFO, command.pcLine, m_nKeyword_pcm_start_offset);
    if (command.bLocalise) {
        // The direction arrives as a message for this same thread, so it is handled after this
        // method has returned and the come-here code follows "listening".
        Localise(m_nKeyword_pcm_start_offset);
        TASK_Delay(kShopPaceMs, 0);
        Publish(eVR_COMMAND_LISTENING);
    } else {
        TASK_Delay(kShopPaceMs, 0);
        Publish(eVR_COMMAND_LISTENING);
        TASK_Delay(kShopPaceMs, 0);
        Publish(command.nCode);
    }
    m_pLSMessage->LSRecordStart(m_nKeyword_pcm_start_offset, m_nKeyword_pcm_end_offset, m_nKeyword_index);
}

// A double clap counts only while cleaning; in other modes it is dropped.
void CSoundService::OnClap(int position) {
    if (IsCleaningMode(m_eActuationMode))
        DetectedWhileCleaning(
            position, "eVR_COMMAND_REQUEST_MIC_LED_OFF5\n",
            "Sound Service - publish PAUSE_FOR_A_MOMENT from eKEYWORDSERVICE_PUBLISH_CLAP_RESULT\n");
}

void CSoundService::DetectedWhileCleaning(int pcmStart, const char* mutedLine, const char* pauseLine) {
    if (m_ePlaybackState == ePLAYBACK_PLAYING) {
        MuteDetection(mutedLine);
        return;
    }
    // Before the first playback notice the state is unknown, and a detection neither pauses the
    // robot nor reaches "/LS".
    if (m_ePlaybackState != ePLAYBACK_IDLE)
        return;
    DEBG_Print(eDEBG_INFO, "%s", pauseLine);
    Print("%s", pauseLine);
    Publish(eVR_COMMAND_PAUSE_FOR_A_MOMENT);
    m_nKeyword_pcm_start_offset = pcmStart;
    m_pLSMessage->LSRecordEndOnRUN(m_nKeyword_pcm_start_offset);
}
