#pragma once
// What the capture (RECORD_) and playback (PLAYBACK_) functions share of ALSA: opening PCMs and
// the mixer from the configuration this build allows (the host build: the root's own file and
// nothing else, see HOST_AudioConfigPath), and setting a PCM's hardware parameters.
#include <alsa/asoundlib.h>

// Opens the PCM `name` for `stream` in blocking mode: 0 or a negative ALSA error.
int AUDIO_OpenPcm(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream);
// Attaches the control device `name` to `mixer`: 0 or a negative ALSA error.
int AUDIO_AttachMixer(snd_mixer_t* mixer, const char* name);

// Interleaved signed 16-bit little-endian, `channels` at `rate`, a period near *period frames
// (the one granted is written back) and `periods` periods. 0, or -1 at the first step that
// fails (the others are skipped); `report` prints each failure and the values granted.
int AUDIO_SetParams(snd_pcm_t* pcm, unsigned int channels, unsigned int rate, snd_pcm_uframes_t* period,
                    unsigned int periods, bool report);
