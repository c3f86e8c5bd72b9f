/*
 * Loads the recogniser's word list into memory and checks each pronunciation against the phone
 * alphabet as it goes. Loading stops at the first bad line with a message giving its number, so a
 * true result means that each entry has a unique word and a well-formed phone string. Lookups then
 * scan those entries in file order.
 */
#include "vrdata_vocabulary.h"

#include <cstring>
#include <fstream>
#include <set>

namespace OSAC {

const char kRecognizerInitials[] = "gGndDrmbBsSjJcktph";
const char kRecognizerVowels[] = "aeAEvVowyOuWYUxIi";
const char kRecognizerFinals[] = "KNTRMPQ";

bool IsRecognizerPhone(char phone) {
    // strchr also matches the terminating zero of a string, so without the first test '\0' would
    // count as a phone.
    return phone != '\0' && (std::strchr(kRecognizerInitials, phone) != nullptr ||
                             std::strchr(kRecognizerVowels, phone) != nullptr ||
                             std::strchr(kRecognizerFinals, phone) != nullptr);
}

bool CVocabulary::read(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // Cleared after the file has opened: a failed open keeps the earlier words, while a later
    // error leaves the entries read before the bad line.
    m_words.clear();
    std::set<std::string> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path + " line " + std::to_string(number) + ": ";
        const size_t tab = line.find('\t');
        VocabularyWord entry;
        if (tab != std::string::npos) {
            entry.word = line.substr(0, tab);
            entry.phones = line.substr(tab + 1);
        }
        if (entry.word.empty() || entry.phones.empty() || entry.word.find(' ') != std::string::npos) {
            *error = where + "not a word, a tab and its phones";
            return false;
        }
        // Even positions must hold phones and odd ones a single blank, so a carriage return at the
        // line's end is refused too.
        for (size_t i = 0; i < entry.phones.size(); ++i) {
            const bool phone = i % 2 == 0;
            if (phone ? !IsRecognizerPhone(entry.phones[i]) : entry.phones[i] != ' ') {
                *error = where + "phones are single letters of the alphabet separated by blanks";
                return false;
            }
        }
        // "d v " passes the loop, but its even length of 4 shows the trailing blank; "d v" has 3.
        if (entry.phones.size() % 2 == 0) {
            *error = where + "phones are single letters of the alphabet separated by blanks";
            return false;
        }
        if (!seen.insert(entry.word).second) {
            *error = where + "the word " + entry.word + " is given twice";
            return false;
        }
        m_words.push_back(entry);
    }
    if (m_words.empty()) {
        *error = path + " holds no word";
        return false;
    }
    return true;
}

// The pointer refers into m_words, so another read() makes it invalid.
const VocabularyWord* CVocabulary::find(const std::string& word) const {
    for (const VocabularyWord& entry : m_words)
        if (entry.word == word)
            return &entry;
    return nullptr;
}

std::string PhoneLetters(const std::string& phones) {
    std::string letters;
    for (char c : phones)
        if (c != ' ')
            letters += c;
    return letters;
}

}  // namespace OSAC
