/*
 * Fills in and merges the converter's settings and copies words into fixed buffers. TakeWords
 * relies on CopyCut, so a long word is shortened instead of overrunning its record.
 */
#include "g2p/g2p_param.h"

#include <cstdlib>
#include <cstring>

namespace {

int SeekFile(FILE* file, long offset, int origin) {
    return std::fseek(file, offset, origin);
}

}  // namespace

_ZPH_G2P_Param ZPH_G2P_DefaultParam() {
    return {nullptr,     ZPH_G2P_LANG_EN, std::malloc, std::free, std::fopen,
            std::fclose, std::fread,      std::fwrite, SeekFile};
}

void ZPH_G2P_CopyParam(_ZPH_G2P_Param* settings, const _ZPH_G2P_Param* param) {
    if (param->root != nullptr)
        settings->root = param->root;
    if (param->language != 0)
        settings->language = param->language;
    if (param->allocate != nullptr)
        settings->allocate = param->allocate;
    if (param->free != nullptr)
        settings->free = param->free;
    if (param->open != nullptr)
        settings->open = param->open;
    if (param->close != nullptr)
        settings->close = param->close;
    if (param->read != nullptr)
        settings->read = param->read;
    if (param->write != nullptr)
        settings->write = param->write;
    if (param->seek != nullptr)
        settings->seek = param->seek;
}

void ZPH_G2P_CopyCut(char* to, const char* from, size_t room) {
    // `room` must be at least 1, since room - 1 would wrap round at 0. With room 50 at most 49
    // bytes are copied, and `from` is not read beyond them.
    const size_t length = strnlen(from, room - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

unsigned ZPH_G2P_TakeWords(const char* list, int n, _Word* words, int* count) {
    // *count comes in as the number of records offered; the check stands before any write, so a
    // refusal leaves the records and the count as they were.
    if (words == nullptr || count == nullptr || n > *count)
        return ZPH_G2P_E_NO_ROOM;
    *count = n;
    const char* word = list;
    for (int i = 0; i < n; ++i, word += std::strlen(word) + 1)
        ZPH_G2P_CopyCut(words[i].word, word, ZPH_G2P_WORD_BUFFER);
    return 0;
}
