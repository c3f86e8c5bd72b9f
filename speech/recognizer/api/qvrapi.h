#pragma once
// The recogniser's function interface: the one way into the recogniser from outside it. A caller
// creates a handle with an init record, initialises it, and then runs one recognition after
// another: QVR_Start, QVR_PutAudio / QVR_PutMFCCForCaching and QVR_Advance until a final status,
// QVR_GetNumberOfResults / QVR_GetResult / QVR_GetPreresult, QVR_Stop; QVR_Destroy at the end.
// Nothing here throws or prints (but for one message of QVR_AddWordsToLexicon); every outcome is
// a result code of the table below, and -1 means the engine failed with its last error as reason.
// One thread at a time for the whole process: the input mode and the result buffers are shared.
#include <cstdint>

typedef void* QVR_Handle;

// The init record; the texts are the caller's and must not be null.
struct _QVR_InitParam {
    int32_t nSamplingRate;    // 8000, 11050 or 16000
    int32_t nInputType;       // 0 feature frames, 2 16-bit PCM, other values raw PCM bytes
    int32_t nMode;            // 0 or 1; carried, not used
    int32_t nForcedTimeOut;   // seconds; accepted, not applied
    const char* pszLanguage;  // copied, not used
    int32_t nReserved5;
    int32_t nNBest;  // result slots; cut to 10 and written back
    int32_t nReserved7;
    const char* pszEngineName;  // exactly "MARLO"
    const char* pszModelPath;   // model folder
    const char* pszConfigFile;  // configuration file, relative to the folder or starting with it
};

// One piece of input; both lengths in bytes and equal.
struct _QVR_Buffer {
    void* pData;
    int32_t nLength;      // counted into the run's audio time
    int32_t nFeedLength;  // handed to the engine
};

// One N-best entry.
struct _QVR_Result {
    char szResult[21];   // at most 20 bytes, never a cut two-byte character
    char szResult2[11];  // always empty
    int32_t nScore;      // the "[n]" of the result line, read up to a decimal point
    int32_t nReserved;   // always 0
    int32_t nRank;       // 1-based; -1 for a slot without a result
};

// The timing analysis of one run (see QVR_GetAnalysis).
struct _QVR_Analysis {
    uint32_t nWord[13];
    int16_t nStartAfterFrames;  // of the speech detector's report, -1 when absent
    int16_t nStopAfterFrames;
};

enum {
    QVR_STATUS_INVALID = 0,
    QVR_STATUS_NO_MATCH = 1,
    QVR_STATUS_INCOMPLETE = 2,
    QVR_STATUS_STARTED = 3,
    QVR_STATUS_STOPPED = 4,
    QVR_STATUS_START_OF_VOICING = 5,
    QVR_STATUS_END_OF_VOICING = 6,
    QVR_STATUS_SPOKE_TOO_SOON = 7,
    QVR_STATUS_RECOGNITION_RESULT = 8,
    QVR_STATUS_START_OF_UTTERANCE_TIMEOUT = 9,
    QVR_STATUS_RECOGNITION_TIMEOUT = 10,
    QVR_STATUS_REJECTED = 11,
    QVR_STATUS_NEED_MORE_AUDIO = 12,
    QVR_STATUS_MAX_SPEECH = 13,
    QVR_STATUS_NOISE_REJECTION = 14,
    QVR_STATUS_NOT_FOUND_SPEECH = 15,
    QVR_STATUS_ABNORMAL_SIGNALS = 16,
    QVR_STATUS_NONE = 17,
};

enum {
    QVR_ERROR_NOT_SUPPORTED = -17,
    QVR_ERROR_NO_APP_CONFIG = -16,
    QVR_ERROR_NOT_ENOUGH_DATA = -15,
    QVR_ERROR_BUFFER_OVERFLOW = -14,
    QVR_ERROR_OUT_OF_MEMORY = -13,
    QVR_ERROR_SYNC_LEXICON_ENTRY = -12,
    QVR_ERROR_ADD_LEXICON_ENTRY = -11,
    QVR_ERROR_NGAPI = -10,
    QVR_ERROR_G2P = -9,
    QVR_ERROR_UNSUPPORTED_TAG = -8,
    QVR_ERROR_UNSUPPORTED_GRAMMAR = -7,
    QVR_ERROR_UNSUPPORTED_LEXICON = -6,
    QVR_ERROR_UNSUPPORTED_RECOGTYPE = -5,
    QVR_ERROR_UNSUPPORTED_LANGUAGE = -4,
    QVR_ERROR_INVALID_ARGUMENT = -3,
    QVR_ERROR_API_VERSION = -2,
    QVR_ERROR_GENERAL = -1,
    QVR_OK = 0,
    QVR_OK_RECOGNITION_DONE = 1,
    QVR_WARNING_TIME_OUT = 2,
    QVR_OK_KEYWORD_FOUND = 3,
    QVR_OK_KEYWORD_FINDING = 4,
};

