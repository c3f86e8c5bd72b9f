// Morphological analysis of one word (a jamo letter string): the word's letter graph, the
// windows stepped over it from its end, the candidate morphemes with their tags, lexical log
// probabilities and right-hand neighbours, the irregular conjugations that add alternative
// letter arcs and the unknown-word guesses that close a word the dictionary cannot cover. All
// working state lives in one analysis context of fixed arrays; a push past a capacity is
// dropped (with an "ERROR: " line for the candidate pool).
#pragma once

constexpr int MORPH_POOL_SIZE = 500;
constexpr int MORPH_POOL_STEP = 50;
constexpr int READ_CASH_SIZE = 30;
constexpr int WSM_DEPTH = 3;
constexpr int INPUTW_SIZE = 300;
constexpr int WORD_SPARE = 100;  // "__WSPARE__": arcs beyond the word
constexpr int WORD_MAX_LETTERS = INPUTW_SIZE - WORD_SPARE;
constexpr int MORPH_WORD_SIZE = 60;   // a morpheme takes at most 59 letters
constexpr int MORPH_NEIGHBOURS = 40;  // 39 and the terminating -1
constexpr int IRR_HANDLERS = 20;
constexpr int INFO_ITEMS = 20;
constexpr int INFO_ITEM_SIZE = 40;

struct InputW {
    short left, right;
    char start, end;  // 'o' where a morpheme may begin / end with this letter
    char lee;
    char irr[IRR_HANDLERS];  // 'o' where that irregular handler applies
};

struct WSM {
    short begin, end, top, bottom, ini, fin;
    char direct;  // 'L' grows leftwards, 'R' rightwards ('G' only requests a step)
};

struct Morph {
    short env;
    char end_mark;
    short left, right, wright;
    short nidx[MORPH_NEIGHBOURS];
    unsigned char word[MORPH_WORD_SIZE];
    int prob;
    char pos;
    char irr;
    int hashval;
};

struct ReadCash {
    char orgForm[60];
    char readForm[50];
    char pos;
};

struct PreMor {
    char pos;
    char mark;
    unsigned char word[MORPH_WORD_SIZE];
};

struct JoinMark {
    char lmark, rmark;
};

struct Morph_Part {
    short env, left, right, wright;
};

// One node of the sentence lattice: a candidate morpheme of a word, or a symbol, number or
// foreign-word run.
constexpr int SEN_POOL_SIZE = 1000;
constexpr int SEN_POOL_STEP = 50;
constexpr int SEN_LINKS = 40;  // 39 and the terminating -1
constexpr int SENTENCE_BYTES = 512;
struct Sentence {
    char end_mark;  // 'o' on the last node of a blank-separated word
    int back;       // best predecessor, -1 before the search
    int sent_begin, sent_end;
    int morph_begin, morph_end;  // the candidate's nodes in its word's letter graph
    int curprob;
    int prob;
    unsigned char word[MORPH_WORD_SIZE];
    char pos;
    int hashval;
    short nidx[SEN_LINKS];
    short bidx[SEN_LINKS];
};

struct MAContext {
    char tabuf[512];
    char morphbuff[200][60];
    char posbuff[200][4];
    int posidxbuff[200];
    int morphidbuff[200];
    int idxbuff[200];
    WSM wordSM[WSM_DEPTH];
    InputW inputWP[INPUTW_SIZE];
    ReadCash readP[READ_CASH_SIZE];
    Morph morphP[MORPH_POOL_SIZE];
    int smPtr;
    int morPtr;
    int reaPtr;
    int sizeOfMorphPool;
    int kimmolen;
    short endNodeValue;
    Sentence senP[SEN_POOL_SIZE];
    int sizeOfSenPool;
    int senPtr;
    unsigned char buffer[SENTENCE_BYTES];
    char buffer_tag[SENTENCE_BYTES];
};

// Which items of a key a lookup places: every item in the main search; in the restricted
// search of the irregular handlers the splits and the tagged readings of one category and mark.
struct EntryFilter {
    char category;     // 0: every tag
    char irr;          // the irregular mark a tagged reading of the category must carry
    bool readings;     // "R" and "F" items too
    const char* tags;  // when set: exactly these tag codes, whatever their mark
};

// The driver (one word).
int PreMorphAn(const char* kimmo, MAContext* macptr);
int MorphAn(MAContext* macptr);
void ResetReadCache(MAContext* macptr);

