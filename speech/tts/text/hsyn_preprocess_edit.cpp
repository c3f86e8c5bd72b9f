/*
 * Matches and edits NUL-terminated text in place, within a buffer of kTextBuffer bytes. The
 * matching functions give positions or answers that callers use for their edits; inserting and
 * deleting shift the tail together with its terminator, so the text stays terminated. CTextWriter
 * instead builds text by appending, and tracks the length itself.
 */
#include "hsyn_preprocess_edit.h"

#include <cstring>

namespace OSAC {

bool SyllableAt(const char* text, int at, const char* syllable) {
    // A negative offset is no match, so callers may look back from the text's start without a
    // check of their own.
    return at >= 0 && text[at] != 0 && text[at] == syllable[0] && text[at + 1] == syllable[1];
}

bool SyllableIn(const char* text, int at, const char* list) {
    for (; list[0] != 0 && list[1] != 0; list += 2)
        if (SyllableAt(text, at, list))
            return true;
    return false;
}

bool InsertAt(char* text, int at, const char* what) {
    const int length = static_cast<int>(std::strlen(text));
    const int count = static_cast<int>(std::strlen(what));
    if (at < 0 || at > length || length + count >= kTextBuffer)
        return false;
    std::memmove(text + at + count, text + at, length - at + 1);
    std::memcpy(text + at, what, count);
    return true;
}

int FindText(const char* text, int from, const char* word) {
    const size_t length = std::strlen(word);
    // Most words of the tables are not in a message at all: a plain search rules them out.
    if (length == 0 || from < 0 || from > static_cast<int>(std::strlen(text)) ||
        std::strstr(text + from, word) == nullptr)
        return -1;
    // The walk starts at 0 even for a later `from`, because character boundaries are known only
    // from the start.
    for (int i = 0; text[i] != 0;) {
        if (i >= from && std::strncmp(text + i, word, length) == 0)
            return i;
        i += (static_cast<unsigned char>(text[i]) & 0x80) && text[i + 1] != 0 ? 2 : 1;
    }
    return -1;
}

void DeleteAt(char* text, int at, int count) {
    const int length = static_cast<int>(std::strlen(text));
    if (at < 0 || at >= length || count <= 0)
        return;
    if (at + count > length)
        count = length - at;
    std::memmove(text + at, text + at + count, length - at - count + 1);
}

}  // namespace OSAC

namespace OSAC {

void CTextWriter::Put(const char* what) {
    for (; *what != 0; ++what)
        PutByte(*what);
}

void CTextWriter::PutByte(char c) {
    if (m_length >= kTextBuffer - 1)
        return;
    m_text[m_length++] = c;
    m_text[m_length] = 0;
}

}  // namespace OSAC