// -3 for a null argument or text, a sampling rate other than 8000, 11050 or 16000, an nMode of 2
// or more, an engine name other than "MARLO" or a negative N-best count; -2 for a version other
// than "0.5"; -13 out of memory. On 0 the N-best count, cut to 10, is written back.
int QVR_Create(const char* version, _QVR_InitParam* init, QVR_Handle* handleOut);
// -3 when the model folder and the configuration file join to over 256 characters.
int QVR_Initialize(QVR_Handle handle);
// Clears the run's counters and result slots, then starts the engine (-1 unless it is idle).
int QVR_Start(QVR_Handle handle);
// endOfInput 1 ends the input and makes the results without feeding the buffer. -3 for a null
// buffer, a negative length, or no data to feed.
int QVR_PutAudio(QVR_Handle handle, _QVR_Buffer* buffer, int endOfInput);
// -3 unless the handle takes feature frames.
int QVR_PutMFCCForCaching(QVR_Handle handle, _QVR_Buffer* buffer);
// 1 on RECOGNITION_RESULT or REJECTED, 2 on RECOGNITION_TIMEOUT, 0 on the other statuses.
int QVR_Advance(QVR_Handle handle, int* status);
// The results are read from the engine at the first call once it holds them; 0 before.
int QVR_GetNumberOfResults(QVR_Handle handle);
// -3 for an index not below the number of results.
int QVR_GetResult(QVR_Handle handle, unsigned int index, _QVR_Result* out);
// The first pass's phone string, valid until the next call; -1 before the final results.
int QVR_GetPreresult(QVR_Handle handle, char** text);
int QVR_Stop(QVR_Handle handle);
int QVR_Reset(QVR_Handle handle);
int QVR_Destroy(QVR_Handle handle, int ignored);
// Once per run, between the final results and QVR_Stop (it converts the timers in place).
int QVR_GetAnalysis(QVR_Handle handle, _QVR_Analysis* out);

// Between runs. Every name must not be null (-3).
int QVR_CreateLexicon(QVR_Handle handle, unsigned int ignored, const char* lexicon);
int QVR_AddWordToLexicon(QVR_Handle handle, const char* lexicon, const char* word);
int QVR_AddWordsToLexicon(QVR_Handle handle, const char* lexicon, const char** words, unsigned int count);
int QVR_SyncLexicon(QVR_Handle handle, const char* lexicon);
int QVR_DestroyLexicon(QVR_Handle handle, const char* lexicon);
int QVR_ResetLexicon(QVR_Handle handle, const char* lexicon);
int QVR_SetGrammar(QVR_Handle handle, const char* grammar);
int QVR_CompileGrammar(QVR_Handle handle);
int QVR_CreateGrammar(QVR_Handle handle, const char* file);

// Not supported: -17 (-3 for a null handle).
int QVR_SaveLexicon(QVR_Handle handle, ...);
int QVR_LoadLexicon(QVR_Handle handle, ...);
int QVR_SaveGrammar(QVR_Handle handle, ...);
int QVR_LoadGrammar(QVR_Handle handle, ...);
int QVR_DestroyGrammar(QVR_Handle handle, ...);
int QVR_GetLanguage(QVR_Handle handle, ...);
int QVR_GetPronunciation(QVR_Handle handle, ...);

// The engine instance the handle drives (an IntTalRec*): its error() holds the last failure's text.
int QVR_SetKey(QVR_Handle handle, void* engine);
void* QVR_GetKey(QVR_Handle handle);
// The names of the tables above; "QVR_STATUS_UNKNOWN" and "QVR_ERROR_UNKNOWN" outside them.
const char* QVR_GetStatusString(int status);
const char* QVR_GetErrorString(int code);
const char* QVR_LibraryVersion();
// Process-wide flags, read by nothing in the recogniser: run_Spanish is 1 for language 1, else 0;
// run_BT holds the last value set.
void QVR_SetLanguage(int language);
void QVR_SetBluetoothConnect(int on);
extern int run_Spanish;
extern int run_BT;
