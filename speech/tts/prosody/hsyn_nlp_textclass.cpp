/*
 * Scores a sentence's morphemes against five sorted lists held in memory and derives a text type
 * and a percentage. LoadTextClassDB fills the lists and checks their order, since bin_search
 * relies on it. Text_Classification builds a key for each morpheme, finds it through Find_DictNum
 * and reads the score at the same index. UnloadTextClassDB frees the lists, after which lookups
 * fail until the next load.
 */
#include "hsyn_nlp_textclass.h"

#include <cstdio>
#include <cstring>

#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_pos_table.h"
#include "hsyn_synthesis_engine.h"

namespace {

char* DictContent_Reduce[TEXTCLASS_LISTS];
unsigned char* DictProb_Reduce[TEXTCLASS_LISTS];
char g_error[200];

// list counts from 0: list 1 holds two syllables in 2 * 2 + 2 = 6 bytes, the text, the tag byte
// and the NUL.
int SlotBytes(int list) {
    return 2 * (list + 1) + 2;
}

const char* Entry(int list, int index) {
    return DictContent_Reduce[list] + index * SlotBytes(list);
}

// The slots must be allocated already. Zeroing them drops whatever was partly read, so no key with
// text matches.
int Refuse(const char* reason) {
    std::snprintf(g_error, sizeof g_error, "text classification: %s %s", TEXTCLASS_FILE, reason);
    for (int k = 0; k < TEXTCLASS_LISTS; ++k)
        std::memset(DictContent_Reduce[k], 0, TEXTCLASS_ENTRIES[k] * SlotBytes(k));
    return -1;
}

// Every slot ends in its NUL and the entries ascend, so that the searches read only their
// slots and find what is there.
bool ListInOrder(int list) {
    for (int i = 0; i < TEXTCLASS_ENTRIES[list]; ++i) {
        if (Entry(list, i)[SlotBytes(list) - 1] != 0)
            return false;
        // strcmp orders bytes as unsigned, the same order bin_search follows; equal neighbours
        // pass.
        if (i > 0 && std::strcmp(Entry(list, i - 1), Entry(list, i)) > 0)
            return false;
    }
    return true;
}

}  // namespace

int LoadTextClassDB() {
    for (int k = 0; k < TEXTCLASS_LISTS; ++k) {
        if (!DictContent_Reduce[k]) {
            DictContent_Reduce[k] = new char[TEXTCLASS_ENTRIES[k] * SlotBytes(k)];
            DictProb_Reduce[k] = new unsigned char[TEXTCLASS_ENTRIES[k]];
        }
        std::memset(DictContent_Reduce[k], 0, TEXTCLASS_ENTRIES[k] * SlotBytes(k));
    }
    FILE* file = FileSys_Open(reinterpret_cast<unsigned char*>(const_cast<char*>(TEXTCLASS_FILE)));
    if (!file)
        return Refuse("is missing in the data folder");
    FileSys_Seek(file, 0, SEEK_END);
    const int size = FileSys_GetFileSize(file);
    FileSys_Seek(file, 0, SEEK_SET);
    // The slots take 173,054 bytes and the 24,894 scores one byte each, 197,948 together; the
    // slots of all lists come before the first score.
    bool read = size == TEXTCLASS_FILE_SIZE;
    for (int k = 0; read && k < TEXTCLASS_LISTS; ++k)
        read = FileSys_Read(file, DictContent_Reduce[k], TEXTCLASS_ENTRIES[k] * SlotBytes(k)) == 1;
    for (int k = 0; read && k < TEXTCLASS_LISTS; ++k)
        read = FileSys_Read(file, DictProb_Reduce[k], TEXTCLASS_ENTRIES[k]) == 1;
    FileSys_Close(file);
    // Tested before read, which is false for a wrong size too and would give the other reason.
    if (size != TEXTCLASS_FILE_SIZE)
        return Refuse("has the wrong size (197,948 bytes expected)");
    if (!read)
        return Refuse("cannot be read");
    for (int k = 0; k < TEXTCLASS_LISTS; ++k)
        if (!ListInOrder(k))
            return Refuse("holds a list out of order");
    g_error[0] = 0;
    return 0;
}

