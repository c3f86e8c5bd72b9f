// Hangul codes of the language processor: KS C 5601 (EUC-KR) text, the Johab combination code
// (bit 15 set, then 5-bit initial, medial and final indices) and the jamo letter strings in
// which each jamo is one or two ASCII letters. Conversions return 1 on success and 0 on
// failure; codes are 0 when there is no such character. Strings are NUL-terminated and the
// caller's buffers hold the result (a jamo string takes at most five letters per syllable).
#pragma once

// The Johab codes of the 2,350 KS X 1001 syllables (ascending), of the 8,822 CP949 extension
// syllables in CP949 code order and of the 51 compatibility jamo 0xA4A1-0xA4D3 (written at build
// time).
extern const unsigned short g_asKsTbl[2350];
extern const unsigned short g_asExtKsTbl[8822];
extern const unsigned short SingleTable[51];

// Letters of each initial, medial and final index (empty where the index has none).
extern const char Chos[32][3];
extern const char Jungs[32][3];
extern const char Jongs[32][3];

// One jamo per index byte: the form of the pronunciation rules.
struct Syllable {
    unsigned char onset, peak, coda;
};

unsigned short Ksc2Combi_tts(unsigned short ksc);
unsigned short Combi2Ksc(unsigned short combi);
// Type 1 converts KS to Johab, any other type Johab to KS.
unsigned short syllable(unsigned short src, int type);

int ks(const char* src, char* des, int type);
int jh2kimmo(const char* tmp, char* des);
int kimmo2jh(const char* src, char* des);
int ks2kimmo(const char* src, char* des);
int kimmo2ks(const char* src, char* des);
// One Johab code from letters (0 for none); 0 when the letters make no syllable.
unsigned short make2c(char cho, char jung1, char jung2, char jong1, char jong2);
// 0 initial consonant, 1 semivowel, 2 vowel, 3 final consonant, 4 anything else.
int whattype(char ch);

// 0 = KS C 5601, 1 = Johab; the slots follow the codes chosen.
extern int inputCode;
extern int outputCode;
extern int (*han2kimmo)(const char* src, char* des);
extern int (*kimmo2han)(const char* src, char* des);
extern unsigned short (*codecnvr)(unsigned short code);
void InputHanCode(int incode);
void OutputHanCode(int outcode);

int jh2bytes(const char* src, char* des);
int syllable2jh(const Syllable* src, char* des);
void encodejohab(const char* johab3, char* johab2, const char* alphcat);
// readform ends with two NULs, alphcat with "XX" and a NUL.
void GetJohabNCat(char* readform, char* alphcat, const char* str);
int SizeofStr(const char* str);

inline int IS2BYTECODE(char src) {
    return (static_cast<unsigned char>(src) & 0x80) != 0;
}
inline int ISALPHA_NLP(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline int ISDIGIT_NLP(char c) {
    return c >= '0' && c <= '9';
}
inline int ISUPPER(char c) {
    return c >= 'A' && c <= 'Z';
}
int IsCharacter(const char* table, char src);
