// The engine's working record of the text being processed.
#pragma once

#include <cstdint>

struct SENTENCE;

struct TTS_INFO {
    int32_t nTextBuffPos;           // next unread byte of the text
    char* pcTextBuffer;             // the text being read
    char pcHanTextBuffer[1024];     // the converted sentence (Johab, blanks between words)
    char pcCutTextBuffer[1024];     // the text kept by the phrase-cutting step
    int32_t bIsCompleted;           // 1 when nothing is left to read
    int16_t ret_code;               // result code of the last step
    SENTENCE* pSentence;            // the tagged sentence
    int32_t nTextBufferLength;      // length of the text
    int32_t nNumberOfWordsPerSent;  // words written to the converted sentence so far
    int32_t nNumberOfCharPerWord;   // bytes of the current converted word
};
