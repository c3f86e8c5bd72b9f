// The pattern table of the irregular conjugations: letter patterns (one to five letters) that
// mark where a handler may restore a stem, with up to three handlers each.
#pragma once

struct IRR {
    char pattern[6];
    int irrhandle[3];  // handler numbers 0-19 in the order their checks run, -1 unused
};

struct IRRTABLE {
    const IRR* irr_tbl;  // sorted by pattern
    int size;
};

// The five tables, by pattern length 1-5.
const IRRTABLE* IrrTables();
// 1 and the handlers when `test` is in the table, else 0.
int BinSearch(const IRR* irr_t, int arrsize, const char* test, int* irrIdx);

int LeftPeak(int wordL, const char* word);
int LeftCheck(int wordL, const char* word);
int irrCheck_E(int wordR, const char* word, int length);
int IrrCheck_L(int wordL, int wordR, const char* word, int length);
