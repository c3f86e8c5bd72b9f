/*
 * Reads a text file character by character and hands out one token per call of next(). open() sets
 * the comment characters and next() the delimiters, and both stay in the object until they are
 * replaced or close() clears them. The token is built in one string that each call empties, so a
 * returned pointer lasts until the following call.
 */
#include "search/filetokenizer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDefaultDelimiters = " \t\n";
constexpr std::string::size_type kBufferStep = 512;

bool InSet(std::string const& set, char c) {
    // Searches by length, so a zero byte in the file does not match the string's terminator, and
    // an empty set matches nothing.
    return std::memchr(set.data(), c, set.size()) != nullptr;
}

}  // namespace

bool FileTokenizer::open(const char* file, const char* comments) {
    if (is_open())
        std::ifstream::close();
    std::ifstream::clear();
    if (file != nullptr)
        std::ifstream::open(file, std::ios::in | std::ios::binary);
    if (file == nullptr || !is_open()) {
        std::printf("%s isn't opened\n", file == nullptr ? "(null)" : file);
        std::fflush(stdout);
        return false;
    }
    m_comments = comments == nullptr ? "" : comments;
    return true;
}

bool FileTokenizer::isDelimiter(char c) const {
    return InSet(m_delimiters, c);
}

bool FileTokenizer::isComment(char c) const {
    return InSet(m_comments, c);
}

const char* FileTokenizer::next(const char* delimiters) {
    if (delimiters != nullptr)
        m_delimiters = delimiters;
    else if (!m_hasDelimiters)
        m_delimiters = kDefaultDelimiters;
    // A flag of its own, because an empty delimiter set that was given must stay in force too.
    m_hasDelimiters = true;
    if (m_token.capacity() < kBufferStep)
        m_token.reserve(kBufferStep);
    m_token.clear();
    if (!is_open())
        return nullptr;
    constexpr int kEnd = std::char_traits<char>::eof();
    for (;;) {
        int nChar = get();
        if (nChar == kEnd)
            break;
        // A character in both sets counts as a delimiter.
        if (!isDelimiter(static_cast<char>(nChar)) && isComment(static_cast<char>(nChar))) {
            do
                nChar = get();
            while (nChar != kEnd && nChar != '\n');
            if (nChar == kEnd)
                break;
            // The line feed that ends the comment also ends a token begun before it.
            if (!isDelimiter('\n'))
                continue;
        }
        const char c = static_cast<char>(nChar);
        if (isDelimiter(c)) {
            if (!m_token.empty())
                return m_token.c_str();
            continue;
        }
        if (m_token.size() + 1 >= m_token.capacity())
            m_token.reserve(m_token.capacity() + kBufferStep);
        m_token.push_back(c);
    }
    return m_token.empty() ? nullptr : m_token.c_str();
}

void FileTokenizer::rewind() {
    if (!is_open())
        return;
    // Reading to the end leaves the fail bit set, and seekg() would then do nothing.
    std::ifstream::clear();
    seekg(0, std::ios::beg);
}

void FileTokenizer::close() {
    if (is_open())
        std::ifstream::close();
    m_delimiters.clear();
    m_hasDelimiters = false;
    m_comments.clear();
    std::string().swap(m_token);
}
