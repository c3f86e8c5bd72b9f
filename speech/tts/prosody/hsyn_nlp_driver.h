// The language-processing driver: one piece of CP949 text through normalisation, spacing,
// conversion, tagging, long-word splitting, classification, phrasing, the prosodic record and
// the phone labels into the engine's sentence arrays (tts_alphabetID ... tts_nphones).
// The dictionary loaded at set-up stays loaded: no entry frees it (an entry that finds none
// loaded loads it once).
#pragma once

#include "hsyn_nlp_info.h"

// Pass of the current conversion: 0 first pass (spacing may be corrected), 1 the text kept by
// the long-word split, 2 no spacing correction.
extern int doProcessSpace;
extern int return_buffer_length;
// The e-book entry's working record (its tagged sentence is the last one processed); null
// before the first call.
extern TTS_INFO* newtib;

// Normal entry: every sentence of `text` appended to the sentence arrays (while they have room;
// the first symbol of a sentence overwrites the last one there; a sentence whose phone string
// would be cut is converted again from a shorter piece, as in the e-book entry). Returns the byte length of
// `text`, or 0 when normalisation leaves nothing.
int LanguageProcessing(unsigned char* text);
// Canned phrase (no normalisation, no spacing correction, no classification): its first
// sentence replaces the sentence arrays. Returns the position reached in `text`, or the
// record's ret_code when nothing was converted.
int LanguageProcessing_Pre(unsigned char* text);
// E-book piece: normalised, its first sentence classified and labelled into the sentence
// arrays (replacing them). A sentence whose phone string would be cut is converted again from
// a shorter piece, the rest going to the next sentence. Returns the position reached in the
// normalised text, 0 when nothing was converted. Called with null, it goes on with the next sentence of the
// last piece, so that a piece whose conversion fills a sentence is spoken to its end; 0 when nothing is left.
int LanguageProcessing_eBook(unsigned char* text);

// One conversion step of the record into its pcHanTextBuffer: the new position, 0 when the text is
// used up, -1 when the first pass converted text whose spacing it did not correct (the
// position is advanced all the same).
int SentenceToKorean_New(TTS_INFO* info);
