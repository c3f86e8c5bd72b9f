// The text normaliser of the engine's front end: CP949 text in 300-byte buffers rewritten into
// text the language processor reads (numbers, symbols, emoticons and English spelt out,
// commas and sentence ends inserted).
#pragma once

// Character classes and code types of CP949 text.
char check_type(char c);
char GetPrepCode(char c);
int PREIS2BYTECODE(char src);
int designs(const char* text, int i);
// 0 KS X 1001 syllable, 1 KS X 1001 Hanja, 3 CP949 extension syllable, 2 anything else.
int get_codetype(unsigned short code);
int vw_strcasecmp(const char* s1, const char* s2);
int SIZECHECK(const char* in, int size);
int getLenEng(const char* src, int i);
// May overwrite a lead byte left at the end of the text with a blank.
int getLenHan(char* src, int i);

// Sentence-end and comma rules, in place on a text in a 300-byte buffer.
void ProcessSentEnd_Char(char* src);
void ProcessSmile(char* src);
void ProcessFirstWord(char* src);
void ProcessSentEbook(char* src);
void ProcessSentEnd(char* src);
int FindFirst(const char* txt, int pos);
int FindLast(const char* txt, int pos);
