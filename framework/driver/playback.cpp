/*
 * Sends sound to ALSA in whole periods and switches the speaker amplifier through a mixer element.
 * Opening fills the one static state, the PCM first and then the mixer, which may be missing. Each
 * write takes samples from the caller's block and moves its position on, so the caller repeats the
 * call until the block is used up. Speaker requests are counted apart from the stream. State,
 * count and period buffer are shared and used without a lock, so calls must not overlap.
 */
#include "driver/playback.h"

#include <cstring>

#include "driver/audio_alsa.h"
#include "osal/debug.h"

namespace {

constexpr unsigned int kRate = 16000;
constexpr unsigned int kPeriods = 16;
// Size of the period buffer in frames. PLAYBACK_Open refuses a longer negotiated period, which
// keeps the copy and padding in PLAYBACK_Write within bounds.
constexpr snd_pcm_uframes_t kMaxPeriod = 4096;
constexpr unsigned int kSpeakerOn = 3;
constexpr unsigned int kSpeakerOff = 0;
const char kDevice[] = "default";
const char* const kElementNames[2] = {"Playback", "Speaker Playback Off"};

PLAYBACK_T g_stPlayback;
int32_t g_nSpeakerRequests = 0;

// Accepts a state that is empty or half open, and nulls each pointer so that a second call finds
// nothing left to release.
void CloseStream(PLAYBACK_T* playback) {
    if (playback->pMixer != nullptr)
        snd_mixer_close(playback->pMixer);
    for (snd_mixer_selem_id_t*& pId : playback->apElementId) {
        if (pId != nullptr)
            snd_mixer_selem_id_free(pId);
        pId = nullptr;
    }
    if (playback->pHandle != nullptr)
        snd_pcm_close(playback->pHandle);
    playback->pMixer = nullptr;
    // The two elements belong to the mixer closed above, so they are forgotten rather than freed.
    playback->pPlayback = nullptr;
    playback->pSpeakerOff = nullptr;
    playback->pHandle = nullptr;
}

// Does nothing without the element, which lets sound play on a machine that has no such switch.
void SetSpeaker(PLAYBACK_T* playback, unsigned int item) {
    if (playback->pSpeakerOff != nullptr &&
        snd_mixer_selem_set_enum_item(playback->pSpeakerOff, SND_MIXER_SCHN_MONO, item) < 0)
        DEBG_Print(eDEBG_INFO,
                   "snd_Initialize_play : 'snd_mixer_selem_set_enum_item' function FAILURE) ...\n");
}

// The mixer of "default" with its two elements; a missing part only leaves its element out.
void OpenMixer(PLAYBACK_T* playback) {
    if (snd_mixer_open(&playback->pMixer, 1) < 0) {
        playback->pMixer = nullptr;
        DEBG_Print(eDEBG_ERROR, "PLAYBACK_Open : cannot open the mixer\n");
        return;
    }
    // Each step needs the one before it, so the first failure skips the rest. It is only logged,
    // and the lookups below still run.
    if (AUDIO_AttachMixer(playback->pMixer, kDevice) < 0 ||
        snd_mixer_selem_register(playback->pMixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(playback->pMixer) < 0)
        DEBG_Print(eDEBG_ERROR, "PLAYBACK_Open : cannot load the mixer of %s\n", kDevice);
    snd_mixer_elem_t** apElement[2] = {&playback->pPlayback, &playback->pSpeakerOff};
    for (int element = 0; element < 2; ++element) {
        if (snd_mixer_selem_id_malloc(&playback->apElementId[element]) < 0)
            continue;
        snd_mixer_selem_id_set_index(playback->apElementId[element], 0);
        snd_mixer_selem_id_set_name(playback->apElementId[element], kElementNames[element]);
        *apElement[element] = snd_mixer_find_selem(playback->pMixer, playback->apElementId[element]);
        if (*apElement[element] == nullptr)
            DEBG_Print(eDEBG_INFO, "Cannot find simple element\n");
    }
    SetSpeaker(playback, kSpeakerOff);
}

}  // namespace

int PLAYBACK_Open(PLAYBACK_T** handle, int mode) {
    if (handle == nullptr) {
        DEBG_AssertFailed("ppHandle", "PLAYBACK_Open", __LINE__);
        return -1;
    }
    CloseStream(&g_stPlayback);
    g_stPlayback.nMode = mode;
    g_stPlayback.nChannels = 1;
    g_stPlayback.nRate = kRate;
    g_stPlayback.nPeriod = PLAYBACK_PERIOD_FRAMES;
    const int err = AUDIO_OpenPcm(&g_stPlayback.pHandle, kDevice, SND_PCM_STREAM_PLAYBACK);
    if (err < 0) {
        // Null marks the stream as closed for CloseStream and PLAYBACK_Write.
        g_stPlayback.pHandle = nullptr;
        DEBG_Print(eDEBG_ERROR, "PLAYBACK_Open : cannot open %s for playback (%s)\n", kDevice,
                   snd_strerror(err));
        return -2;
    }
    // The period goes in as the wish of 128 frames and comes back as what the device granted;
    // writes use the granted value.
    if (AUDIO_SetParams(g_stPlayback.pHandle, 1, kRate, &g_stPlayback.nPeriod, kPeriods, true) != 0 ||
        g_stPlayback.nPeriod > kMaxPeriod) {
        CloseStream(&g_stPlayback);
        return -3;
    }
    *handle = &g_stPlayback;
    OpenMixer(&g_stPlayback);
    return 0;
}

int PLAYBACK_Write(PLAYBACK_T* handle, PlaybackBlock_t* block) {
    if (block == nullptr) {
        DEBG_AssertFailed("pBlock", "PLAYBACK_Write", __LINE__);
        return -2;
    }
    if (handle == nullptr || handle->pHandle == nullptr)
        return -1;
    const int32_t nLeft = block->nTotal - block->nPosition;
    if (nLeft <= 0 || block->nPosition < 0 || block->pnSamples == nullptr)
        return -1;
    const snd_pcm_uframes_t period = handle->nPeriod;
    // With 300 samples and a period of 128, three calls carry 128, 128 and 44 frames, the last
    // followed by 84 frames of silence.
    const snd_pcm_uframes_t frames = static_cast<snd_pcm_uframes_t>(nLeft) < period ? nLeft : period;
    static int16_t s_anPeriod[kMaxPeriod];
    std::memcpy(s_anPeriod, block->pnSamples + block->nPosition, frames * sizeof(int16_t));
    std::memset(s_anPeriod + frames, 0, (period - frames) * sizeof(int16_t));
    snd_pcm_sframes_t written = snd_pcm_writei(handle->pHandle, s_anPeriod, period);
    // Preparing the stream again lets the next write run after an underrun. Counting 0 frames
    // leaves the position alone, so that call repeats the same samples.
    if (written < 0) {
        snd_pcm_prepare(handle->pHandle);
        written = 0;
    }
    // Capped at the real frames, so padding is not counted: 128 written with 44 left advances by
    // 44 and ends exactly at nTotal.
    block->nPosition +=
        static_cast<int32_t>(static_cast<snd_pcm_uframes_t>(written) < frames ? written : frames);
    return 0;
}

int PLAYBACK_Control(PLAYBACK_T* handle, unsigned int code) {
    // Without a handle the request still counts, on the static state.
    PLAYBACK_T* playback = handle != nullptr ? handle : &g_stPlayback;
    switch (code) {
        case ePLAYBACK_CONTROL_POWER_ON:
            DEBG_Print(eDEBG_INFO, " *** PLAYBACK_Control ...ePLAYBACK_CONTROL_POWER_ON ***\n");
            ++g_nSpeakerRequests;
            DEBG_Print(eDEBG_INFO, "SOUND_DEV : Speaker On Request !! nReq ... %d\n", g_nSpeakerRequests);
            // Only the step from 0 to 1 switches the amplifier on; further requests just raise the
            // count.
            if (g_nSpeakerRequests == 1)
                SetSpeaker(playback, kSpeakerOn);
            return 0;
        case ePLAYBACK_CONTROL_POWER_OFF:
            DEBG_Print(eDEBG_INFO, " *** PLAYBACK_Control ...ePLAYBACK_CONTROL_POWER_OFF ***\n");
            --g_nSpeakerRequests;
            DEBG_Print(eDEBG_INFO, "SOUND_DEV : Speaker Off Request !!  nReq ... %d\n", g_nSpeakerRequests);
            if (g_nSpeakerRequests <= 0) {
                // The amplifier goes off once the device has played what it holds, not while
                // the end of the sound is still in its buffer.
                if (playback->pHandle != nullptr && snd_pcm_drain(playback->pHandle) == 0)
                    snd_pcm_prepare(playback->pHandle);
                SetSpeaker(playback, kSpeakerOff);
                // An off request without a matching on would leave -1, and the next on would then
                // reach 0 instead of 1 and switch nothing.
                g_nSpeakerRequests = 0;
            }
            return 0;
        // Refused without the log line that other unknown codes get.
        case 0:
        case 3:
        case 4:
            return -1;
        default:
            DEBG_Print(eDEBG_INFO, " *** Wrong nControl at PLAYBACK_Control ***\n");
            return -1;
    }
}
