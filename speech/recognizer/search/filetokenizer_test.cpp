/*
 * Writes small scratch files and compares the tokens that FileTokenizer cuts from them. The cases
 * cover comments, delimiter sets kept between calls, rewinding, tokens longer than the first
 * buffer, and files that cannot be opened. Each token is copied or compared before the next call,
 * because the tokenizer reuses its buffer.
 */
#include "search/filetokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nfile_test_util.h"

namespace {

std::vector<std::string> AllTokens(FileTokenizer& tokens, const char* delimiters = nullptr) {
    std::vector<std::string> out;
    // The delimiters go into the first call alone; the later ones rely on the tokenizer keeping
    // them.
    for (const char* p = tokens.next(delimiters); p != nullptr; p = tokens.next())
        out.push_back(p);
    return out;
}

}  // namespace

TEST(FileTokenizerTest, CommentsEndAtTheLineAndCanStartInsideAToken) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A carriage return is not a default delimiter, so it stays at the end of "a\r".
    const Case cases[] = {
        {"abc#comment\ndef", {"abc", "def"}},
        {"  one\ttwo\n\nthree  ", {"one", "two", "three"}},
        {"# only a comment", {}},
        {"x# comment without line end", {"x"}},
        {"", {}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
    };
    const std::string path = ScratchPath("filetokenizer_comments.txt");
    for (const Case& c : cases) {
        WriteBytes(path, c.text);
        FileTokenizer tokens;
        ASSERT_TRUE(tokens.open(path.c_str(), "#"));
        EXPECT_EQ(AllTokens(tokens), c.tokens) << c.text;
        EXPECT_EQ(tokens.next(), nullptr);
    }
}

TEST(FileTokenizerTest, DelimiterSetStaysUntilChangedAndRewindStartsOver) {
    const std::string path = ScratchPath("filetokenizer_delimiters.txt");
    WriteBytes(path, "a:b c;d\ne");
    FileTokenizer tokens;
    ASSERT_TRUE(tokens.open(path.c_str(), nullptr));
    // With just ":" and ";" as delimiters, the blank and the line feed become part of the tokens.
    EXPECT_STREQ(tokens.next(":;"), "a");
    EXPECT_STREQ(tokens.next(), "b c");
    EXPECT_STREQ(tokens.next(), "d\ne");
    EXPECT_EQ(tokens.next(), nullptr);
    // The nullptr before this has left the stream at its end, so rewind() must make it readable
    // again as well as move it.
    tokens.rewind();
    EXPECT_EQ(AllTokens(tokens, " \n:;"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    tokens.close();
    EXPECT_EQ(tokens.next(), nullptr);
}

TEST(FileTokenizerTest, LongTokensGrowTheBuffer) {
    const std::string path = ScratchPath("filetokenizer_long.txt");
    // Far beyond the 512 characters reserved at first, so the buffer has to grow without losing
    // what it holds.
    const std::string word(2000, 'q');
    WriteBytes(path, word + " z");
    FileTokenizer tokens;
    ASSERT_TRUE(tokens.open(path.c_str(), "#"));
    EXPECT_EQ(AllTokens(tokens), (std::vector<std::string>{word, "z"}));
}

TEST(FileTokenizerTest, AMissingFileIsReportedAndTheProcessGoesOn) {
    const std::string path = ScratchPath("no such file.txt");
    FileTokenizer tokens;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tokens.open(path.c_str(), "#"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), path + " isn't opened\n");
    // After a failed open() the tokenizer can still be called and gives no tokens.
    EXPECT_EQ(tokens.next(), nullptr);

    // A tokenizer whose next file is missing closes the one it had.
    const std::string good = ScratchPath("filetokenizer_good.txt");
    WriteBytes(good, "t");
    ASSERT_TRUE(tokens.open(good.c_str(), "#"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tokens.open(path.c_str(), "#"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tokens.next(), nullptr);
}
