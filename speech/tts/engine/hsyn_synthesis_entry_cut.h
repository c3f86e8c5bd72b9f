// Cutting a long text into the pieces the engine speaks one call at a time: a sentence, or a
// phrase of at most about 150 bytes ending at a comma, a connective ending or a blank, and
// never inside a Korean character. Texts are CP949.
#pragma once

// End of the search window, in bytes from the start of the remaining text (150).
extern int SEARCH_END;
extern int SEARCH_END_0;

// The end (exclusive index into `text`) of the piece that starts at `start`; -1 when nothing
// is left. Bytes from `len` on are never read.
int Process_text_sep(char* text, int len, int start);

// The rules over the remaining text `t` (from the piece start; NUL-terminated): the piece
// length, or 0 when the rule finds nothing.
int Process_text_sep_0(char* t);    // the older sentence-end rule, from byte 10
int Process_text_sep_1(char* t);    // sentence end from byte 15
int Process_text_sep_1_1(char* t);  // a comma not after a digit
int Process_text_sep_2(char* t);    // "다" before a line end
int Process_text_sep_3(char* t);    // the connective endings
int Process_text_sep_4(char* t);    // a blank, past byte 50 first
int Process_text_sep_5(char* t);    // 51 or 52 bytes, on a character boundary (never 0)

// Narrows the windows for a text dense in digits, Latin letters and '%' (whose readings are
// long); the engine itself keeps both at 150.
void Set_SEARCH_END(char* text);
