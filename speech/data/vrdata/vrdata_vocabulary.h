#pragma once
// The recogniser's words with their pronunciations in its one-character phone alphabet, read
// from the committed vocabulary ("word TAB phones", UTF-8, phones separated by blanks).
#include <string>
#include <vector>

namespace OSAC {

// The alphabet: 18 initial consonants, 17 vowels and 7 final consonants.
extern const char kRecognizerInitials[];
extern const char kRecognizerVowels[];
extern const char kRecognizerFinals[];
bool IsRecognizerPhone(char phone);

struct VocabularyWord {
    std::string word;    // UTF-8
    std::string phones;  // "d v s x", one phone a blank-separated character
};

class CVocabulary {
public:
    // False with `error` naming the line for an unreadable file, a line without its two fields,
    // a phone outside the alphabet or a word given twice.
    bool read(const std::string& path, std::string* error);
    const std::vector<VocabularyWord>& words() const { return m_words; }
    // The word's entry, or null.
    const VocabularyWord* find(const std::string& word) const;

private:
    std::vector<VocabularyWord> m_words;  // in the file's order
};

// The phones of a pronunciation as one string of letters ("d v s" -> "dvs").
std::string PhoneLetters(const std::string& phones);

}  // namespace OSAC
