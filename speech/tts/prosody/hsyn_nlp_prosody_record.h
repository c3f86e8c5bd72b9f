// The prosodic record of a phrased sentence: its words regrouped into intonation phrases,
// syllables and phones (Sent), and one feature record per syllable (Cinfo) for the phone labels
// and the pitch and duration trees. Phone codes: onsets 2-20 (the Johab initial), vowels 35-61
// (medial + 32), codas 65-93 (final + 64; 65 is no coda), 0 no phone.
#pragma once

#include "hsyn_nlp_sentence.h"

struct TTS_INFO;

constexpr int SENT_PHRASES = 100;
constexpr int PHRASE_WORDS = 12;
constexpr int WORD_SYLLABLES = 15;
constexpr int SENT_SYLLABLES = 300;

struct PHONE_REC {
    unsigned char num;
};
struct SYLLABLE_REC {
    unsigned char phone_no;
    char ph_type[4];
    PHONE_REC Phone[3];
};
struct WORD_REC {
    unsigned char syll_no;
    char Morph_L[20];
    char Morph_R[20];
    SYLLABLE_REC Syll[WORD_SYLLABLES];
};
struct IP_REC {
    unsigned char word_no;
    WORD_REC Word[PHRASE_WORDS];
};
struct SENTENCE_REC {
    short NumberOfSyllables;
    unsigned char ip_no;
    IP_REC Ip[SENT_PHRASES];
};

struct PHONE_INFO {
    unsigned char Dlphone, Dcphone, Drphone, Dcphtype;
};
struct CART_INFO {
    unsigned char Donset, Dnucleus, Dcoda, Dsylltype, Dsylllocphr, Dsyllloceoj;
    unsigned char Cphrlen, Ceojlen, Cnsylleoj, Cbsylleoj, Cnsyllphr, Cbsyllphr;
    short BoundaryFlag;
    PHONE_INFO Pinfo[3];
};
using PCART_INFO = CART_INFO*;

// Allocated by the driver around the two builders; null otherwise.
extern SENTENCE_REC* Sent;
extern CART_INFO Cinfo[SENT_SYLLABLES];

int GetSentenceInfo(TTS_INFO* newtib);
int GetInputData(TTS_INFO* newtib);
// Allocates Sent, runs both builders and frees it.
int GetCartInfo(TTS_INFO* newtib);
int get_left_right_morph(int ip_cnt, int word_cnt, TTS_INFO* newtib, int t_word_cnt);

short NUM_SYLLTYPE(const char* src);
short NUM_PHRLOC(const char* src);
short NUM_SYLLLOCPHR(const char* src);
short NUM_SYLLLOCEOJ(const char* src);
// 1 affricate, 2 fricative, 3 nasal, 4 liquid, 5 simple vowel, 6 diphthong, 0 other.
char get_PHONE_TYPE(char phone_idx);