// Placing candidates.
int RealLookupDict(const char* entry, char info[INFO_ITEMS][INFO_ITEM_SIZE], int* probs, int* numInfo);
void PutEntry(const char* entry, char info[INFO_ITEMS][INFO_ITEM_SIZE], const int* probs, int numInfo,
              int hashval, MAContext* macptr);
void PutFilteredEntry(const char* entry, char info[INFO_ITEMS][INFO_ITEM_SIZE], const int* probs, int numInfo,
                      int hashval, const EntryFilter& filter, MAContext* macptr);
// Looks the current window up and places its items.
void LookupWindow(const EntryFilter& filter, MAContext* macptr);
void ConTest(int mtPtr, short* maxwright, short* connect, short morEnd, char tag, MAContext* macptr);
// Index of the stored candidate, -1 when the pool is full.
int MorPush(const Morph& morph, MAContext* macptr);
Morph MakeMor(short env, char end_mark, short left, short right, short wright, const short* nidx,
              const char* word, char pos, char irr, int prob, int hashval);
void ReadPush(const char* orgForm, const char* readForm, char pos, MAContext* macptr);
int IdxCopy(short* to, const short* from);
int SplitStr(char to[INFO_ITEMS][INFO_ITEM_SIZE], const char* from);
int DecodePreMor(PreMor* premor, const char* str, JoinMark* joinmark);
void GetPreProbs(const PreMor* premor, int count, int* probs);
int FindRead(const char* inWord, char pos, char* outWord, MAContext* macptr);
void MorphCopy(char* to, const char* from, int len);
Morph_Part GetPartMorph(int idx, MAContext* macptr);

// Windows over the letter graph.
void WSMPush(const WSM& wsm, MAContext* macptr);
void WSMPop(MAContext* macptr);
WSM MakeOneWSM(short begin, short end, short top, short bottom, short ini, short fin, char direct);
InputW MakeOneWord(short left, short right, char start, char end, char lee);
void MakeWord(char* entry, MAContext* macptr);
int GetNextWordPos(char control, MAContext* macptr);
int GetFirstBegin(int strl, MAContext* macptr);
char GetLeeOnRIdx(short morRight, MAContext* macptr);
int GetLNodeIdx(short lnode, MAContext* macptr);

// Irregular conjugation.
void GetIrr(MAContext* macptr);
int IrrPatternCount(int length);
void SubMorA(char cat, char irr, char dir, const WSM& one, MAContext* macptr);
int CatCheck(char category, char cat);
using IrrHandler = void (*)(int pos, MAContext* macptr);
extern const IrrHandler irr_func[IRR_HANDLERS];
extern const int irrShift[IRR_HANDLERS];

// Unknown words.
void PredictUnknown(MAContext* macptr);
int GetUnknownWord(unsigned char* high_code, unsigned char* low_code, char* unknWord, int leftNode,
                   MAContext* macptr);
int LingFltr(int len, unsigned char hcode, unsigned char lcode, int openIdx);
int IsInTbl(unsigned char hcode, unsigned char lcode, const char* set, int size);
int UnknownProb(char inTag);
int CheckEndings(const char* endings, int num);
int CheckSuffix(const char* endings, int num);

// The complete analyses of the analysed word: paths from the start candidate to the end
// candidate, best first by the sum of their lexical log probabilities.
struct WordAnalysis {
    int count;         // morphemes
    short morphs[64];  // candidate indices, start to end
    int prob;          // Q15
};
int CollectAnalyses(const MAContext* macptr, WordAnalysis* out, int max);

// Johab text in CP949, the extension syllables included (`out` as large as `johab`); false when
// a code has no CP949 form.
bool JohabToCp949(const char* johab, char* out);
// One analysis as "FORM/TAG+FORM/TAG..." with the forms in CP949 (a letter that forms no
// syllable as its compatibility jamo; letters that do not convert stay letters).
void FormatAnalysis(const MAContext* macptr, const WordAnalysis& analysis, char* out, int size);
// The word (CP949, at most 120 bytes, no blank) converted and analysed piece by piece: the
// input conversion may cut a long word. Calls `each` with the piece (CP949) and its context
// after analysing it; false when the word holds a character that no word holds.
bool AnalyseWord(const char* cp949, MAContext* macptr, void (*each)(const char* piece, MAContext*, void*),
                 void* user);
