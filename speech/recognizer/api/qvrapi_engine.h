#pragma once
// The engine adapter: plain functions over one IntTalRec (passed as void*), each checking the
// engine, calling one engine operation and turning the outcome into a result code of the function
// interface. It is the one place where the recogniser's exceptions stop: their text becomes the
// engine's last error and the call returns -1. A null engine gives -3.
//
// Process-wide: the input mode (2 until the first qvrCreate) and the result and phone-string
// buffers. One thread at a time.
#include "qvrapi.h"

// The input mode that qvrCreate chose: 0 feature frames, 1 16-bit PCM samples, 2 raw PCM bytes.
int qvrInputMode();

// A new engine through engineOut, the input mode from init->nInputType; 0, or -13 when out of
// memory.
int qvrCreate(_QVR_InitParam* init, void** engineOut);
// The configuration path is `file` when it begins with `folder`, else `folder` followed directly
// by `file`; a joined path over 256 characters is refused with -3.
int qvrInitialize(void* engine, char const* file, char const* folder);
int qvrStart(void* engine);
int qvrStop(void* engine);
int qvrReset(void* engine);
// Deletes the engine; catches nothing.
int qvrDestroy(void* engine);
// endOfInput 1: ends the input and makes the results, the buffer unread; otherwise feeds it by
// the input mode.
int qvrPutAudio(void* engine, _QVR_Buffer* buffer, int endOfInput);
// -3 unless the input mode is feature frames.
int qvrPutMFCCForCaching(void* engine, _QVR_Buffer* buffer);
// Advances the run and writes its status; 2 for a time-out, -17 for an unknown engine state. On
// failure the status keeps what it held.
int qvrAdvance(void* engine, int* status);
// -1 unless the engine holds final results; else reads them into *count slots.
int qvrGetResults(void* engine, int* count, _QVR_Result* slots);
int qvrGetNumberOfResults(void* engine);
// The first pass's phone string (at most 10240 characters) in a static buffer, valid until the
// next call; -1 unless the engine holds final results.
int qvrGetPreresult(void* engine, char** text);
// The speech detector's startAfterFrames and stopAfterFrames (-1 when absent) into frames[0..1];
// -1 unless the engine holds final results.
int qvrGetAnalysis(void* engine, short frames[2]);

int qvrCreateLexicon(void* engine, unsigned int ignored, char const* name);
int qvrAddWordToLexicon(void* engine, char const* lexicon, char const* words);
int qvrAddSWordToLexicon(void* engine, char const* lexicon, char const* name, char const* definition);
// Adds the phrases in order and stops at the first that fails; 0 at once for count 0.
int qvrAddWordsToLexicon(void* engine, char const* lexicon, char const** words, unsigned int count);
int qvrResetLexicon(void* engine, char const* name);
int qvrDestroyLexicon(void* engine, char const* name);
int qvrSyncLexicon(void* engine, char const* name);
int qvrSetGrammar(void* engine, char const* name);
int qvrCompileGrammar(void* engine);
int qvrCreateGrammar(void* engine, char const* file);
int qvrSyncWordsToLexicon(void* engine);

// Not supported: -17.
int qvrDestroyGrammar(void* engine);
int qvrLoadGrammar(void* engine);
int qvrSaveGrammar(void* engine);
int qvrLoadLexicon(void* engine);
int qvrSaveLexicon(void* engine);
int qvrGetLanguage(void* engine);
int qvrGetPronunciation(void* engine);

// The engine banner: "EngineName: Marlo", its version and date.
char const* qvrLibraryVersion();
// Debug hook; does nothing.
void QV_DEBUGEX(char* text);
