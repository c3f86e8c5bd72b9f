/*
 * Checks http_split_words against a table of lines and the words expected from them, including
 * quoted words, a quote inside a word, an escaped blank and text after the first line end.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The splitter writes into its text, so it gets a copy; the words become strings before that copy
// goes away.
std::vector<std::string> Split(const std::string& text) {
    std::string copy = text;
    char* words[1025];
    const int count = http_split_words(&copy[0], words, 1025);
    std::vector<std::string> result(words, words + count);
    EXPECT_EQ(words[count], nullptr);
    return result;
}

TEST(WordSplitter, SplitsTheFirstLineByBlanksQuotesAndBackslashes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"log json\r\n", {"log", "json"}},
        {"  a\tb  c", {"a", "b", "c"}},
        {"say \"two words\" end", {"say", "two words", "end"}},
        {"'it's fine' x", {"it's fine", "x"}},
        {"a\\ b c", {"a\\ b", "c"}},
        {"first\nsecond line", {"first"}},
        {"\r\nafter", {}},
        {"cpu  123 45 678 9", {"cpu", "123", "45", "678", "9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.words) << c.text;
}

}  // namespace
