#pragma once
// Texts the robot sends are JSON: every value that comes from outside the program (a nickname,
// a state name, a file line) goes into a JSON string through JSON_Quoted, escaped.
#include <string>

// `text` as the inside of a JSON string: quotes, backslashes and control characters escaped,
// an incomplete UTF-8 sequence at the end (a text cut to its buffer) dropped. Null reads "".
std::string JSON_Escaped(const char* text);
// printf into a string of any length.
std::string JSON_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
