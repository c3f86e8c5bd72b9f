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
// Deletes `count` bytes at `at`.
void DeleteAt(char* text, int at, int count);

}  // namespace OSAC
