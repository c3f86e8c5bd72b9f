#pragma once
// Whitespace-separated tokens of a text file, with comments that run from a comment character to
// the end of its line (also from the middle of a token). Tokens live in the tokenizer's buffer
// until the next call.
#include <fstream>
#include <string>

class FileTokenizer : public std::ifstream {
public:
    FileTokenizer() = default;
    // False, after printing "<file> isn't opened", when the file cannot be read.
    bool open(const char* file, const char* comments);
    // A given delimiter set stays in force for later calls without one; the first default is
    // blank, tab and line feed. nullptr at the end of the file.
    const char* next(const char* delimiters = nullptr);
    void rewind();
    void close();

private:
    bool isDelimiter(char c) const;
    bool isComment(char c) const;

    std::string m_delimiters;
    bool m_hasDelimiters = false;
    std::string m_comments;
    std::string m_token;
};
