#pragma once
// The engine-wide state of the speech back end: one engine per process over module-level
// variables, the output buffer with its wave header, and the gain, limiter and speed step.
#include <cstdint>
#include <cstdio>

constexpr int TTS_PLAY_BUFFER_WORDS = 320000;  // 640,000 bytes: header and 20 s of samples
constexpr int TTS_WAV_HEADER_WORDS = 22;
constexpr int TTS_MAX_PHONES = 200;
constexpr int TTS_SAMPLE_RATE = 16000;

extern char ttspath[300];
extern int32_t ttspath_success;
extern int16_t* tts_play_buffer;
extern int32_t TOTAL_PLAY_LEN;
extern int32_t TOTAL_PLAY_LEN_EST;
extern int16_t PLAY_SPEED;
extern uint8_t g_INIT_MODE;
extern int32_t DECODEDONE;
extern int32_t TTS_VOL_LEVEL_AMR;
extern int32_t SOUND_ONOFF;
extern int32_t TTS_ONOFF;
extern int32_t TTS_MODE;
extern int16_t SILCALL_MODE;
extern int32_t TTS_MENT_PLAY;

// The sentence arrays of the current piece (phone letters and per-phone prosody targets).
extern uint8_t tts_alphabetID[TTS_MAX_PHONES];
extern uint8_t tts_st_Bnd[TTS_MAX_PHONES];
extern uint8_t tts_xpit[TTS_MAX_PHONES];
extern uint8_t tts_xLdur[TTS_MAX_PHONES];
extern uint8_t tts_xRdur[TTS_MAX_PHONES];
extern uint8_t tts_xp_dev[TTS_MAX_PHONES];
extern uint8_t tts_xLd_dev[TTS_MAX_PHONES];
extern uint8_t tts_xRd_dev[TTS_MAX_PHONES];
extern int32_t tts_nphones;

extern int32_t ph_cnt_Msg;
extern int32_t mTextType_Msg;
extern int32_t mTextProb_Msg;
// Text class of the sentence (set by the text classification; 3 and 50 before the first).
extern int32_t mTextType;
extern int32_t mTextProb;

void SET_TTS_SPEED(short sPlaySpeed);
void MakeWavHeader(short* wavbuffer, int lenPCM, int sample_rate);
int Adjust_HTS_Volume(short* buffer, int nsample);
int GET_TTS_TIME();
void TTS_VOL(int vol);
void SET_TTS_MODE(int mode);
int GET_TTS_MODE();
int ISSOUNDON();
void play_sound_qv();
void stop_sound_qv();
int check_TTSDB();

// File wrappers of the loaders: names are opened in the data folder, read-only.
FILE* FileSys_Open(unsigned char* filename);
int FileSys_Seek(FILE* file, int pos, int whence);
int FileSys_Read(FILE* file, void* buff, int size);
int FileSys_Write(FILE* file, void* buff, int size);
int FileSys_Close(FILE* file);
FILE* FileSys_Create(const char* name);
int FileSys_GetFileSize(FILE* file);
void FileSys_ChangeDrive();
void FileSys_ChangeDir();
void* DefHeap_New(int size);
void DefHeap_Delete(void* block);

// Loads and validates the unit database of `folder` (a path ending with a separator) and
// allocates the output buffer. Returns 0, or -1 with the reason in TtsDataSetError().
int TtsOpenDataSet(const char* folder);
void TtsCloseDataSet();
const char* TtsDataSetError();
// The output buffer (TTS_PLAY_BUFFER_WORDS words, cleared) in tts_play_buffer, and its release.
void TtsAllocatePlayBuffer();
void TtsFreePlayBuffer();

// After waveform generation: tempo change, wave header, gain and limiter of the piece in the
// output buffer; TOTAL_PLAY_LEN becomes the number of samples behind the header.
void TtsFinishPiece();
