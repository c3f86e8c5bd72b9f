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