void UnloadTextClassDB() {
    for (int k = 0; k < TEXTCLASS_LISTS; ++k) {
        delete[] DictContent_Reduce[k];
        delete[] DictProb_Reduce[k];
        DictContent_Reduce[k] = nullptr;
        DictProb_Reduce[k] = nullptr;
    }
}

const char* TextClassError() {
    return g_error;
}

int bin_search(int syllables, const char* search_txt, int left, int right) {
    const int list = syllables - 1;
    if (list < 0 || list >= TEXTCLASS_LISTS || !DictContent_Reduce[list])
        return -1;
    while (left <= right) {
        const int middle = left + (right - left) / 2;
        const int order = std::strcmp(search_txt, Entry(list, middle));
        if (order == 0)
            return middle;
        if (order < 0)
            right = middle - 1;
        else
            left = middle + 1;
    }
    return -1;
}

int Find_DictNum(int syllables, const char* txt) {
    if (syllables < 1 || syllables > TEXTCLASS_LISTS)
        return -1;
    return bin_search(syllables, txt, 0, TEXTCLASS_ENTRIES[syllables - 1] - 1);
}

void Text_Classification(const SENTENCE* sentence) {
    int SA = 0, SB = 0, SC = 0, SD = 0, m = 0;
    for (int w = 0; w < sentence->nNumberOfWords && w < SENTENCE_WORDS; ++w) {
        const POSTAG& pt = sentence->PT[w];
        for (int i = 0; i < pt.CodeNum && i < WORD_MORPHEMES; ++i) {
            if (std::strncmp(pt.Code_A[i], "SYM", 3) == 0)
                continue;
            char letters[sizeof pt.Code_W[0] * 5 + 1], ks[sizeof pt.Code_W[0] + 1];
            char text[sizeof pt.Code_W[0]];
            std::memcpy(text, pt.Code_W[i], sizeof text);
            text[sizeof text - 1] = 0;
            if (!jh2kimmo(text, letters) || !kimmo2ks(letters, ks))
                continue;
            char key[13];
            size_t length = std::strlen(ks);
            // Ten bytes are five syllables, the longest list; with tag and NUL the key needs 12 of
            // its 13 bytes.
            if (length > 10)
                length = 10;
            std::memcpy(key, ks, length);
            key[length] = static_cast<char>(NUM_POS(pt.Code_A[i]));
            key[length + 1] = 0;
            // An odd length cannot be whole two-byte syllables and counts as a miss.
            const int found =
                length % 2 == 0 && length > 0 ? Find_DictNum(static_cast<int>(length / 2), key) : -1;
            if (found < 0) {
                SA += 1, SB += 1, SC += 1, SD += 1;
            } else {
                const int s = DictProb_Reduce[length / 2 - 1][found];
                if (s < 128) {
                    SA += s, SB += 1, SD += 1;
                    // About a third of the score, 40 * 171 / 512 = 13, and at least 1.
                    SC += s < 4 ? 1 : s * 171 / 512;
                } else {
                    SA += 1, SC += 1, SB += s - 128, SD += s - 128;
                }
            }
            ++m;
        }
    }
    // Reached when each morpheme was a symbol or did not convert; the averages below would divide
    // by zero.
    if (m == 0) {
        mTextProb = 50;
        mTextType = 3;
        return;
    }
    SA /= m, SB /= m, SC /= m, SD /= m;
    // Both averages can come out 0: the neutral value of an empty sentence then.
    mTextProb = SA + SB == 0 ? 50 : 100 * SA / (SA + SB);
    // SC holds the reduced class A score, so type 0 needs a clear lead: 청소 alone has SD 1 below SC
    // 13. With 엄마 added, SA 20 and SB 18 rule out 2, and SD 18 is not below SC 7, so the type is
    // 3.
    mTextType = SA < SB ? 2 : SD < SC ? 0 : 3;
}
