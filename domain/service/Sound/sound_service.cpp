/*
 * Turns messages from the application and the voice services into requests to those services and
 * voice codes for the application. OnMessage checks the length of a message that carries values
 * and passes them to a handler. The handlers share the actuation mode, the playback state and two
 * flags: m_bVRActive marks an utterance that "/VR" still holds, m_bRequestActuationMode that the
 * application is to be asked for the mode when a prompt ends. OnInitialize must run before
 * OnStart, which subscribes through the message objects created there, and OnStop before
 * OnFinalize, which frees them.
 */
#include "Sound/sound_service.h"

#include <cstring>

#include "Sound/sound_codes.h"
#include "catalog/keyword_service_message.h"
#include "catalog/ls_service_message.h"
#include "catalog/mic_status.h"
#include "catalog/playback_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/ssl_service_message.h"
#include "catalog/vr_service_message.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CSoundService);

namespace {

// The order must match kTopicPublishers and the publisher arrays in OnStart and OnStop, since one
// index picks the topic, its name in the log and the object to subscribe through.
const char* const kTopics[] = {"Keyword", "SSLResult", "VRResult", "PlaybackState"};
constexpr const char* kTopicPublishers[] = {"/Keyword", "/SSL", "/VR", "/Playback"};

// The payload's first `count` int32 into `values`; false when the message is shorter.
bool ReadInts(AServiceMessage* message, int32_t* values, int count) {
    // Both the payload length and the capacity must cover the whole read; otherwise `values` stays
    // untouched.
    const int bytes = count * static_cast<int>(sizeof(int32_t));
    if (message->GetMessagePayloadLength() < bytes || message->GetPayloadCapacity() < bytes)
        return false;
    std::memcpy(values, message->GetPayload(), static_cast<size_t>(bytes));
    return true;
}

}  // namespace

// The playback state starts as unknown, not idle, which makes OnKeyword drop keywords until the
// first playback notice.
CSoundService::CSoundService()
    : m_nKeyword_pcm_start_offset(0),
      m_nKeyword_pcm_end_offset(0),
      m_nKeyword_feature_start_offset(0),
      m_nKeyword_feature_end_offset(0),
      m_nKeyword_index(0),
      m_sAngle(0),
      m_bRequestActuationMode(0),
      m_bVRActive(0),
      m_bStressTest(0),
      m_eActuationMode(0),
      m_ePlaybackState(ePLAYBACK_UNKNOWN) {}

CSoundService::~CSoundService() = default;

int CSoundService::OnInitialize() {
    m_pSoundMessage = std::make_unique<CSoundServiceMessage>(GetName(), GetName());
    m_pKeywordMessage = std::make_unique<CKeywordServiceMessage>(GetName(), "/Keyword");
    m_pVRMessage = std::make_unique<CVRServiceMessage>(GetName(), "/VR");
    m_pSSLMessage = std::make_unique<CSSLServiceMessage>(GetName(), "/SSL");
    m_pLSMessage = std::make_unique<CLSServiceMessage>(GetName(), "/LS");
    m_pPlaybackMessage = std::make_unique<CPlaybackServiceMessage>(GetName(), "/Playback");
    // A missing parameter arrives as null, which SOUND_SwitchOn takes as off.
    m_bStressTest = SOUND_SwitchOn(GetParameterValue("STRESSTEST"), "TRUE") ? 1 : 0;
    if (m_bStressTest)
        DEBG_Print(eDEBG_INFO, "%s: stress test: every recognition is answered as rejected\n", GetName());
    return 0;
}

int CSoundService::OnStart() {
    AServiceMessage* const apoPublishers[] = {m_pKeywordMessage.get(), m_pSSLMessage.get(),
                                              m_pVRMessage.get(), m_pPlaybackMessage.get()};
    for (size_t i = 0; i < sizeof(kTopics) / sizeof(kTopics[0]); ++i) {
        // A failed subscription is only logged: the loop goes on with the other topics and the
        // start still succeeds.
        if (apoPublishers[i] == nullptr || apoPublishers[i]->Subscribe(GetName(), kTopics[i], 0, 0, 0) < 0)
            DEBG_Print(eDEBG_ERROR, "%s: cannot subscribe to %s at %s\n", GetName(), kTopics[i],
                       kTopicPublishers[i]);
    }
    // Until the application sets a mode, keywords are treated as heard at home while stopped. The
    // request flag makes the first prompt that ends ask for the real mode. The playback state is
    // not reset here, so a restart keeps the last notice.
    m_eActuationMode = eACTUATIONMODE_HOME_STOP;
    m_bRequestActuationMode = 1;
    m_bVRActive = 0;
    return 0;
}

