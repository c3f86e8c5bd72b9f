#pragma once
// The adapter's readers of the engine's texts: the final result text into the interface's result
// slots, and the speech detector's report into its two frame numbers. Both work in fixed static
// buffers and allocate nothing; one thread at a time.
#include "qvrapi.h"

// The longest result text, and the longest report line, that is read.
constexpr unsigned int kQvrMaxResultText = 512;

// Lines of a text; a last line without a newline counts, an empty text has none.
int qvrCountLines(char const* text);

// Reads the result lines ("key :: words [score]") into the slots: on entry *count is the number
// of slots, on return the number of lines read. The walk ends at the end of the text, at an empty
// line or when the slots are full; a text over 512 characters gives the whole lines within its
// first 512. Slot n-1 gets rank n, the score read up to a decimal point and at most 20 bytes of
// the words (a byte of 0x80 or more starts a two-byte character, never cut); a line without a
// score keeps the slot's text and scores 0. Slots past the last line read are emptied (rank -1).
void qvrReadResults(char const* text, int* count, _QVR_Result* slots);

// frames[0] and frames[1] become the report's "startAfterFrames" and "stopAfterFrames", -1 when
// absent. The walk ends at the end of the report or an empty line; a line over 512 characters
// gives -1, else 0.
int qvrReadDetectorReport(char const* report, short frames[2]);
