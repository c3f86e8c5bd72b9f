// The tagging entry of one sentence: the tagger and the pronunciation rules run over the
// converted sentence (Johab with ASCII), and the outcome written into the word-and-tag sentence
// record the rest of the engine reads: per word its written and pronounced form, its morphemes
// with the record's tag names and the break index of the punctuation that ends it.
#pragma once

#include "hsyn_nlp_tagger.h"

constexpr int SENTENCE_WORDS = 100;
constexpr int WORD_MORPHEMES = 11;
constexpr int WORD_BYTES = 32;

struct SWORD {
    short wLen;
    short wTag, wMode;
    char pcHan2ByteCode[WORD_BYTES];  // the pronounced form in Johab, an even number of bytes
    char pcHan3ByteCode[50];          // initial, medial and final index per syllable
    short nPauseValue;
    int nIsPhraseBoundary;
};

struct POSTAG {
    char Code_A[WORD_MORPHEMES][12];  // record tag name per morpheme
    char Code_W[WORD_MORPHEMES][20];  // morpheme text in Johab
    char WORD[WORD_BYTES];            // the written word
    char WORD_SORI[WORD_BYTES];       // the pronounced word in Johab
    short CodeNum;
    short BI;  // 2 plain, 3 after ',', '.' or '!', 4 after '?'
};

struct SENTENCE {
    short nNumberOfWords;
    short nNumberOfSyllables;
    short nWordPauseValue;
    SWORD Word[SENTENCE_WORDS];
    POSTAG PT[SENTENCE_WORDS];
    unsigned char* ptd;
    short nWordPos, nWordInPhrase, nUnitPos;
};

// Per-word features of a break predictor (filled by GetBIFeature; Dnodeid, the phrase lengths,
// `bi` and `plen` are left unfilled).
struct WordF {
    int Dblpos, Dbrpos, Dlpos, Drpos, Dnlpos, Dnrpos, Dlmorph, Drmorph, Dnlmorph, Dnrmorph, Dpunc, Dnpunc,
        Dloc;
    int Cbsylls, Csylls, Cnsylls, Cbssylls, Csnsylls, Dnodeid, Cphrlen, Cnphrlen, Csumphrlen;
    unsigned char hanstr[200];
    int hanstrlen;
};
struct PWord {
    int num;
    char punc[TA_WORDS];
    WordF wf[TA_WORDS];
    int bi[TA_WORDS];
    int plen[TA_WORDS];
};
struct PSyll {
    int num;
};
struct PPhon {
    int num;
};
struct ProsodyGen {
    PWord pword;
    PSyll psyll;
    PPhon pphon;
};

void GetPosTagging(const char* pcText, SENTENCE* pSentence);
void GetPhonemeString(TextAnalysis* textanalysis, MAContext* macptr);
void GetTagsFromTA(SENTENCE* pSentence, const TextAnalysis* ta);
int copyPosMap(char* out, const char* in);
int AnalSyl(const char* inbuf, int incount, char* outbuf);
int GetPunctuationIndex(char punc);
void GetPosInfo(int* Dlpos, int* Drpos, const int* posidx, int num);
void GetBIFeature(const TextAnalysis* ta, ProsodyGen* pg);
