/*
 * Opens PCMs and attaches mixers through a sound configuration settled once per process, and
 * negotiates a PCM's hardware parameters. AUDIO_OpenPcm and AUDIO_AttachMixer both ask Config()
 * and go one of three ways: refuse with -ENOENT after a failed load, use ALSA's own configuration
 * when the pointer is null, or open with the loaded one. AUDIO_SetParams works on a PCM that is
 * already open and does not touch the configuration.
 */
#include "driver/audio_alsa.h"

#include <climits>
#include <mutex>

#include "osal/debug.h"
#include "osal/host_audio.h"

namespace {

// The configuration the devices come from: null on the robot (ALSA's own); on this machine the
// root's file, loaded once, or null with `failed` set when it cannot be read: the devices then do
// not open rather than fall back to the machine's configuration.
struct AudioConfig {
    snd_config_t* pConfig = nullptr;
    bool bFailed = false;
};

const AudioConfig& Config() {
    static AudioConfig config;
    static std::once_flag once;
    // Concurrent first callers wait here for the one load. Its outcome lasts as long as the
    // process, a failure included.
    std::call_once(once, [] {
        char acPath[PATH_MAX];
        const char* pcPath = HOST_AudioConfigPath(acPath, sizeof(acPath));
#if CLEANER_TARGET_BUILD
        (void)pcPath;
#else
        snd_input_t* pInput = nullptr;
        // Counts as failed until a load returns 0, so a missing path, a failing snd_config_top and
        // a file that does not open all leave it set.
        config.bFailed = true;
        if (pcPath != nullptr && snd_config_top(&config.pConfig) == 0) {
            if (snd_input_stdio_open(&pInput, pcPath, "r") == 0) {
                config.bFailed = snd_config_load(config.pConfig, pInput) != 0;
                snd_input_close(pInput);
            }
        }
        if (config.bFailed)
            DEBG_Print(eDEBG_ERROR, "AUDIO: cannot read the sound configuration %s\n",
                       pcPath != nullptr ? pcPath : "(no path)");
#endif
    });
    return config;
}

}  // namespace

int AUDIO_OpenPcm(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream) {
    const AudioConfig& config = Config();
    // Tested before the pointer: a failed load may leave pConfig null, which would otherwise
    // select ALSA's own configuration.
    if (config.bFailed)
        return -ENOENT;
    if (config.pConfig == nullptr)
        return snd_pcm_open(pcm, name, stream, 0);
    return snd_pcm_open_lconf(pcm, name, stream, 0, config.pConfig);
}

int AUDIO_AttachMixer(snd_mixer_t* mixer, const char* name) {
    const AudioConfig& config = Config();
    if (config.bFailed)
        return -ENOENT;
    if (config.pConfig == nullptr)
        return snd_mixer_attach(mixer, name);
    snd_ctl_t* pCtl = nullptr;
    int err = snd_ctl_open_lconf(&pCtl, name, 0, config.pConfig);
    if (err < 0)
        return err;
    snd_hctl_t* pHctl = nullptr;
    err = snd_hctl_open_ctl(&pHctl, pCtl);
    if (err < 0) {
        // While no hctl exists the ctl must be closed here; once snd_hctl_open_ctl succeeds, the
        // hctl owns it and closes it with itself.
        snd_ctl_close(pCtl);
        return err;
    }
    err = snd_mixer_attach_hctl(mixer, pHctl);  // closes the hctl itself when it fails
    return err;
}

// Each call narrows the set of configurations left in pParams, so a later choice depends on the
// earlier ones. The PCM itself is configured only by the final snd_pcm_hw_params.
int AUDIO_SetParams(snd_pcm_t* pcm, unsigned int channels, unsigned int rate, snd_pcm_uframes_t* period,
                    unsigned int periods, bool report) {
    auto fail = [report](const char* text) {
        if (report)
            DEBG_Print(eDEBG_ERROR, "Error!!!...%s\n", text);
        return -1;
    };
    snd_pcm_hw_params_t* pParams = nullptr;
    // Lives on the stack, so the early returns have nothing to release.
    snd_pcm_hw_params_alloca(&pParams);
    if (snd_pcm_hw_params_any(pcm, pParams) < 0)
        return fail("snd_pcm_hw_params_any");
    if (snd_pcm_hw_params_set_access(pcm, pParams, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
        return fail("snd_pcm_hw_params_set_access");
    if (snd_pcm_hw_params_set_format(pcm, pParams, SND_PCM_FORMAT_S16_LE) < 0)
        return fail("snd_pcm_hw_params_set_format");
    // The device may grant a neighbouring rate; that is no failure, and only the report shows it.
    unsigned int exactRate = rate;
    if (snd_pcm_hw_params_set_rate_near(pcm, pParams, &exactRate, nullptr) < 0)
        return fail("snd_pcm_hw_params_rate_near");
    if (report)
        DEBG_Print(eDEBG_INFO, "Exact rate : %d\n", exactRate);
    if (snd_pcm_hw_params_set_channels(pcm, pParams, channels) < 0)
        return fail("snd_pcm_hw_params_set_channels");
    if (report)
        DEBG_Print(eDEBG_INFO, "SOUND Task : SND INIT...Origin Period Size = %ld\n",
                   static_cast<long>(*period));
    int direction = 0;
    if (snd_pcm_hw_params_set_period_size_near(pcm, pParams, period, &direction) < 0)
        return fail("snd_pcm_hw_params_set_period_size_near ");
    if (report)
        DEBG_Print(eDEBG_INFO, "SOUND Task : SND INIT...Period Size = %ld Period = %d\n",
                   static_cast<long>(*period), periods);
    if (snd_pcm_hw_params_set_periods(pcm, pParams, periods, 0) < 0)
        return fail("snd_pcm_hw_params_set_periods");
    // Counted in frames and from the period granted, not the one asked for: 1024 frames in 4
    // periods ask for a buffer of 4096.
    snd_pcm_uframes_t buffer = *period * periods;
    if (report) {
        DEBG_Print(eDEBG_INFO, "Set Buffersize : %ld\n", static_cast<long>(buffer));
        DEBG_Print(eDEBG_INFO, "    Periodsize : %ld\n", static_cast<long>(*period));
        DEBG_Print(eDEBG_INFO, "    Periods    : %d\n", periods);
    }
    if (snd_pcm_hw_params_set_buffer_size_near(pcm, pParams, &buffer) < 0)
        return fail("snd_pcm_hw_params_set_buffer_size_near");
    if (report)
        DEBG_Print(eDEBG_INFO, "Exact Buffersize : %ld\n", static_cast<long>(buffer));
    if (snd_pcm_hw_params(pcm, pParams) < 0)
        return fail("snd_pcm_hw_params");
    return 0;
}
