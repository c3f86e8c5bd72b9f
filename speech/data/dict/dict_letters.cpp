/*
 * Converts UTF-8 dictionary text into the codes of the synthesiser's language code. Letters go
 * through CP949 and Johab, while jamo bytes are computed from the Unicode syllable and tags are
 * looked up by name. Each function reports failure by returning false.
 */
#include "dict_letters.h"

#include <vector>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"

namespace OSAC {

namespace {

bool ToJohab(const std::string& utf8, std::string* johab) {
    std::string cp949;
    if (!ConvertText("CP949", "UTF-8", utf8, &cp949))
        return false;
    std::vector<char> out(cp949.size() + 1);
    if (ks(cp949.c_str(), out.data(), 1) == 0)
        return false;
    *johab = out.data();
    return true;
}

}  // namespace

// An empty result counts as failure.
bool ToJamoLetters(const std::string& utf8, std::string* letters) {
    std::string johab;
    if (!ToJohab(utf8, &johab))
        return false;
    std::vector<char> out(5 * johab.size() + 1);
    if (jh2kimmo(johab.c_str(), out.data()) == 0)
        return false;
    *letters = out.data();
    return !letters->empty();
}

// From the Unicode syllable itself, so that a reading may use any of the 11,172 syllables (the
// reading 마싰 of 맛있 is not among the 2,350 of KS X 1001).
bool ToJamoBytes(const std::string& utf8, std::string* bytes) {
    // The medial codes have gaps after 7, 15 and 23, so they need a table, not an offset.
    static const unsigned char kMedial[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                              18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    bytes->clear();
    for (size_t i = 0; i < utf8.size(); i += 3) {
        const unsigned char* c = reinterpret_cast<const unsigned char*>(utf8.data() + i);
        // The length is tested before the second and third bytes are read.
        if (i + 3 > utf8.size() || (c[0] & 0xF0) != 0xE0)
            return false;
        const int code = (c[0] & 0x0F) << 12 | (c[1] & 0x3F) << 6 | (c[2] & 0x3F);
        if (code < 0xAC00 || code > 0xD7A3)
            return false;
        // 한 (U+D55C) has offset 10588, so initial 18, medial 0 and final 4, stored as 20, 3, 5.
        // Final codes skip 18: 16 becomes 17, but 17 becomes 19.
        const int s = code - 0xAC00, initial = s / 588, medial = s % 588 / 28, final = s % 28;
        *bytes += static_cast<char>(initial + 2);
        *bytes += static_cast<char>(kMedial[medial]);
        *bytes += static_cast<char>(final <= 16 ? final + 1 : final + 2);
    }
    return !bytes->empty();
}

// The code is written even when the name is unknown; it is then TAG_NONE.
bool ToTagCode(const std::string& name, char* code) {
    *code = TagIdx(name.c_str());
    return *code != TAG_NONE;
}

}  // namespace OSAC
