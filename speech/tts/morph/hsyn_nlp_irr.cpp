// Marking the letters of a word where an irregular conjugation may have changed a stem.
#include "hsyn_nlp_irr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_morph.h"

namespace {

// The patterns of each handler, written out from the rules of the conjugation.
std::vector<std::string> HandlerPatterns(int h) {
    // Splits at single blanks. Two blanks in a row would yield an empty pattern, for which Tables
    // has no length class.
    auto words = [](const char* list) {
        std::vector<std::string> out;
        for (const char* p = list; *p != 0;) {
            const char* end = std::strchr(p, ' ');
            out.emplace_back(p, end == nullptr ? std::strlen(p) : static_cast<size_t>(end - p));
            p = end == nullptr ? p + std::strlen(p) : end + 1;
        }
        return out;
    };
    // Pairs each prefix with each suffix: "da fe" with "B L" gives daB, daL, feB and feL.
    auto product = [&](const char* prefixes, const char* suffixes) {
        std::vector<std::string> out;
        for (const std::string& p : words(prefixes))
            for (const std::string& s : words(suffixes))
                out.push_back(p + s);
        return out;
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The case numbers are the handler numbers that also index irrShift and irr_func, so the three
    // must be changed together. Patterns are one to five letters long.
    switch (h) {
        case 0:
            return words("fe ga ge ke la le ne oa pa pe qe ra re te ve");
        case 1:
            return words(
                "_ a i u be bi bu ci d_ da de do du f_ fa fe fu g_ ga ge gi go gu he ja ji jo ju k_ ma me mi "
                "mo mu n_ na ne ni no pa pu q_ qa qo ra s_ sa se so t_ te tu v_ ve ye gw8 gwa mye");
        case 2:
            return words("i_ ie bu_ bue g__ g_e ja_ jaa je_ jee ji_ jie mu_ mue na_ naa q__ q_e");
        case 3:
            return words(
                "buL_ buLe d_L_ d_Le daL_ daLa geL_ geLe giL_ giLe keL_ keLe muL_ muLe nuL_ nuLe siL_ siLe "
                "gyeL_ gyeLe");
        case 4:
            return join(
                join(words("eu ew ou ow"),
                     product(
                         "cu da de do du fa fe ga ge gi go gu he ja je ju la le li lo ma mi n8 na nu qa qe "
                         "s_ se ta te vu ye za ze zo zu",
                         "u w")),
                words("byeu byew gyeu gyew lyeu lyew seLu seLw swuu swuw"));
        case 5:
            return words("Lla Lle");
        case 6:
            return words("il_le ul_le");
        case 7:
            return words("pe");
        case 8:
            return words("haye");
        case 9:
            return words("bogel gagel iVgel jagel nagel");
        case 10:
            return words("onela");
        case 11:
            return product("da fe ga ge la le ma me ya ye", "B L M N");
        case 12:
            return words("d8 f8 g8 l8 m8 y8");
        case 13:
            return words("S8 b8 b9 c8 d8 d9 f8 f9 g8 g9 h9 j8 l8 l9 m8 m9 n8 p8 q8 r8 s8 s9 t8 v8 z8");
        case 14:
            return words("h8");
        case 15:
            return join(words("y9 ye"), product("8 9 _ a b c d e f g h i j k l m n o p q r s t u z", "ye"));
        case 16:
            return words(
                "wa we bwa cwe dwe gwa gwe hwa jwa jwe kwe lwe mwa nwe pwe qwa qwe swe twe vwa vwe zwa zwe");
        case 17:
            return words("ca fa ga ja la ma na ne pa qa sa se ta va ve za kye");
        case 18:
            return words("bw8 dw8 fw8 gw8 jw8 lw8 sw8 vw8 zw8");
        case 19:
            return words(
                "d9 d_ da de di do dw g9 ge gi go gu gw ja ji jy l_ la le li lo ly m8 ma my n9 n_ na ni no "
                "ny "
                "s9 s_ sa si so sw sy ya");
        default:
            return {};
    }
}

struct Tables {
    std::vector<IRR> byLength[5];
    IRRTABLE tables[5];
    Tables() {
        for (int h = 0; h < IRR_HANDLERS; ++h)
            for (const std::string& p : HandlerPatterns(h)) {
                // Handlers are added in rising order, so "ga", listed under 0, 1 and 17, gets
                // exactly {0, 1, 17}. A pattern may stand in at most three lists, because the free
                // slot is looked for among three only.
                std::vector<IRR>& table = byLength[p.size() - 1];
                auto found = std::find_if(table.begin(), table.end(),
                                          [&](const IRR& irr) { return p == irr.pattern; });
                if (found == table.end()) {
                    IRR irr{{}, {h, -1, -1}};
                    std::memcpy(irr.pattern, p.c_str(), p.size() + 1);
                    table.push_back(irr);
                } else {
                    *std::find(found->irrhandle, found->irrhandle + 3, -1) = h;
                }
            }
        for (int n = 0; n < 5; ++n) {
            // BinSearch compares with strcmp as well; any other sort order would make it miss
            // entries.
            std::sort(byLength[n].begin(), byLength[n].end(),
                      [](const IRR& a, const IRR& b) { return std::strcmp(a.pattern, b.pattern) < 0; });
            // The pointers are taken only once the vectors have stopped growing and are sorted;
            // adding a pattern later could leave them dangling.
            tables[n] = IRRTABLE{byLength[n].data(), static_cast<int>(byLength[n].size())};
        }
    }
};

// `prev` and `next` are the indices of the letters on either side of the pattern, and may be -1 or
// `length` at the edges of the word. Handlers without a case here accept their pattern in any
// context.
bool Passes(int h, const char* pattern, int prev, int next, const char* word, int length) {
    switch (h) {
        case 0:
        case 17:
            return irrCheck_E(next, word, length) != 0;
        case 1:
            return IrrCheck_L(prev, next, word, length) != 0;
        case 15:
            if (pattern[0] == 'y' && !LeftCheck(prev, word))
                return false;
            // No pattern of handler 15 begins with w, so this comes down to the check of the
            // letter after the pattern.
            return Passes(16, pattern, prev, next, word, length);
        case 16:
            // In "gwa" the bare pattern "wa" is refused after g, but "gwa" is listed as a pattern
            // of its own and still marks the w. The longer patterns thus name the consonants that
            // may stand before the glide.
            if (pattern[0] == 'w' && !LeftCheck(prev, word))
                return false;
            return irrCheck_E(next, word, length) != 0;
        case 19:
            return LeftPeak(prev, word) != 0;
        default:
            return true;
    }
}

}  // namespace

// Distance from the pattern's last letter to the letter that gets the mark, which is where the
// handler starts work. It is -4 for "onela", so the mark falls on the o.
const int irrShift[IRR_HANDLERS] = {-1, 0, -1, -1, 0, -2, -2, -1, -2, -2, -4, -1, 0, 0, 0, -1, -1, -1, 0, -1};

const IRRTABLE* IrrTables() {
    // Built on the first call and kept until the program ends, so the returned pointers stay
    // valid.
    static const Tables tables;
    return tables.tables;
}

int IrrPatternCount(int length) {
    return length >= 1 && length <= 5 ? IrrTables()[length - 1].size : 0;
}

// `irrIdx` must have room for three numbers and is written only on a hit.
int BinSearch(const IRR* irr_t, int arrsize, const char* test, int* irrIdx) {
    int low = 0, high = arrsize - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int order = std::strcmp(irr_t[mid].pattern, test);
        if (order == 0) {
            std::memcpy(irrIdx, irr_t[mid].irrhandle, sizeof irr_t[mid].irrhandle);
            return 1;
        }
        if (order < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return 0;
}

// Stricter than LeftCheck: the letter before must be of type 2, where LeftCheck refuses only type
// 0. Both accept the beginning of the word.
int LeftPeak(int wordL, const char* word) {
    return wordL < 0 || whattype(word[wordL]) == 2;
}

int LeftCheck(int wordL, const char* word) {
    return wordL < 0 || whattype(word[wordL]) != 0;
}

// The end of the word passes. Otherwise the next letter must be in the list, which is
// case-sensitive: "geM" fails because only m is there.
int irrCheck_E(int wordR, const char* word, int length) {
    return wordR >= length || std::strchr("wioghqndlmbrsvfjzcktpVy", word[wordR]) != nullptr;
}

// Unlike irrCheck_E this fails at the end of the word, since the dropped letter shows only by what
// follows it: one of N, n, B, o, L, or an s with i, y or 9 after it.
int IrrCheck_L(int wordL, int wordR, const char* word, int length) {
    if (wordR >= length)
        return 0;
    if (wordL >= 0 && whattype(word[wordL]) == 0)
        return 0;
    const char c = word[wordR];
    if (std::strchr("NnBoL", c) != nullptr)
        return 1;
    return c == 's' && wordR + 1 < length && std::strchr("iy9", word[wordR + 1]) != nullptr;
}

void GetIrr(MAContext* macptr) {
    const int length = macptr->kimmolen;
    // Needs kimmolen to be no more than WORD_MAX_LETTERS.
    char word[WORD_MAX_LETTERS + 1];
    for (int k = 0; k < length; ++k) {
        word[k] = macptr->inputWP[k].lee;
        // Marks of an earlier word are cleared first, because the loops below only ever add marks.
        std::memset(macptr->inputWP[k].irr, ' ', IRR_HANDLERS);
    }
    word[length] = 0;
    const IRRTABLE* tables = IrrTables();
    for (int n = 1; n <= 5; ++n)
        for (int i = 0; i + n <= length; ++i) {
            char test[6];
            std::memcpy(test, word + i, n);
            test[n] = 0;
            int handlers[3];
            if (!BinSearch(tables[n - 1].irr_tbl, tables[n - 1].size, test, handlers))
                continue;
            // One pattern can serve several handlers, each with its own context check and its own
            // letter to mark. Marks from different patterns add up on a letter.
            for (int h : handlers) {
                if (h < 0 || !Passes(h, test, i - 1, i + n, word, length))
                    continue;
                // For "Lle" in "buLle", i is 2, n is 3 and the shift of handler 5 is -2, so the
                // mark falls on letter 2, the L.
                int at = i + n - 1 + irrShift[h];
                if (at >= 0 && at < length)
                    macptr->inputWP[at].irr[h] = 'o';
            }
        }
}
