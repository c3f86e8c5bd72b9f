#pragma once
// The technician's line console on the HTTP port, and the word splitter it shares with the
// processor sampling and the weekly timers.
struct Connection;

void http_console(Connection* connection, const char* data, int length);

// Splits the first line of `text` in place into at most 1024 words; `words` gets them and a
// final null. Words are separated by blanks and tabs; a word opened by a single or double quote
// runs to the same quote followed by a blank, tab, line end or the end; a backslash keeps the
// next character in the word.
int http_split_words(char* text, char** words, int maxWords);
