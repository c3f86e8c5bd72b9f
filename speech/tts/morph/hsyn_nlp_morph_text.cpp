// From a CP949 word to its analyses and back to text: the input conversion, the jamo letters
// of each converted piece, and the forms of the analysis.
#include <cstdio>
#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_morph.h"

namespace {

// CP949 code of a Johab syllable outside KS X 1001: its place in the extension table.
unsigned short ExtensionCode(unsigned short johab) {
    // The table's index order is the code order, so the position found is enough to compute the
    // code. 0 means not found.
    for (int k = 0; k < 8822; ++k) {
        if (g_asExtKsTbl[k] != johab)
            continue;
        int lead, r;
        // Leads 0x81 to 0xA0 hold 178 syllables each (32 * 178 = 5696), 0xA1 to 0xC5 hold 84 each
        // (37 * 84 = 3108, up to 8804), and 0xC6 holds the last 18.
        if (k >= 8804)
            return static_cast<unsigned short>((0xC6 << 8) | (0x41 + k - 8804));
        if (k < 5696) {
            lead = 0x81 + k / 178;
            r = k % 178;
        } else {
            lead = 0xA1 + (k - 5696) / 84;
            r = (k - 5696) % 84;
        }
        // Trail bytes run through A-Z, a-z and then from 0x81 on: k = 200 has lead 0x82 and r =
        // 22, hence trail 0x57 and code 0x8257.
        const int trail = r < 26 ? 0x41 + r : r < 52 ? 0x61 + r - 26 : 0x81 + r - 52;
        return static_cast<unsigned short>((lead << 8) | trail);
    }
    return 0;
}

}  // namespace

bool JohabToCp949(const char* johab, char* out) {
    int o = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(johab); *c != 0;) {
        // A lead byte with no trail byte is copied like ASCII, since taking two bytes would step
        // over the terminator.
        if (*c < 128 || c[1] == 0) {
            out[o++] = static_cast<char>(*c++);
            continue;
        }
        const unsigned short code = static_cast<unsigned short>((c[0] << 8) | c[1]);
        unsigned short ksc = Combi2Ksc(code);
        if (ksc == 0)
            ksc = ExtensionCode(code);
        if (ksc == 0)
            return false;
        out[o++] = static_cast<char>(ksc >> 8);
        out[o++] = static_cast<char>(ksc & 0xff);
        c += 2;
    }
    out[o] = 0;
    return true;
}

void FormatAnalysis(const MAContext* macptr, const WordAnalysis& analysis, char* out, int size) {
    int n = 0;
    out[0] = 0;
    for (int i = 0; i < analysis.count && n < size; ++i) {
        const Morph& morph = macptr->morphP[analysis.morphs[i]];
        const char* letters = reinterpret_cast<const char*>(morph.word);
        char johab[2 * MORPH_WORD_SIZE + 2], ks[2 * MORPH_WORD_SIZE + 2];
        const char* form = kimmo2jh(letters, johab) && JohabToCp949(johab, ks) ? ks : letters;
        const int tag = morph.pos - '0';
        // snprintf returns the length it wanted, so n can pass size after a cut; the loop
        // condition then stops before size - n turns negative.
        n += std::snprintf(out + n, size - n, "%s%s/%s", i == 0 ? "" : "+", form,
                           tag >= 0 && tag < TAG_COUNT ? posTags[tag] : "?");
    }
}

bool AnalyseWord(const char* cp949, MAContext* macptr, void (*each)(const char* piece, MAContext*, void*),
                 void* user) {
    const int length = static_cast<int>(std::strlen(cp949));
    unsigned char in[128] = {};
    unsigned char out[1024];
    if (length > 120)
        return false;
    std::memcpy(in, cp949, length);
    TTS_INFO info{};
    int inidx = 0, outidx = 0;
    // The recognisers are tried in this order and the first that returns non-zero ends the pass;
    // the loop relies on it to advance inidx.
    while (inidx < length) {
        if (IsHangul(in, &inidx, out, &outidx, &info) == 0 &&
            IsEnglish(in, &inidx, out, &outidx, &info) == 0 &&
            IsNumeric(in, &inidx, out, &outidx, &info) == 0 &&
            IsSpecial1ByteCode(in, &inidx, out, &outidx, &info) == 0)
            return false;
    }
    out[outidx] = 0;
    // Each blank-separated piece in Johab: its letters analysed, its text in CP949 for the caller.
    for (char* piece = std::strtok(reinterpret_cast<char*>(out), " "); piece != nullptr;
         piece = std::strtok(nullptr, " ")) {
        char letters[5 * 128], text[256];
        if (jh2kimmo(piece, letters) == 0 || !JohabToCp949(piece, text) || letters[0] == 0)
            continue;
        ResetReadCache(macptr);
        PreMorphAn(letters, macptr);
        // The text buffer and the context are reused for the next piece, so the callback must copy
        // what it keeps. It must not call strtok either, whose single hidden position belongs to
        // this loop.
        each(text, macptr, user);
    }
    return true;
}
