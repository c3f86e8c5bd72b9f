#pragma once
// The field splitting and number reading shared by every network text line.
#include "base/nlinkedlist.h"
#include "base/nstring.h"

// One field of a line, pointing into the line's text.
struct NLineField {
    char const* pText = nullptr;
    unsigned int nLength = 0;

    // Whether the field begins with the two characters of `prefix`; a field of one character
    // cannot be tested and raises the string's range error, as its first two characters would.
    bool startsWith2(char const* prefix) const;
};

// The fields of a line, split at runs of blank, tab, CR and LF; no empty fields.
NLinkedList<NString> NetworkLineFields(NString const& line);
// The first `max` fields of a line into `fields`, without copying; how many there were.
unsigned int NetworkLineFieldViews(NString const& line, NLineField* fields, unsigned int max);
// The first field of `line` that begins with the two characters of `prefix` (each field before
// it tested as `startsWith2` does); false when there is none.
bool NetworkFindField(NString const& line, char const* prefix, NLineField& found);
// The leading signed decimal number of `text` from `position` on; 0 when there is none.
int NetworkFieldNumber(NString const& text, unsigned int position);
int NetworkFieldNumber(NLineField const& field, unsigned int position);
// True when `text` holds a character that would split it into two fields on reading.
bool NetworkTextHasSeparator(NString const& text);
