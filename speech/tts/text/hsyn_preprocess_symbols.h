// The symbol, emoticon and English word tables of the normaliser's readers, in CP949.
#pragma once

struct SymbolRow {
    const char* key;
    const char* reading;
};

extern const SymbolRow emoticon[155];        // tried in order; longer forms first
extern const SymbolRow one_special_num[25];  // unit symbols after a digit, tried in order
extern const SymbolRow two_special_num[96];  // unit characters after a digit (the last row empty)
extern const SymbolRow special[165];         // symbols read where no digit precedes them
extern const SymbolRow eng2han[];            // English words, sorted with A-Z folded
extern const int kEng2hanRows;
extern const char* const kPointInWord;  // a point inside an unknown English word
extern const char* const kAtSign;       // "@" before a letter
extern const SymbolRow kLaughJamo[3];   // ㅎ ㅋ ㅉ read as syllables
extern const char* const kQuotes;       // curly quotation marks, dropped
