// Writes the Hangul code tables of the text front end as C++ source: the Johab code of every
// KS X 1001 syllable, of every CP949 extension syllable (in CP949 code order) and of the 51
// compatibility jamo. Which character stands at a code comes from the C library's CP949 decoder;
// the Johab code is our own arithmetic on the Unicode syllable.
// With --cp949 it writes a source file whose strings are written in UTF-8 with its non-ASCII
// bytes in CP949 as octal escapes, so that the engine's word tables read as text in the tree.
// With --johab it writes such a source with its Hangul syllables in Johab (high byte first), for
// word tables matched on the tagged sentence's text.
// With --bare PREFIX it writes the same tables named PREFIX plus the names below, for a library
// that includes nothing of the text front end.
// Usage: hangul_tablegen [--bare PREFIX] OUT.cpp | hangul_tablegen --cp949|--johab IN.cpp.in OUT.cpp
#include <iconv.h>

#include "hangul_charset.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Johab index of each Unicode initial (L), medial (V) and final (T, 0 = none) in Unicode order.
constexpr int kInitial[19] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kMedial[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr int kFinal[28] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                            15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
constexpr int kFill = 0;  // marks "no index" in the jamo row below

// The 51 compatibility jamo U+3131..U+3163: consonants carry their initial index (0 when the
// consonant only closes a syllable) and their final index; vowels their medial index.
struct Jamo {
    int initial, medial, final;
};
constexpr Jamo kCompat[51] = {
    {2, kFill, 2},      {3, kFill, 3},      {kFill, kFill, 4},  {4, kFill, 5},      {kFill, kFill, 6},
    {kFill, kFill, 7},  {5, kFill, 8},      {6, kFill, kFill},  {7, kFill, 9},      {kFill, kFill, 10},
    {kFill, kFill, 11}, {kFill, kFill, 12}, {kFill, kFill, 13}, {kFill, kFill, 14}, {kFill, kFill, 15},
    {kFill, kFill, 16}, {8, kFill, 17},     {9, kFill, 19},     {10, kFill, kFill}, {kFill, kFill, 20},
    {11, kFill, 21},    {12, kFill, 22},    {13, kFill, 23},    {14, kFill, 24},    {15, kFill, kFill},
    {16, kFill, 25},    {17, kFill, 26},    {18, kFill, 27},    {19, kFill, 28},    {20, kFill, 29},
    {kFill, 3, kFill},  {kFill, 4, kFill},  {kFill, 5, kFill},  {kFill, 6, kFill},  {kFill, 7, kFill},
    {kFill, 10, kFill}, {kFill, 11, kFill}, {kFill, 12, kFill}, {kFill, 13, kFill}, {kFill, 14, kFill},
    {kFill, 15, kFill}, {kFill, 18, kFill}, {kFill, 19, kFill}, {kFill, 20, kFill}, {kFill, 21, kFill},
    {kFill, 22, kFill}, {kFill, 23, kFill}, {kFill, 26, kFill}, {kFill, 27, kFill}, {kFill, 28, kFill},
    {kFill, 29, kFill}};

int Johab(int initial, int medial, int final) {
    return 0x8000 | initial << 10 | medial << 5 | final;
}

// The Unicode character at one two-byte CP949 code, or -1 when the code holds none.
long Decode(iconv_t cd, int lead, int trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    uint32_t out[2] = {0, 0};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 2, outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        outLeft != sizeof(out) - 4)
        return -1;
    return out[0];
}

int SyllableJohab(long u) {
    const long s = u - 0xAC00;
    return Johab(kInitial[s / 588], kMedial[s % 588 / 28], kFinal[s % 28]);
}

bool IsSyllable(long u) {
    return u >= 0xAC00 && u <= 0xD7A3;
}

// The Johab code of a compatibility jamo U+3131..U+3163 standing alone.
int CompatJohab(long u) {
    const Jamo& j = kCompat[u - 0x3131];
    if (j.medial != kFill)
        return Johab(1, j.medial, 1);
    if (j.initial != kFill)
        return Johab(j.initial, 2, 1);
    return Johab(1, 2, j.final);
}

void Write(FILE* out, const char* name, const std::vector<int>& values) {
    std::fprintf(out, "const unsigned short %s[%zu] = {", name, values.size());
    for (size_t i = 0; i < values.size(); i++)
        std::fprintf(out, "%s0x%04X,", i % 10 == 0 ? "\n    " : " ", values[i]);
    std::fprintf(out, "\n};\n\n");
}

