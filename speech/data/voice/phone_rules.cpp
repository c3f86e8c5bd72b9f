/*
 * Turns text into phone letters in two stages. TextToPhones decodes one code point at a time,
 * splits each syllable into onset, vowel and final, and collects them until a blank or punctuation
 * ends the word. WordToLetters then passes over the word twice: the first pass settles codas and
 * following onsets, the second writes letters and applies the changes that rewrite the coda just
 * written. The rules see one word at a time, so no sound change crosses a blank. Letters and
 * boundaries must grow together, one boundary per letter.
 */
#include "phone_rules.h"

namespace {

// Jamo of a syllable block, in the order of the Unicode composition.
const char* const kOnsets[19] = {"g", "G", "n", "d", "D", "r", "m", "b", "B", "s",
                                 "S", "",  "j", "J", "c", "k", "t", "p", "h"};
const char kVowels[21] = {'a', 'e', 'A', 'E', 'v', 'e', 'V', 'E', 'o', 'w', 'y',
                          'y', 'O', 'u', 'W', 'y', 'Y', 'U', 'f', 'I', 'i'};
// Final jamo 1 to 27 as (kept coda, jamo moved to a following silent onset).
struct Final {
    // Used when nothing links, before a consonant or at the word's end; the other two fields apply
    // when the next syllable starts with a vowel.
    char coda;      // neutralised coda letter K T P L M N Q, or 0
    char moved;     // onset letter when linked to a vowel, or 0 (none moves)
    char keptCoda;  // coda that stays when `moved` is taken, or 0
};
const Final kFinals[28] = {
    {0, 0, 0},       {'K', 'g', 0},   {'K', 'G', 0},   {'K', 'S', 'K'}, {'N', 'n', 0},   {'N', 'j', 'N'},
    {'N', 0, 'N'},   {'T', 'd', 0},   {'L', 'r', 0},   {'K', 'g', 'L'}, {'M', 'm', 'L'}, {'L', 'b', 'L'},
    {'L', 'S', 'L'}, {'L', 't', 'L'}, {'P', 'p', 'L'}, {'L', 0, 'L'},   {'M', 'm', 0},   {'P', 'b', 0},
    {'P', 'S', 'P'}, {'T', 's', 0},   {'T', 'S', 0},   {'Q', 0, 'Q'},   {'T', 'j', 0},   {'T', 'c', 0},
    {'K', 'k', 0},   {'T', 't', 0},   {'P', 'p', 0},   {'T', 0, 0},
};
constexpr int kFinalH = 27;

struct Syllable {
    std::string onset;  // "" for a silent onset
    char vowel;
    int final;  // 0 to 27
};

// Reads one code point at *at and moves past it. On failure neither *at nor *code is changed.
bool DecodeUtf8(const std::string& s, size_t* at, uint32_t* code) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(*at);
    if (b0 < 0x80) {
        *code = b0;
        *at += 1;
        return true;
    }
    // The lead byte tells how many continuation bytes follow; a sequence cut off by the end of the
    // string is refused, such as EC B2 without its third byte.
    const int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || *at + extra >= s.size())
        return false;
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    uint32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(*at + k) & 0xC0) != 0x80)
            return false;
        c = c << 6 | (byte(*at + k) & 0x3F);
    }
    *code = c;
    *at += extra + 1;
    return true;
}

