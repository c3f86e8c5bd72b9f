#pragma once
// The commands' lexicon database in OUT/lex/, which the phonetic lexicon search loads: the
// dictionary commands.dic (pronunciations from the Korean converter), the text template
// commands.tpl with its superwords commands.wprn, and the same phrases as the XML template
// commands.xml. Words in EUC-KR, as the recogniser's files keep them.
#include <string>
#include <vector>

namespace OSAC {

struct SSuperWord {
    const char* name;
    const char* expression;  // UTF-8: words and the tokens "(", ")", "[", "]", "|"
};

// The superwords of commands.wprn, each standing for the commands after the keyword that its
// expression accepts.
const std::vector<SSuperWord>& CommandSuperWords();

// Command words that commands.dic leaves out, so that the loader's converter supplies them (UTF-8).
const std::vector<std::string>& WordsLeftToTheConverter();

// Every word sequence a superword expression accepts, in the order of its alternatives; false
// with `error` for brackets that do not balance.
bool ExpandSuperWord(const std::string& expression, std::vector<std::vector<std::string>>* phrases,
                     std::string* error);

// Writes the four files into the existing OUT/lex/; false with `error` when a word has no EUC-KR
// form or no pronunciation, a superword accepts no command or a file cannot be written.
bool WriteLexiconDatabase(const std::string& out, std::string* error);

}  // namespace OSAC
