/*
 * Holds the process-wide state of the speech engine and the steps around synthesis. TtsOpenDataSet
 * loads the tables and allocates the play buffer, the waveform code fills that buffer, and
 * TtsFinishPiece applies tempo, wave header and gain to the result. The state is plain shared
 * variables, so one piece is handled at a time.
 */
#include "hsyn_synthesis_engine.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hsyn_dur_ctrl.h"
#include "hsyn_synthesis_db.h"

char ttspath[300];
int32_t ttspath_success = 0;
int16_t* tts_play_buffer = nullptr;
int32_t TOTAL_PLAY_LEN = 0;
int32_t TOTAL_PLAY_LEN_EST = 0;
int16_t PLAY_SPEED = 0;
uint8_t g_INIT_MODE = 0;
int32_t DECODEDONE = 0;
int32_t TTS_VOL_LEVEL_AMR = 40;
int32_t SOUND_ONOFF = 0;
int32_t TTS_ONOFF = 0;
int32_t TTS_MODE = 0;
int16_t SILCALL_MODE = 0;
int32_t TTS_MENT_PLAY = 0;

uint8_t tts_alphabetID[TTS_MAX_PHONES];
uint8_t tts_st_Bnd[TTS_MAX_PHONES];
uint8_t tts_xpit[TTS_MAX_PHONES];
uint8_t tts_xLdur[TTS_MAX_PHONES];
uint8_t tts_xRdur[TTS_MAX_PHONES];
uint8_t tts_xp_dev[TTS_MAX_PHONES];
uint8_t tts_xLd_dev[TTS_MAX_PHONES];
uint8_t tts_xRd_dev[TTS_MAX_PHONES];
int32_t tts_nphones = 0;

int32_t g_nUnitCount = 0;
int32_t g_ph_cnt = 0;
int32_t g_cnt = 0;

int32_t ph_cnt_Msg = 0;
int32_t mTextType_Msg = 0;
int32_t mTextProb_Msg = 0;
int32_t mTextType = 3;
int32_t mTextProb = 50;

namespace {

std::vector<int16_t> g_playStore;
char g_dataSetError[400];

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        at[k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

void SET_TTS_SPEED(short sPlaySpeed) {
    // Limits the step to the range -5 to 0: 3 becomes 0 and -7 becomes -5.
    PLAY_SPEED = sPlaySpeed > 0 ? 0 : (sPlaySpeed < -5 ? -5 : sPlaySpeed);
}

void MakeWavHeader(short* wavbuffer, int lenPCM, int sample_rate) {
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out the first eight bytes of the header, so it is 44 - 8 = 36 plus the
    // sample bytes.
    PutLe(header + 4, static_cast<uint32_t>(lenPCM) + 36, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);
    PutLe(header + 22, 1, 2);
    PutLe(header + 24, static_cast<uint32_t>(sample_rate), 4);
    PutLe(header + 28, static_cast<uint32_t>(sample_rate) * 2, 4);
    PutLe(header + 32, 2, 2);
    PutLe(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, static_cast<uint32_t>(lenPCM), 4);
    std::memcpy(wavbuffer, header, sizeof header);
}

int Adjust_HTS_Volume(short* buffer, int nsample) {
    for (int k = 0; k < nsample; ++k) {
        int y = 2 * buffer[k];
        // Beyond 18000 the excess is halved before the hard stop at 32000: 10000 doubles to 20000
        // and ends as 19000, while 30000 would reach 39000 and ends as 32000.
        if (y > 18000)
            y = 18000 + (y - 18000) / 2;
        if (y < -18000)
            y = (y + 18000) / 2 - 18000;
        buffer[k] = static_cast<short>(y > 32000 ? 32000 : (y < -32000 ? -32000 : y));
    }
    return 1;
}

int GET_TTS_TIME() {
    const int t = TOTAL_PLAY_LEN_EST / 11;
    return t < 1000 ? 1000 : (t > 20000 ? 20000 : t);
}

void TTS_VOL(int) {}
void SET_TTS_MODE(int mode) {
    TTS_MODE = mode;
}
int GET_TTS_MODE() {
    return TTS_MODE;
}
int ISSOUNDON() {
    return SOUND_ONOFF;
}
void play_sound_qv() {
    SOUND_ONOFF = 1;
}

void stop_sound_qv() {
    SOUND_ONOFF = 0;
    // DECODEDONE ends the waveform loop early; mode 6 with TTS_ONOFF set lets it run on.
    if (!(TTS_MODE == 6 && TTS_ONOFF))
        DECODEDONE = 1;
}

int check_TTSDB() {
    return 1;
}

int TtsOpenDataSet(const char* folder) {
    // Closing first means that a failed open does not leave the old voice in use.
    TtsCloseDataSet();
    if (std::strlen(folder) > 250) {
        std::snprintf(g_dataSetError, sizeof g_dataSetError, "data folder path longer than 250 characters");
        return -1;
    }
    std::snprintf(ttspath, sizeof ttspath, "%s", folder);
    if (Load_tts_table(g_dataSetError, sizeof g_dataSetError) != 0)
        return -1;
    TtsAllocatePlayBuffer();
    ttspath_success = 1;
    g_dataSetError[0] = 0;
    return 0;
}

void TtsCloseDataSet() {
    ttspath_success = 0;
    DECODEDONE = 1;
    Unload_tts_table();
    TtsFreePlayBuffer();
}

void TtsAllocatePlayBuffer() {
    g_playStore.assign(TTS_PLAY_BUFFER_WORDS, 0);
    tts_play_buffer = g_playStore.data();
}

void TtsFreePlayBuffer() {
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    std::vector<int16_t>().swap(g_playStore);
    tts_play_buffer = nullptr;
}

const char* TtsDataSetError() {
    return g_dataSetError;
}

// Call it once per piece: TOTAL_PLAY_LEN comes in with the header words counted and goes out
// without them, so 1622 becomes 1600 at speed 0. The tempo step has to precede the header because
// it changes the length the header states.
void TtsFinishPiece() {
    if (tts_play_buffer == nullptr || TOTAL_PLAY_LEN < TTS_WAV_HEADER_WORDS) {
        TOTAL_PLAY_LEN = 0;
        return;
    }
    int16_t* samples = tts_play_buffer + TTS_WAV_HEADER_WORDS;
    const int room = TTS_PLAY_BUFFER_WORDS - TTS_WAV_HEADER_WORDS;
    if (PLAY_SPEED != 0)
        TOTAL_PLAY_LEN =
            Duration_Control_for_TTS(samples, TOTAL_PLAY_LEN - TTS_WAV_HEADER_WORDS, PLAY_SPEED, room);
    else
        TOTAL_PLAY_LEN -= TTS_WAV_HEADER_WORDS;
    MakeWavHeader(tts_play_buffer, TOTAL_PLAY_LEN * 2, TTS_SAMPLE_RATE);
    Adjust_HTS_Volume(samples, TOTAL_PLAY_LEN);
}