// Letters of one word after the rules inside it; `bnd` is the boundary of its last letter.
void WordToLetters(const std::vector<Syllable>& word, uint8_t bnd, PhoneString* out) {
    // A copy, because the rules rewrite the onset of the next syllable before the loop reaches it.
    std::vector<Syllable> w = word;
    std::vector<char> coda(w.size(), 0);
    for (size_t k = 0; k < w.size(); ++k) {
        const int f = w[k].final;
        const bool next = k + 1 < w.size();
        if (f == 0)
            continue;
        // For 읽어 the final is {'K', 'g', 'L'}: g becomes the next onset and L stays, giving iLgv.
        // Final h is left to the branch below, since it drops instead of linking.
        if (next && w[k + 1].onset.empty() && f != kFinalH && kFinals[f].moved != 0) {
            w[k + 1].onset = std::string(1, kFinals[f].moved);  // linking into the silent onset
            coda[k] = kFinals[f].keptCoda;
            continue;
        }
        // Finals 6 and 15 are n and l clusters with h: their h acts like a plain final h, but the
        // N or L stays as coda.
        if (f == kFinalH || f == 6 || f == 15) {
            // A final h aspirates the next plain stop and is silent before a vowel.
            if (next && (w[k + 1].onset == "g" || w[k + 1].onset == "d" || w[k + 1].onset == "j")) {
                // 좋다 becomes jota: the h is used up in turning d into t, so no coda is left.
                w[k + 1].onset = w[k + 1].onset == "g" ? "k" : w[k + 1].onset == "d" ? "t" : "c";
                coda[k] = f == kFinalH ? 0 : kFinals[f].keptCoda;
                continue;
            }
            if (next && w[k + 1].onset.empty()) {
                coda[k] = f == kFinalH ? 0 : kFinals[f].keptCoda;
                // The remaining consonant is also written as the next onset, so 많아 gives maNna;
                // after final 15 the second pass turns the r into l.
                if (f == 6)
                    w[k + 1].onset = "n";
                if (f == 15)
                    w[k + 1].onset = "r";
                continue;
            }
        }
        // No linking or h rule applied, so the coda takes its neutral form, and the rules below
        // compare that form and not the original final.
        coda[k] = kFinals[f].coda;
        if (!next)
            continue;
        std::string& on = w[k + 1].onset;
        const char c = coda[k];
        if (on == "h" && (c == 'K' || c == 'T' || c == 'P')) {
            on = c == 'K' ? "k" : c == 'T' ? "t" : "p";  // aspiration
            coda[k] = 0;
        } else if ((on == "n" || on == "m") && (c == 'K' || c == 'T' || c == 'P')) {
            // The stop becomes the nasal of the same place: 국물 goes from guK-muL to guQmuL.
            coda[k] = c == 'K' ? 'Q' : c == 'T' ? 'N' : 'M';  // nasalisation
        } else if (c == 'K' || c == 'T' || c == 'P') {
            if (on == "g")
                on = "G";
            else if (on == "d")
                on = "D";
            else if (on == "b")
                on = "B";
            else if (on == "s")
                on = "S";
            else if (on == "j")
                on = "J";
        }
    }
    // This pass needs the codas of the first one. Whenever prev is not 0, the last letter written
    // is that coda, which is why letters.back() can be rewritten below.
    for (size_t k = 0; k < w.size(); ++k) {
        std::string onset = w[k].onset;
        char vowel = w[k].vowel;
        const char prev = k > 0 ? coda[k - 1] : 0;
        if (k > 0 && onset == "r") {
            // r after a coda: l after L, n after the others (and the coda nasalised).
            if (prev == 'L')
                onset = "l";
            else if (prev == 'N') {
                out->letters.back() = 'L';
                onset = "l";
            } else if (prev != 0) {
                // 협력 shows both changes: the coda P becomes M and the onset r becomes n, giving
                // hVMnVK.
                if (prev == 'T')
                    out->letters.back() = 'N';
                if (prev == 'P')
                    out->letters.back() = 'M';
                if (prev == 'K')
                    out->letters.back() = 'Q';
                onset = "n";
            }
        }
        if (k > 0 && onset == "n" && prev == 'L')
            onset = "l";
        if (k > 0 && onset == "h" && prev != 0) {
            // K, T and P before h were merged into an aspirated onset by the first pass, so the
            // codas met here are N, M, L and Q. The first three also change to lower case: 전화
            // gives jvnCw.
            onset = prev == 'N' ? "C" : prev == 'M' ? "F" : prev == 'L' ? "R" : prev == 'Q' ? "X" : "h";
            if (prev == 'N')
                out->letters.back() = 'n';
            if (prev == 'M')
                out->letters.back() = 'm';
            if (prev == 'L')
                out->letters.back() = 'r';
        }
        // The vowel of a syllable with an onset consonant, or inside a word, is read i.
        if (vowel == 'I' && (!onset.empty() || k > 0))
            vowel = 'i';
        for (char c : onset) {
            out->letters += c;
            out->boundaries.push_back(0);
        }
        out->letters += vowel;
        out->boundaries.push_back(0);
        if (coda[k] != 0) {
            out->letters += coda[k];
            out->boundaries.push_back(0);
        }
    }
    // The word's last letter, coda or vowel, was written with 0 like the others and now takes the
    // boundary that ended the word.
    if (!out->boundaries.empty())
        out->boundaries.back() = bnd;
}

void Pause(PhoneString* out) {
    out->letters += "##";
    out->boundaries.push_back(3);
    out->boundaries.push_back(3);
}

}  // namespace

// Replaces what `out` held. On failure `out` keeps the part converted so far, so callers must
// check the result before using it.
bool TextToPhones(const std::string& text, PhoneString* out, std::string* error) {
    out->letters.clear();
    out->boundaries.clear();
    Pause(out);
    std::vector<Syllable> word;
    bool open = false;  // letters since the last pause
    // Does nothing without a pending word, so repeated blanks add no boundary.
    auto endWord = [&](uint8_t bnd) {
        if (word.empty())
            return;
        WordToLetters(word, bnd, out);
        word.clear();
        open = true;
    };
    for (size_t at = 0; at < text.size();) {
        uint32_t code;
        if (!DecodeUtf8(text, &at, &code)) {
            *error = "text is not UTF-8";
            return false;
        }
        if (code >= 0xAC00 && code <= 0xD7A3) {
            // Syllables are numbered by onset, then vowel, then final, with 28 finals per vowel
            // and 21 vowels per onset. For 한, s is 10588: onset 18 (h), vowel 0 (a), final 4 (N).
            const uint32_t s = code - 0xAC00;
            word.push_back(
                Syllable{kOnsets[s / (21 * 28)], kVowels[(s / 28) % 21], static_cast<int>(s % 28)});
        } else if (code == ' ' || code == '\t' || code == '\r' || code == '\n') {
            endWord(1);
        } else if (code == '.' || code == ',' || code == '?' || code == '!') {
            endWord(3);
            // With no letters since the last pause, further punctuation adds nothing, so "?!"
            // makes one pause. If a blank came before the mark, the word already ended with 1, and
            // its boundary is raised to 3 here.
            if (open) {
                if (out->boundaries.size() > 2)
                    out->boundaries.back() = 3;
                Pause(out);
                open = false;
            }
        } else {
            *error = "character U+" + std::to_string(code) + " is not read";
            return false;
        }
    }
    // Text without closing punctuation is ended as a phrase too; after punctuation `open` is false
    // and no second pause is added.
    endWord(3);
    if (open) {
        out->boundaries.back() = 3;
        Pause(out);
    }
    return true;
}
