// The three-byte form of the pronunciation rules: one byte per jamo index, with a class string
// beside it.
#include "hsyn_nlp_hangul.h"

namespace {

// The peak straddles the two bytes: its upper two bits end the first, its lower three begin the
// second. Onset 2, peak 3, coda 1 give 0x88 0x61. Each index must stay below 32 or it spills into
// its neighbour's bits.
void PutJohab(int onset, int peak, int coda, char* des) {
    des[0] = static_cast<char>(0x80 | onset << 2 | peak >> 3);
    des[1] = static_cast<char>((coda | peak << 5) & 0xFF);
}

void PutIndices(int code, char* des) {
    des[0] = static_cast<char>(code >> 10 & 31);
    des[1] = static_cast<char>(code >> 5 & 31);
    des[2] = static_cast<char>(code & 31);
}

}  // namespace

// Returns the length without the NUL. A two-byte code grows to three bytes, so des must be larger
// than the source; a lead byte at the very end is dropped.
int jh2bytes(const char* src, char* des) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
    int o = 0;
    for (int i = 0; in[i] != 0;) {
        if (in[i] < 0x80) {
            des[o++] = static_cast<char>(in[i++]);
        } else if (in[i + 1] == 0) {
            break;
        } else {
            PutIndices(in[i] << 8 | in[i + 1], des + o);
            o += 3;
            i += 2;
        }
    }
    des[o] = 0;
    return o;
}

// The array has no count: an element with onset 0 must end it.
int syllable2jh(const Syllable* src, char* des) {
    int o = 0;
    for (; src->onset != 0; ++src, o += 2)
        PutJohab(src->onset, src->peak, src->coda, des + o);
    des[o] = 0;
    return o;
}

// Only the class at a triple's first byte is looked at. A triple cut short by a NUL is copied byte
// by byte instead of packed.
void encodejohab(const char* johab3, char* johab2, const char* alphcat) {
    int o = 0;
    for (int i = 0; johab3[i] != 0 && alphcat[i] != 0;) {
        if ((alphcat[i] == 'H' || alphcat[i] == 'U') && johab3[i + 1] != 0 && johab3[i + 2] != 0) {
            PutJohab(static_cast<unsigned char>(johab3[i]), static_cast<unsigned char>(johab3[i + 1]),
                     static_cast<unsigned char>(johab3[i + 2]), johab2 + o);
            o += 2;
            i += 3;
        } else {
            johab2[o++] = johab3[i++];
        }
    }
    johab2[o] = 0;
}

// Both outputs advance together, so a class sits at the same index as its byte. With Johab input,
// an "a" followed by 0x8861 gives the bytes 'a', 2, 3, 1 and the classes XHHHXX.
void GetJohabNCat(char* readform, char* alphcat, const char* str) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(str);
    int o = 0;
    for (int i = 0; in[i] != 0;) {
        if (in[i] < 0x80) {
            readform[o] = static_cast<char>(in[i++]);
            alphcat[o++] = 'X';
            continue;
        }
        if (in[i + 1] == 0)
            break;
        unsigned short code = static_cast<unsigned short>(in[i] << 8 | in[i + 1]);
        i += 2;
        if (inputCode == 0)
            code = Ksc2Combi_tts(code);
        // A character with no Johab code would put NULs into the form: it is left out.
        if (code == 0)
            continue;
        PutIndices(code, readform + o);
        alphcat[o] = alphcat[o + 1] = alphcat[o + 2] = 'H';
        o += 3;
    }
    readform[o] = readform[o + 1] = 0;
    alphcat[o] = alphcat[o + 1] = 'X';
    alphcat[o + 2] = 0;
}

// Counts as jh2bytes writes, without terminators. For GetJohabNCat it is an upper bound, since
// characters may be left out there; add two bytes for readform and three for alphcat.
int SizeofStr(const char* str) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(str);
    int size = 0;
    for (int i = 0; in[i] != 0;) {
        if (in[i] < 0x80) {
            size += 1;
            i += 1;
        } else if (in[i + 1] == 0) {
            break;
        } else {
            size += 3;
            i += 2;
        }
    }
    return size;
}
