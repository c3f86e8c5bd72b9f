/*
 * Cuts a private copy of a text into tokens, writing a terminator over the delimiter that follows
 * each one. init() makes the copy and sets the cursor, next() moves it past one token, and count()
 * scans ahead without writing. Tokens point into the copy, so they do not outlive the next init().
 */
#include "search/stringtokenizer.h"

#include <cstring>

namespace {

constexpr const char* kDefaultDelimiters = " \t\n";

bool IsDelimiter(const char* delimiters, char c) {
    // strchr also finds the terminator of the delimiter string, so '\0' is ruled out first;
    // otherwise next() would skip past the end of the copy.
    return c != '\0' && std::strchr(delimiters == nullptr ? kDefaultDelimiters : delimiters, c) != nullptr;
}

}  // namespace

void StringTokenizer::init(const char* text) {
    if (text == nullptr) {
        std::vector<char>().swap(m_text);
        m_nLength = 0;
        m_pCursor = nullptr;
        return;
    }
    m_nLength = static_cast<unsigned int>(std::strlen(text));
    m_text.assign(text, text + m_nLength + 1);
    m_pCursor = m_text.data();
}

int StringTokenizer::count(const char* delimiters) const {
    if (m_pCursor == nullptr)
        return 0;
    int nTokens = 0;
    bool bInToken = false;
    for (const char* p = m_pCursor; *p != '\0'; ++p) {
        const bool bDelimiter = IsDelimiter(delimiters, *p);
        if (!bDelimiter && !bInToken)
            ++nTokens;
        bInToken = !bDelimiter;
    }
    return nTokens;
}

char* StringTokenizer::next(const char* delimiters) {
    if (m_pCursor == nullptr)
        return nullptr;
    while (IsDelimiter(delimiters, *m_pCursor))
        ++m_pCursor;
    if (*m_pCursor == '\0')
        return nullptr;
    char* pToken = m_pCursor;
    while (*m_pCursor != '\0' && !IsDelimiter(delimiters, *m_pCursor))
        ++m_pCursor;
    // A last token already ends at the copy's own terminator. The cursor stays there and later
    // calls give nullptr.
    if (*m_pCursor != '\0')
        *m_pCursor++ = '\0';
    return pToken;
}

void StringTokenizer::rewind() {
    // The bound leaves out the final terminator, which has to stay.
    for (unsigned int i = 0; i < m_nLength; ++i)
        if (m_text[i] == '\0')
            m_text[i] = ' ';
}
