// Text classification of a sentence: every morpheme looked up in the scored morpheme list
// "textclass_red.dat" (five lists of one- to five-syllable EUC-KR morphemes with their tag
// number, sorted, and a score byte per entry for class A below 128 or class B from 128 on); the
// averaged scores give mTextType (0, 2 or 3) and mTextProb (share of class A in percent).
#pragma once

#include "hsyn_nlp_sentence.h"

constexpr int TEXTCLASS_FILE_SIZE = 197948;
constexpr char TEXTCLASS_FILE[] = "textclass_red.dat";
constexpr int TEXTCLASS_LISTS = 5;
// Entries of list k (k syllables, a slot of 2k + 2 bytes).
constexpr int TEXTCLASS_ENTRIES[TEXTCLASS_LISTS] = {1840, 13111, 6969, 2206, 768};

// Reads the file of the data folder into the lists; 0, or -1 with the reason in
// TextClassError() (missing, of another size, or with a list out of order): the lists then stay
// empty and every lookup fails.
int LoadTextClassDB();
void UnloadTextClassDB();
const char* TextClassError();

// The index of `search_txt` (EUC-KR text, tag number byte, NUL) in list `syllables` (1 to 5)
// between entries left and right inclusive, or -1.
int bin_search(int syllables, const char* search_txt, int left, int right);
// The same over the whole list.
int Find_DictNum(int syllables, const char* txt);

// Classifies the sentence into mTextType and mTextProb.
void Text_Classification(const SENTENCE* sentence);
