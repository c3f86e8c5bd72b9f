// Code conversion between KS C 5601 and Johab, one character and whole strings, and the
// choice of converters by text code.
#include "hsyn_nlp_hangul.h"

#include <cstring>
#include <initializer_list>

// clang-format off
const char Chos[32][3] = {
    "", "", "g", "q", "n", "d", "f", "l", "m", "b", "r", "s", "v", "", "j", "z",
    "c", "k", "t", "p", "h", "", "", "", "", "", "", "", "", "", "", ""};
const char Jungs[32][3] = {
    "", "", "", "a", "8", "ya", "y8", "e", "", "", "9", "ye", "y9", "o", "wa", "w8",
    "", "", "wi", "yo", "u", "we", "w9", "wu", "", "", "yu", "_", "yi", "i", "", ""};
const char Jongs[32][3] = {
    "", "", "G", "Q", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT", "LP",
    "LH", "M", "", "B", "BS", "S", "V", "*", "J", "C", "K", "T", "P", "H", "", ""};
// clang-format on

int inputCode = 0;
int outputCode = 0;
int (*han2kimmo)(const char*, char*) = ks2kimmo;
int (*kimmo2han)(const char*, char*) = kimmo2ks;
unsigned short (*codecnvr)(unsigned short) = Ksc2Combi_tts;

unsigned short Ksc2Combi_tts(unsigned short ksc) {
    const int lead = ksc >> 8;
    const int trail = ksc & 0xFF;
    if (lead == 0xA4 && trail >= 0xA1 && trail <= 0xD3)
        return SingleTable[trail - 0xA1];
    // A trail byte outside the row would land on another syllable of the table.
    if (trail < 0xA1 || trail > 0xFE)
        return 0;
    const int index = (lead - 176) * 94 + trail - 161;
    return index >= 0 && index < 2350 ? g_asKsTbl[index] : 0;
}

unsigned short Combi2Ksc(unsigned short combi) {
    int low = 0, high = 2349;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (g_asKsTbl[mid] == combi)
            return static_cast<unsigned short>(((0xB0 + mid / 94) << 8) + 0xA1 + mid % 94);
        if (g_asKsTbl[mid] < combi)
            low = mid + 1;
        else
            high = mid - 1;
    }
    for (int j = 0; j < 51; j++)
        if (SingleTable[j] == combi)
            return static_cast<unsigned short>(0xA4A1 + j);
    return 0;
}

unsigned short syllable(unsigned short src, int type) {
    return type == 1 ? Ksc2Combi_tts(src) : Combi2Ksc(src);
}

namespace {

// Copies the ASCII bytes of a text and hands each two-byte code to `convert`, which writes its
// replacement at the output and returns the bytes written, or -1 to fail the whole text. A lead
// byte at the end of the text is no character.
template <class Convert>
int EachCode(const char* src, char* des, Convert convert) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    int o = 0;
    for (int i = 0; in[i] != 0;) {
        if (in[i] < 0x80) {
            des[o++] = static_cast<char>(in[i++]);
            continue;
        }
        const int written = in[i + 1] == 0 ? -1 : convert(in[i] << 8 | in[i + 1], des + o);
        if (written < 0) {
            des[o] = 0;
            return 0;
        }
        o += written;
        i += 2;
    }
    des[o] = 0;
    return 1;
}

// Writes the letters of one Johab code and returns their count.
int Letters(int code, char* des) {
    const int initial = code >> 10 & 31, medial = code >> 5 & 31, final = code & 31;
    int o = 0;
    if (medial == 2 && final == 1) {
        // A lone consonant; the lone ㅇ (and a lone fill) has no letter and is left out.
        if (Chos[initial][0] != 0)
            des[o++] = static_cast<char>(Chos[initial][0] - 'a' + 'A');
        return o;
    }
    for (const char* letters : {Chos[initial], Jungs[medial], Jongs[final]})
        for (; *letters != 0; ++letters)
            des[o++] = *letters;
    return o;
}

}  // namespace

int ks(const char* src, char* des, int type) {
    return EachCode(src, des, [type](int code, char* out) {
        const unsigned short converted = syllable(static_cast<unsigned short>(code), type);
        if (converted == 0)
            return -1;
        out[0] = static_cast<char>(converted >> 8);
        out[1] = static_cast<char>(converted & 0xFF);
        return 2;
    });
}

int jh2kimmo(const char* tmp, char* des) {
    return EachCode(tmp, des, [](int code, char* out) { return Letters(code, out); });
}

int ks2kimmo(const char* src, char* des) {
    return EachCode(src, des, [](int code, char* out) {
        const unsigned short johab = Ksc2Combi_tts(static_cast<unsigned short>(code));
        return johab == 0 ? -1 : Letters(johab, out);
    });
}

int kimmo2ks(const char* src, char* des) {
    return kimmo2jh(src, des) && ks(des, des, 0) ? 1 : 0;
}

void InputHanCode(int incode) {
    inputCode = incode;
    if (incode == 0) {
        han2kimmo = ks2kimmo;
        codecnvr = Ksc2Combi_tts;
    } else if (incode == 1) {
        han2kimmo = jh2kimmo;
        codecnvr = Combi2Ksc;
    }
}

void OutputHanCode(int outcode) {
    outputCode = outcode;
    if (outcode == 0)
        kimmo2han = kimmo2ks;
    else if (outcode == 1)
        kimmo2han = kimmo2jh;
}

int IsCharacter(const char* table, char src) {
    for (; *table != 0; ++table)
        if (*table == src)
            return 1;
    return 0;
}
