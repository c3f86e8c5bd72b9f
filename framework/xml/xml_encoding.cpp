// Character encodings: the lead-byte length tables, the process-wide options and the encoding guess.
#include <cstring>

#include "xml/xml_internal.h"

namespace xml_detail {

namespace {

// The array is wrapped in a struct because a function cannot return a bare array.
struct LengthTable {
    unsigned char m_aucLength[256];
};

// Bytes [nFirst, nLast] start characters of ucLength bytes; every other non-zero byte one.
struct Range {
    int nFirst;
    int nLast;
    unsigned char ucLength;
};

// Built at compile time, so that a parse from another file's static initialiser finds them ready.
template <int N>
constexpr LengthTable MakeTable(const Range (&aRanges)[N]) {
    LengthTable oTable{};
    // Starting at 1 leaves the entry for NUL at 0, so a loop that steps by this table must stop at
    // NUL itself or it would never advance.
    for (int i = 1; i < 256; ++i) {
        oTable.m_aucLength[i] = 1;
    }
    for (const Range& oRange : aRanges) {
        for (int i = oRange.nFirst; i <= oRange.nLast; ++i) {
            oTable.m_aucLength[i] = oRange.ucLength;
        }
    }
    return oTable;
}

// Bytes outside these ranges, such as 0x80 to 0xC1, count as single characters.
constexpr Range kUtf8[] = {{0xC2, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF4, 4}};
// Sets what the default already gives; MakeTable needs at least one range to deduce its size.
constexpr Range kLegacy[] = {{1, 255, 1}};
constexpr Range kShiftJis[] = {{0x81, 0x9F, 2}, {0xE0, 0xEF, 2}};
constexpr Range kGb2312[] = {{0xA1, 0xF7, 2}};
constexpr Range kBig5Gbk[] = {{0x81, 0xFE, 2}};

constexpr LengthTable g_oUtf8 = MakeTable(kUtf8);
constexpr LengthTable g_oLegacy = MakeTable(kLegacy);
constexpr LengthTable g_oShiftJis = MakeTable(kShiftJis);
constexpr LengthTable g_oGb2312 = MakeTable(kGb2312);
constexpr LengthTable g_oBig5Gbk = MakeTable(kBig5Gbk);

const unsigned char* TableFor(XMLNode::XMLCharEncoding eEncoding) {
    switch (eEncoding) {
        case XMLNode::eCharEncodingLegacy:
            return g_oLegacy.m_aucLength;
        case XMLNode::eCharEncodingShiftJIS:
            return g_oShiftJis.m_aucLength;
        case XMLNode::eCharEncodingGB2312:
            return g_oGb2312.m_aucLength;
        case XMLNode::eCharEncodingBig5:
        case XMLNode::eCharEncodingGBK:
            return g_oBig5Gbk.m_aucLength;
        // Covers UTF-8 as well as values without a case of their own.
        default:
            return g_oUtf8.m_aucLength;
    }
}

// True when the text at pcAt (nLeft bytes available) begins with pcPrefix, letter case ignored.
bool HasPrefix(const char* pcAt, int nLeft, const char* pcPrefix) {
    const int nLength = static_cast<int>(strlen(pcPrefix));
    // The length test comes first, so nothing past the available bytes is compared.
    return nLength <= nLeft && NameEqualN(pcAt, pcPrefix, nLength);
}

}  // namespace

XMLNode::XMLCharEncoding g_eCharEncoding = XMLNode::eCharEncodingUTF8;
char g_cGuessWideChar = 1;
char g_cDropWhiteSpace = 1;
char g_cRemoveCommentsInText = 1;
const unsigned char* g_pucCharLength = g_oUtf8.m_aucLength;

}  // namespace xml_detail

using namespace xml_detail;

char XMLNode::setGlobalOptions(XMLCharEncoding eEncoding, char cGuessWideChar, char cDropWhiteSpace,
                               char cRemoveCommentsInText) {
    g_cGuessWideChar = cGuessWideChar;
    g_cDropWhiteSpace = cDropWhiteSpace;
    g_cRemoveCommentsInText = cRemoveCommentsInText;
    // A rejected encoding leaves the previous encoding and table in force, but the three flags
    // above have already been stored.
    if (eEncoding < eCharEncodingUTF8 || eEncoding > eCharEncodingGBK) {
        return 1;
    }
    g_eCharEncoding = eEncoding;
    // Must change together with g_eCharEncoding, since characters are measured by this table
    // alone.
    g_pucCharLength = TableFor(eEncoding);
    return 0;
}

