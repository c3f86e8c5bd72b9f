// Conversion of the normalised sentence (CP949 with ASCII) into the analyser's input: Hangul in
// Johab, Latin letters, digits and a few symbols spelt out by their Korean readings, blanks
// normalised and words and sentences cut to the analyser's limits. The operations share one
// shape: (input, input position in/out, output, output position in/out, working record); they
// return 1 when they consumed something, 0 when the character is not theirs, and keep the
// record's word and per-word byte counters.
#pragma once

#include "hsyn_nlp_info.h"

constexpr int INPUT_WORD_BYTES = 28;    // a converted word is cut at 14 syllables
constexpr int INPUT_SPELL_LIMIT = 190;  // spelling out stops past this output position
constexpr int INPUT_SENTENCE_BYTES = 499;
constexpr int INPUT_SENTENCE_WORDS = 99;

extern const char Special1ByteCode[96];
extern const char* const Special1ByteHangul[95];
// Place units of a Korean cardinal (ones first), the digits' cardinal readings, the minus sign.
extern const char* const NumberUnits[17];
extern const char* const DigitReadings[10];
extern const char MinusReading[];
extern const char SentenceEndCharacter[];
extern const char BlankCharacter[];
extern const char ExceptionCharacter[];
// The Johab code (high byte first) of every CP949 code of rows 0xB0-0xFD: a Hangul syllable's
// own, a Hanja's reading, two blanks where there is none.
extern const unsigned char PTD[14976];

using InputOp = int(const unsigned char* in, int* inidx, unsigned char* out, int* outidx, TTS_INFO* newtib);

int KorTPP_Wan2Johab(const unsigned char* pszInput, unsigned char* pszOutput, int nLen, TTS_INFO* newtib);
int conversion_New(const unsigned char* InText, unsigned char* OutText, int nbyte, TTS_INFO* newtib);
int GetAlphabet(char* eng, const unsigned char* in);
int GetNumeric(char* num, const unsigned char* in);
int Num_To_Korean_New(const char* num, char* kor);
int Search1ByteCode(char src);

InputOp IsHangul;
InputOp EngToSplitHan;
InputOp IsEnglish;
InputOp NumToSplitHan;
InputOp IsNumeric;
InputOp ConvertNumToHan;
InputOp IsSentEndChar;
InputOp IsSpecial1ByteCode;
InputOp IsBlank;
InputOp IsException;
int IsOneSentence(unsigned char* OutText, int* outidx, int* inidx, int prev_inidx, int prev_outidx,
                  TTS_INFO* newtib);

constexpr int PREPROCESS_OUTPUT_STOP = 191;  // the converted sentence stops once it holds this many bytes
// One sentence of the record's text from `InText` (a position inside newtib->pcTextBuffer) into
// `OutText` (1024 bytes): Hangul in Johab, letters and digits spelt out, blanks collapsed, a
// sentence mark at its end. Returns the input bytes consumed, 0 when nothing is left to convert.
int PreprocessText(const char* InText, char* OutText, TTS_INFO* newtib);
