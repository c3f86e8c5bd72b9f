// Small edits of a NUL-terminated text in a 300-byte buffer, shared by the normaliser's rules.
#pragma once

namespace OSAC {

constexpr int kTextBuffer = 300;

// True when the two bytes at `at` are the syllable `syllable` (never past the terminator).
bool SyllableAt(const char* text, int at, const char* syllable);
// True when the two bytes at `at` are one of the syllables of the list.
bool SyllableIn(const char* text, int at, const char* list);
// Inserts `what` at `at`, moving the rest to the right; false (and no change) when the text
// would not fit its buffer.
bool InsertAt(char* text, int at, const char* what);
// Offset of the first occurrence of `word` at or after `from` that starts on a character (a
// match never begins on the second byte of a two-byte code), or -1.
int FindText(const char* text, int from, const char* word);
// Deletes `count` bytes at `at`.
void DeleteAt(char* text, int at, int count);

// Appends to a text in a 300-byte buffer; never writes past the buffer's last byte, which stays
// the terminator.
class CTextWriter {
public:
    CTextWriter(char* text, int length) : m_text(text), m_length(length) { m_text[m_length] = 0; }
    void Put(const char* what);
    void PutByte(char c);
    int Length() const { return m_length; }

private:
    char* m_text;
    int m_length;
};

// The row of a sorted table whose key equals `key` (A-Z folded), or -1: the first and the last
// rows are compared first, then the rows between them are halved.
template <class Row>
int FindRow(const Row* rows, int count, const char* key, const char* (*keyOf)(const Row&));

}  // namespace OSAC

#include "hsyn_preprocess_edit_inl.h"