XMLNode::XMLCharEncoding XMLNode::guessCharEncoding(const void* pvBuffer, int nLength,
                                                    char cUseEncodingAttribute) {
    const unsigned char* pucBuffer = static_cast<const unsigned char*>(pvBuffer);
    // The minimum length also covers the three bytes read next.
    if (pucBuffer == nullptr || nLength < 25) {
        return eCharEncodingUnknown;
    }
    if (pucBuffer[0] == 0xEF && pucBuffer[1] == 0xBB && pucBuffer[2] == 0xBF) {
        return eCharEncodingUTF8;
    }

    XMLCharEncoding eGuess = eCharEncodingUTF8;
    // Uses the UTF-8 table directly, so the guess does not depend on the encoding currently set.
    const unsigned char* pucLength = g_oUtf8.m_aucLength;
    for (int i = 0; i < nLength && pucBuffer[i] != 0;) {
        const int nChar = pucLength[pucBuffer[i]];
        // A character cut by the end of the buffer (a partial read) is not held against UTF-8.
        for (int k = 1; k < nChar && i + k < nLength; ++k) {
            // Following bytes must have the form 10xxxxxx. After 0xC3, 0xA9 passes (0xA9 & 0xC0 is
            // 0x80), while 0x28 gives 0 and rules out UTF-8.
            if ((pucBuffer[i + k] & 0xC0) != 0x80) {
                eGuess = eCharEncodingLegacy;
            }
        }
        if (eGuess == eCharEncodingLegacy) {
            break;
        }
        i += nChar;
    }
    if (!cUseEncodingAttribute) {
        return eGuess;
    }

    const char* pcText = static_cast<const char*>(pvBuffer);
    // The key, the equals sign and the opening quote must all lie within the first 200 bytes.
    const int nScan = nLength < 200 ? nLength : 200;
    const char* const pcKey = "encoding";
    const int nKey = static_cast<int>(strlen(pcKey));
    int i = 0;
    while (i + nKey <= nScan && memcmp(pcText + i, pcKey, static_cast<size_t>(nKey)) != 0) {
        ++i;
    }
    if (i + nKey > nScan) {
        return eGuess;
    }
    i += nKey;
    while (i < nScan && IsWhiteSpace(pcText[i])) {
        ++i;
    }
    if (i >= nScan || pcText[i] != '=') {
        return eGuess;
    }
    ++i;
    while (i < nScan && IsWhiteSpace(pcText[i])) {
        ++i;
    }
    if (i >= nScan || (pcText[i] != '"' && pcText[i] != '\'')) {
        return eGuess;
    }
    ++i;
    while (i < nScan && IsWhiteSpace(pcText[i])) {
        ++i;
    }
    const char* pcValue = pcText + i;
    // Measured to the end of the buffer and not of the scan, so a name that starts just before
    // byte 200 can still be read whole.
    const int nLeft = nLength - i;
    if (HasPrefix(pcValue, nLeft, "utf-8") || HasPrefix(pcValue, nLeft, "utf8")) {
        // Bytes that are not valid UTF-8 contradict the declaration, so neither is believed. For
        // the names below, the declaration wins over the guess.
        return eGuess == eCharEncodingLegacy ? eCharEncodingUnknown : eCharEncodingUTF8;
    }
    if (HasPrefix(pcValue, nLeft, "shiftjis") || HasPrefix(pcValue, nLeft, "shift-jis") ||
        HasPrefix(pcValue, nLeft, "sjis")) {
        return eCharEncodingShiftJIS;
    }
    if (HasPrefix(pcValue, nLeft, "GB2312")) {
        return eCharEncodingGB2312;
    }
    if (HasPrefix(pcValue, nLeft, "Big5")) {
        return eCharEncodingBig5;
    }
    if (HasPrefix(pcValue, nLeft, "GBK")) {
        return eCharEncodingGBK;
    }
    // Any other declared name, such as iso-8859-1, means single bytes, even if the content passed
    // as UTF-8.
    return eCharEncodingLegacy;
}
