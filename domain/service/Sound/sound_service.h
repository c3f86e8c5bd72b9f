#pragma once
// The sound coordinator "/Sound", the one voice service the application talks to. The
// application sets the actuation mode (0x1331); "/Sound" switches "/Keyword" between keyword and
// clap listening, hands a keyword heard at home to "/VR" once the feature ring holds it, asks
// "/SSL" for the direction of a come-here call, keeps "/LS" informed and answers with exactly
// one voice code per utterance on "SoundAck". While the robot speaks ("PlaybackState") the
// microphone light is switched off instead; the application is asked for the actuation mode
// again when the prompt has ended. Everything runs on the service thread.
//
// Parameter: "STRESSTEST" "TRUE" answers every recognition result with "rejected" (0x1329);
// any other value, an empty one or none leaves it off.
#include <cstdint>
#include <memory>

#include "service/aservice.h"
#include "service/inotify.h"

class CKeywordServiceMessage;
class CLSServiceMessage;
class CPlaybackServiceMessage;
class CSSLServiceMessage;
class CSoundServiceMessage;
class CVRServiceMessage;

class CSoundService : public AService, public INotify {
public:
    CSoundService();
    ~CSoundService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;
    void OnNotify(void* argument) override;

    // How long a keyword waits for the front end to write past its features (robot time).
    static constexpr int FEATURE_WAIT_BOUND_MS = 2000;

private:
    enum ePlaybackState_t { ePLAYBACK_UNKNOWN = 0, ePLAYBACK_IDLE = 0x1300, ePLAYBACK_PLAYING = 0x1301 };

    void OnActuationMode(int mode);
    void OnPlayBegin();
    void OnPlayDone();
    void OnControl(int id, int value);
    void OnKeyword(const int32_t* values);
    void OnClap(int position);
    // Home mode while stopped: "/VR" confirms the utterance.
    void HandOverToVR();
    // Shop mode: the keyword index is the command.
    void AnswerShopKeyword();
    void OnRecognition(AServiceMessage* message);
    void OnLocalisation(int16_t azimuth, int16_t valid);
    // A keyword or double clap while cleaning: a pause, or while the robot speaks the light off.
    void DetectedWhileCleaning(int pcmStart, const char* mutedLine, const char* pauseLine);
    // A detection while the robot speaks: the light goes off, the mode is asked for again.
    void MuteDetection(const char* line);
    void Publish(int code, short angle = 0);
    // Localisation of the utterance that began at `pcmStart`.
    void Localise(int pcmStart);

    static bool IsCleaningMode(int mode);
    static bool IsStoppedMode(int mode);

    std::unique_ptr<CSoundServiceMessage> m_pSoundMessage;
    std::unique_ptr<CKeywordServiceMessage> m_pKeywordMessage;
    std::unique_ptr<CVRServiceMessage> m_pVRMessage;
    std::unique_ptr<CSSLServiceMessage> m_pSSLMessage;
    std::unique_ptr<CLSServiceMessage> m_pLSMessage;
    std::unique_ptr<CPlaybackServiceMessage> m_pPlaybackMessage;
    int32_t m_nKeyword_pcm_start_offset;
    int32_t m_nKeyword_pcm_end_offset;
    int32_t m_nKeyword_feature_start_offset;
    int32_t m_nKeyword_feature_end_offset;
    int32_t m_nKeyword_index;
    int16_t m_sAngle;
    uint8_t m_bRequestActuationMode;
    uint8_t m_bVRActive;
    uint8_t m_bStressTest;
    int32_t m_eActuationMode;
    int32_t m_ePlaybackState;
};
