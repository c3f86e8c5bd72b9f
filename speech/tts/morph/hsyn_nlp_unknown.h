// Syllable sets of the unknown-word guess (CP949 syllables back to back).
#pragma once

struct EUMJEOLTBL {
    const char* eumjeolset;
};

// Syllables that never end a morpheme.
extern const EUMJEOLTBL notmorphTbl;
// Plausible last syllables of predicate stems of 1, 2 and 3 or more syllables.
extern const EUMJEOLTBL yongeonTbl[3];
// Plausible last syllables of determiners, adverbs and conjunctions of 1 to 5 or more syllables.
extern const EUMJEOLTBL busaTbl[5];
// Plausible last syllables of interjections.
extern const EUMJEOLTBL exclTbl;