int CSoundService::OnStop() {
    AServiceMessage* const apoPublishers[] = {m_pKeywordMessage.get(), m_pSSLMessage.get(),
                                              m_pVRMessage.get(), m_pPlaybackMessage.get()};
    for (size_t i = 0; i < sizeof(kTopics) / sizeof(kTopics[0]); ++i) {
        // Stopping only ends the subscriptions; the message objects stay for another OnStart until
        // OnFinalize frees them.
        if (apoPublishers[i] != nullptr)
            apoPublishers[i]->Unsubscribe(GetName(), kTopics[i], 0, 0, 0);
    }
    return 0;
}

int CSoundService::OnFinalize() {
    // With this pointer empty OnMessage returns at once, so a late message does not reach the
    // other pointers, which are used there without a check.
    m_pSoundMessage.reset();
    m_pKeywordMessage.reset();
    m_pVRMessage.reset();
    m_pSSLMessage.reset();
    m_pLSMessage.reset();
    m_pPlaybackMessage.reset();
    return 0;
}

void CSoundService::OnNotify(void*) {}

int CSoundService::OnMessage(AServiceMessage* message) {
    if (message == nullptr || m_pSoundMessage == nullptr)
        return 0;
    // Must hold the longest read below: the microphone status takes two values per channel, so
    // MIC_STATUS_CHANNELS above 4 needs a larger array.
    int32_t anValues[8] = {};
    const int id = message->GetMessageType();
    switch (id) {
        case eSOUNDSERVICE_SET_ACTUATIONMODE:
            if (ReadInts(message, anValues, 1))
                OnActuationMode(anValues[0]);
            break;
        case eSOUNDSERVICE_REQUEST_JIG_CHECK_MIC:
            m_pKeywordMessage->RequestToKeywordServiceByMSG(eKEYWORDSERVICE_REQUEST_CHECK_MIC);
            break;
        case eSOUNDSERVICE_CONTROL_KEYWORDSERVICE:
        case eSOUNDSERVICE_CONTROL_VRSERVICE:
        case eSOUNDSERVICE_CONTROL_SSLSERVICE:
        case eSOUNDSERVICE_CONTROL_RECORDSERVICE:
            if (ReadInts(message, anValues, 1))
                OnControl(id, anValues[0]);
            break;
        case eSOUNDSERVICE_REQUEST_TEST:
            m_pKeywordMessage->RequestToKeywordServiceByMSG(eKEYWORDSERVICE_REQUEST_FINALIZE_MSG);
            break;
        case eKEYWORDSERVICE_PUBLISH_KEYWORD_RESULT:
            if (ReadInts(message, anValues, 5))
                OnKeyword(anValues);
            break;
        case eKEYWORDSERVICE_PUBLISH_CLAP_RESULT:
            if (ReadInts(message, anValues, 1))
                OnClap(anValues[0]);
            break;
        case eKEYWORDSERVICE_PUBLISH_KEYWORD_PERFORMANCE:
            // The factor 0.04 is 100 / 2500, so a delay of 50 ms prints as 2.00% of the 2,500 ms.
            if (ReadInts(message, anValues, 5))
                DEBG_Print(eDEBG_INFO,
                           "\n[Keyword] (avg:%03d ms, max:%03d ms), delay(%03dms/2500ms:%2.2f%%), diff:(%d), "
                           "num_frame(%d)\n",
                           anValues[0], anValues[1], anValues[2], anValues[2] * 0.04, anValues[3],
                           anValues[4]);
            break;
        case eKEYWORDSERVICE_PUBLISH_MIC_STATUS:
            // The payload holds two blocks of MIC_STATUS_CHANNELS values, one after the other,
            // passed on as two arrays.
            if (ReadInts(message, anValues, 2 * MIC_STATUS_CHANNELS))
                m_pSoundMessage->PublishMICStatus(anValues, anValues + MIC_STATUS_CHANNELS);
            break;
        case eVRSERVICE_PUBLISH_RESULT:
            // The length is checked in the handler, because a result with shortened text is still
            // accepted.
            OnRecognition(message);
            break;
        case eVRSERVICE_PUBLISH_PERFORMANCE:
        case eSSLSERVICE_PUBLISH_PERFORMANCE:
            if (ReadInts(message, anValues, 4))
                DEBG_Print(eDEBG_INFO,
                           "\n[%s] (avg:%03d ms, max:%03d ms, delay(%04dms/%04dms) "
                           "(pPCMSharedBuffer->write_offset(%d)))\n",
                           id == eVRSERVICE_PUBLISH_PERFORMANCE ? "VR" : "SSL", anValues[0], anValues[1],
                           anValues[2], 250, anValues[3]);
            break;
        case eSSLSERVICE_PUBLISH_RESULT:
            // Unlike a recognition, a localisation result must be complete; a shorter one is
            // dropped without an answer.
            if (message->GetMessagePayloadLength() >= static_cast<int>(sizeof(SSLResult_t)) &&
                message->GetPayloadCapacity() >= static_cast<int>(sizeof(SSLResult_t))) {
                SSLResult_t stResult;
                std::memcpy(&stResult, message->GetPayload(), sizeof(stResult));
                OnLocalisation(stResult.m_nAzimuth, stResult.m_nValid);
            }
            break;
        case ePLAYBACKSERVICE_PUBLISH_PLAYDONE:
            OnPlayDone();
            break;
        case ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN:
            OnPlayBegin();
            break;
        default:
            break;
    }
    return 0;
}