// The Johab form of UTF-8 text: Hangul syllables and lone jamo as two bytes, high byte first;
// false when the text holds another non-ASCII character.
bool ToJohab(const std::string& utf8, std::string* johab) {
    std::string utf32;
    if (!OSAC::ConvertText("UTF-32LE", "UTF-8", utf8, &utf32))
        return false;
    johab->clear();
    for (size_t i = 0; i + 3 < utf32.size(); i += 4) {
        long u = 0;
        for (int b = 3; b >= 0; b--)
            u = u << 8 | static_cast<unsigned char>(utf32[i + b]);
        if (u < 0x80) {
            johab->push_back(static_cast<char>(u));
        } else if (IsSyllable(u) || (u >= 0x3131 && u <= 0x3163)) {
            const int code = IsSyllable(u) ? SyllableJohab(u) : CompatJohab(u);
            johab->push_back(static_cast<char>(code >> 8));
            johab->push_back(static_cast<char>(code & 0xFF));
        } else {
            return false;
        }
    }
    return true;
}

// Copies a UTF-8 source with its non-ASCII characters in CP949 (or Johab), each byte an octal
// escape.
int WriteEncodedSource(const char* inPath, const char* outPath, bool johab) {
    std::ifstream in(inPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::perror(inPath);
        return 1;
    }
    std::string converted;
    if (johab ? !ToJohab(text, &converted) : !OSAC::ConvertText("CP949", "UTF-8", text, &converted)) {
        std::fprintf(stderr, "hangul_tablegen: %s: no %s form after byte %zu\n", inPath,
                     johab ? "Johab" : "CP949", converted.size());
        return 1;
    }
    FILE* out = std::fopen(outPath, "w");
    if (!out) {
        std::perror(outPath);
        return 1;
    }
    std::fprintf(out, "// Written by hangul_tablegen from %s: do not edit.\n", inPath);
    for (const char c : converted) {
        if (static_cast<unsigned char>(c) < 0x80)
            std::fputc(c, out);
        else
            std::fprintf(out, "\\%03o", static_cast<unsigned char>(c));
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--cp949") == 0 || std::strcmp(argv[1], "--johab") == 0))
        return WriteEncodedSource(argv[2], argv[3], argv[1][2] == 'j');
    const bool bare = argc == 4 && std::strcmp(argv[1], "--bare") == 0;
    if (argc != 2 && !bare) {
        std::fprintf(stderr,
                     "usage: hangul_tablegen [--bare PREFIX] OUT.cpp | hangul_tablegen --cp949|--johab "
                     "IN.cpp.in OUT.cpp\n");
        return 2;
    }
    const std::string prefix = bare ? argv[2] : "";
    const char* outPath = argv[argc - 1];
    iconv_t cd = iconv_open("UTF-32LE", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("hangul_tablegen: no CP949 decoder");
        return 1;
    }
    std::vector<int> ks, ext, single;
    for (int lead = 0xB0; lead <= 0xC8; lead++)
        for (int trail = 0xA1; trail <= 0xFE; trail++) {
            const long u = Decode(cd, lead, trail);
            if (!IsSyllable(u)) {
                std::fprintf(stderr, "hangul_tablegen: 0x%02X%02X is no syllable\n", lead, trail);
                return 1;
            }
            ks.push_back(SyllableJohab(u));
        }
    for (int lead = 0x81; lead <= 0xC6; lead++)
        for (int trail = 0x41; trail <= 0xFE; trail++) {
            const long u = Decode(cd, lead, trail);
            if (IsSyllable(u) && !(lead >= 0xB0 && trail >= 0xA1))
                ext.push_back(SyllableJohab(u));
        }
    for (int trail = 0xA1; trail <= 0xD3; trail++) {
        const long u = Decode(cd, 0xA4, trail);
        if (u < 0x3131 || u > 0x3163) {
            std::fprintf(stderr, "hangul_tablegen: 0xA4%02X is no jamo\n", trail);
            return 1;
        }
        single.push_back(CompatJohab(u));
    }
    iconv_close(cd);
    if (ks.size() != 2350 || ext.size() != 8822 || single.size() != 51) {
        std::fprintf(stderr, "hangul_tablegen: %zu + %zu + %zu codes\n", ks.size(), ext.size(),
                     single.size());
        return 1;
    }
    FILE* out = std::fopen(outPath, "w");
    if (!out) {
        std::perror(outPath);
        return 1;
    }
    std::fprintf(out, "// Written by hangul_tablegen: do not edit.\n%s\n",
                 bare ? "" : "#include \"hsyn_nlp_hangul.h\"\n");
    if (bare)
        std::fprintf(
            out,
            "extern const unsigned short %sKsTbl[2350];\nextern const unsigned short %sExtKsTbl[8822];\n"
            "extern const unsigned short %sSingleTable[51];\n\n",
            prefix.c_str(), prefix.c_str(), prefix.c_str());
    Write(out, (prefix + (bare ? "KsTbl" : "g_asKsTbl")).c_str(), ks);
    Write(out, (prefix + (bare ? "ExtKsTbl" : "g_asExtKsTbl")).c_str(), ext);
    Write(out, (prefix + "SingleTable").c_str(), single);
    return std::fclose(out) == 0 ? 0 : 1;
}
