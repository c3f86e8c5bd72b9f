#pragma once
// The field splitting and number reading shared by every network text line.
#include "base/nlinkedlist.h"
#include "base/nstring.h"

// The fields of a line, split at runs of blank, tab, CR and LF; no empty fields.
NLinkedList<NString> NetworkLineFields(NString const& line);
// The leading signed decimal number of `text` from `position` on; 0 when there is none.
int NetworkFieldNumber(NString const& text, unsigned int position);
// True when `text` holds a character that would split it into two fields on reading.
bool NetworkTextHasSeparator(NString const& text);
