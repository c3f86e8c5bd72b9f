// One piece of text into unit targets: the language processing of the play path and the
// trimming of the phone string's end before targets and unit selection.
#pragma once

// Language processing of the first sentence of `sztxt` (mode 6 only) and the units of its
// phone string; DECODEDONE is 1 when it has no phone.
void INIT_TTS_EBOOK(unsigned char* sztxt);
// The next sentence of the same piece the same way (a piece whose reading fills a sentence
// goes on in a second one); 0 when the piece is used up.
int TtsNextSentenceOfPiece();

// The phone string `phones` of `n` letters without a trailing effect prefix "tO##" or a short
// run after its last pause; returns the new length and terminates the string there.
int TtsTrimPhoneString(unsigned char* phones, int n);
// Trims the sentence arrays' phone string, marks its effects (or, without `effects`, none)
// and selects the units; DECODEDONE is 1 when the arrays hold no phone.
void TtsPrepareUnits(bool effects);
