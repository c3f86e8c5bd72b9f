#pragma once
// Loudspeaker playback (PLAYBACK_): 16 kHz mono sound on the ALSA PCM "default", one period per
// write, and the speaker amplifier switched by the mixer element "Speaker Playback Off" (item 3
// on, item 0 off) on a count of requests. One stream per process: the state is one static block;
// it stays open for the life of the process.
#include <alsa/asoundlib.h>

#include <cstdint>

constexpr int PLAYBACK_PERIOD_FRAMES = 128;  // 8 ms at 16 kHz

enum ePlaybackControl_t {
    ePLAYBACK_CONTROL_POWER_ON = 1,
    ePLAYBACK_CONTROL_POWER_OFF = 2,
};

// A sound being played, handed to each write: the samples, the position reached (advanced by the
// driver) and the length, in frames.
struct PlaybackBlock_t {
    int16_t* pnSamples;
    int32_t nPosition;
    int32_t nTotal;
};

struct PLAYBACK_T {
    int32_t nMode;
    int32_t nChannels;
    int32_t nRate;
    snd_pcm_t* pHandle;
    int32_t nSpare;
    snd_pcm_uframes_t nPeriod;  // frames, as negotiated
    snd_mixer_t* pMixer;
    snd_mixer_selem_id_t* apElementId[2];
    snd_mixer_elem_t* pPlayback;
    snd_mixer_elem_t* pSpeakerOff;
    int32_t anSpare[2];
};

// 0 with the state in *handle (a missing mixer or element only disables what needs it); -1 null
// handle pointer; -2 the PCM does not open; -3 it refuses its parameters. After a failure writes
// give -1. An open stream is closed first.
int PLAYBACK_Open(PLAYBACK_T** handle, int mode);
// Plays one period from the block's position on; the last part of a sound is padded with
// silence to a whole period. 0 when the period was written (or lost to an underrun, then
// written again by the next call); -1 when the sound is over or nothing is open; -2 null block.
int PLAYBACK_Write(PLAYBACK_T* handle, PlaybackBlock_t* block);
// Codes 1 and 2 count a speaker request on or off: 0. Any other code: -1.
int PLAYBACK_Control(PLAYBACK_T* handle, unsigned int code);
