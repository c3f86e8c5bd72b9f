// The word tables of the text normaliser, in CP949. A "syllable list" is a string of two-byte
// syllables one after another.
#pragma once

struct EndCharRule {
    const char* word;     // end syllable and its blank
    const char* prev;     // syllables allowed before it ("" = any)
    const char* notNext;  // syllables that may not follow
};
extern const EndCharRule EndChar[8];
// Prefixes and exceptions of the "자 " rule: prev 가 unless prev2 is 참, 리 unless 관, 보 unless 후 or 초.
extern const char* const kJaPrevPairs[3][2];
// "요 " also after 고 when the byte before 고 is not a blank; "다 " after 하 unless 말 follows.
extern const char* const kYoGo;
extern const char* const kDaHa;
extern const char* const kDaHaNotNext;

extern const char* const EndText[63];
extern const char* const EbookText[43];
extern const char* const kLaughter[7];
extern const char* const kLaughterComma;  // the laughter pairs that get a comma before them
extern const char* const kFirstWords[12];

// Exceptions of the connective rule by entry: the syllables that may not follow.
struct EbookException {
    int entry;
    const char* notNext;
};
extern const EbookException kEbookExceptions[5];
extern const char* const kHaedoNotPrev;
extern const char* const kHaedoNotNext;

// What may follow a sentence ending.
extern const char* const kEndConnectives[25];
extern const char* const kEndConnectiveNotAfter;
extern const char* const kEndPolite;
extern const char* const kEndJoin;
extern const char* const kEndNoStop;

// Number readings: key and reading.
struct NumberRow {
    const char* key;
    const char* reading;
};
extern const NumberRow ordinal[99];    // sorted by key
extern const NumberRow cardinal[110];  // in search order
extern const NumberRow clock_qv[34];   // sorted by key after its first row
extern const char* const withOrdi[186];
extern const char* const withCardi[57];
extern const char* const kNotNative[2];  // counter words that keep the Sino-Korean reading
extern const char* const kDecimalPoint;
extern const char* const kZero;
extern const char* const kHundred;
extern const char* const kThousand;
extern const char* const kTenThousand;
extern const char* const kMonth;
extern const char* const kHour;
extern const char* const kJune;     // 6 before 월
extern const char* const kOctober;  // 10 before 월
// Digits read one by one: 1 after 1, 2 after 1, 6 after most digits, 6 after 3 or 6.
extern const char* const kDigitChanges[4];
extern const char* const kDateWords[3];  // year, month, day

// The driver's tables.
extern const int DecisionSpace[24];  // syllables allowed per number of word spaces
extern const char* const ExStringINPUT[43];
extern const char* const ExStringOUTPUT[43];
extern const char* const kStoryWord;   // 줄거리: ends the search of its pair
extern const NumberRow extraPron2[3];  // two-syllable pronunciation spellings, sorted by code
extern const NumberRow extraPron3[2];
extern const char* const kHonorific;        // 님
extern const char* const kHonorificUi;      // 의 before 님 ...
extern const char* const kHonorificUiRead;  // ... is read 으이
extern const char* const kHonorificCaret;   // syllables that take "^" before 님
extern const char* const kPictureNotice;
