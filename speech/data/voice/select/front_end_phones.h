#pragma once
// The front end's phone string of every sentence of a line of text, as the engine's e-book
// entry hands it to the back end (the dictionary loaded).
#include <string>
#include <vector>

#include "phone_rules.h"

struct SentencePhones {
    std::string text;  // the sentence's words as the front end wrote them (UTF-8), blanks between
    PhoneString phones;
};

// False with the reason when the line is not UTF-8 Korean, longer than the normaliser reads or
// holds no word.
bool FrontEndPhones(const std::string& utf8, std::vector<SentencePhones>* sentences, std::string* problem);

// The whole line as one phone string, as it is recorded: its sentences one after the other, the
// two pauses between two sentences written once. False with the reason as above.
bool FrontEndLinePhones(const std::string& utf8, PhoneString* phones, std::string* problem);