void CSoundService::OnControl(int id, int value) {
    switch (id) {
        case eSOUNDSERVICE_CONTROL_KEYWORDSERVICE:
            DEBG_Print(eDEBG_INFO, "[eSOUNDSERVICE_CONTROL_KEYWORDSERVICE] eKeywordControl : %d\n", value);
            m_pKeywordMessage->RequestToKeywordServiceByMSG(value);
            break;
        case eSOUNDSERVICE_CONTROL_VRSERVICE:
            DEBG_Print(eDEBG_INFO, "[eSOUNDSERVICE_CONTROL_VRSERVICE] eVRControl : %d\n", value);
            m_pVRMessage->RequestToVRServiceByMSG(value);
            break;
        case eSOUNDSERVICE_CONTROL_SSLSERVICE:
            DEBG_Print(eDEBG_INFO, "[eSOUNDSERVICE_CONTROL_SSLSERVICE] eSSLControl : %d\n", value);
            m_pSSLMessage->RequestToSSLServiceByMSG(value);
            break;
        // OnMessage passes four ids, so what remains here is the record control. It goes to
        // "/Keyword", just like the keyword control.
        default:
            DEBG_Print(eDEBG_INFO, "[eSOUNDSERVICE_CONTROL_RECORDSERVICE] eRECORDControl : %d\n", value);
            m_pKeywordMessage->RequestToKeywordServiceByMSG(value);
            break;
    }
}

bool CSoundService::IsCleaningMode(int mode) {
    return mode == eACTUATIONMODE_HOME_CLEANING || mode == eACTUATIONMODE_SHOP_CLEANING;
}

bool CSoundService::IsStoppedMode(int mode) {
    return mode == eACTUATIONMODE_HOME_STOP || mode == eACTUATIONMODE_SHOP_STOP;
}

void CSoundService::OnActuationMode(int mode) {
    // The mode is stored before either early return, so the next keyword or clap is judged by it
    // even if the keyword service has not been switched yet.
    m_eActuationMode = mode;
    m_bRequestActuationMode = 1;
    // During a prompt the keyword service is not switched. The flag set above makes OnPlayDone ask
    // for the mode, and the application's answer comes back through this method.
    if (m_ePlaybackState == ePLAYBACK_PLAYING) {
        if (!m_bVRActive) {
            DEBG_Print(eDEBG_INFO, "eVR_COMMAND_REQUEST_MIC_LED_OFF2\n");
            Publish(eVR_COMMAND_REQUEST_MIC_LED_OFF);
        }
        return;
    }
    // An utterance with "/VR" keeps the keyword service as it is until the result.
    if (m_bVRActive)
        return;
    // A mode that is neither stopped nor cleaning is stored but switches nothing.
    if (IsStoppedMode(mode)) {
        m_pKeywordMessage->KeywordRecognitionActivateOnStop(mode);
        m_pLSMessage->LSKeywordActivateOnStop();
    } else if (IsCleaningMode(mode)) {
        m_pKeywordMessage->KeywordRecognitionActivateOnRunning(mode);
        m_pLSMessage->LSKeywordActivateOnRun();
    }
}

void CSoundService::OnPlayBegin() {
    m_ePlaybackState = ePLAYBACK_PLAYING;
    // While "/VR" holds an utterance the light stays as it is.
    if (!m_bVRActive) {
        DEBG_Print(eDEBG_INFO, "eVR_COMMAND_REQUEST_MIC_LED_OFF1\n");
        Publish(eVR_COMMAND_REQUEST_MIC_LED_OFF);
    }
}

void CSoundService::OnPlayDone() {
    m_ePlaybackState = ePLAYBACK_IDLE;
    // The flag is cleared once the request is sent, so a second prompt asks again only if a mode,
    // a detection or a result has set it meanwhile. While "/VR" is busy it stays set for a later
    // prompt's end.
    if (m_bRequestActuationMode && !m_bVRActive) {
        DEBG_Print(eDEBG_INFO, "eVR_COMMAND_REQUEST_ACTUATIONMODE\n");
        Publish(eVR_COMMAND_REQUEST_ACTUATIONMODE);
        m_bRequestActuationMode = 0;
    }
}

// The angle is 0 except in the answers to a localisation result.
void CSoundService::Publish(int code, short angle) {
    m_pSoundMessage->PublishVRResult(code, angle);
}
