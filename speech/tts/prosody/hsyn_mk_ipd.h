// The phrase-break tree: the break class after a word (1, 2 or 3) from the part-of-speech numbers
// around it. D holds ten features: the first and last tag of the words two and one before, the
// word itself and the words one and two after.
#pragma once

void mk_ipd(const int* D, int* ipd);
