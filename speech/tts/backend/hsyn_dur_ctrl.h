#pragma once
// Tempo change without a change of pitch: pitch periods found by an average magnitude
// difference function, a fixed share of them removed or repeated, every joint cross-faded.
#include <cstdint>

struct ini_buf {
    int16_t uv_flag;  // class of the last period: 0 silence, 1 unvoiced, 2 voiced
    int16_t old_pitch;
    int16_t av_pitch;
    int16_t p_max;
    int16_t p_min;
};
using st_Buf = ini_buf;

constexpr int TTS_SLOWER_HEADROOM = 110000;

// Changes the tempo of `len` samples in place and returns the new count. `capacity` is the
// room of `ttsbuff` in samples: slower speech needs len + 110,000 and is left untouched
// otherwise; no write goes past it. |dur_scale| above 5 counts as 5.
int Duration_Control_for_TTS(int16_t* ttsbuff, int len, int dur_scale, int capacity);
void Dur_Ctrl(int select, int scale, int tSize, int* toutSize, st_Buf* st_inibuf);
void V_AMDF(st_Buf* st_inibuf, int src_cnt, int16_t* pitch, uint8_t* uv_flag);
void Initialization(st_Buf* st_inibuf, int sel_fm, int sel_sf);
