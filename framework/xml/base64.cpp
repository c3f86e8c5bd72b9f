/*
 * Converts bytes to Base64 text and back. The encoder turns three bytes into four characters, and
 * the decoder looks each character up in a table built at compile time that also marks padding,
 * whitespace, the end and illegal input. The decoder that returns a pointer first measures the
 * text with decodeSize, then fills the tool's buffer through the static decode. That buffer is
 * shared with encode, so a result is valid only until the next call that uses or frees it.
 */
#include "xml/base64.h"

#include <cstdlib>

// The extern declaration in the header gives this constexpr array external linkage, so other
// sources can use it.
constexpr char base64EncodeTable[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr int GROUPS_PER_LINE = 18;  // 72 characters a line

// Starts at 64 because 0 to 63 are the values of the alphabet's characters.
enum DecodeCode : unsigned char { eSkip = 64, ePad = 65, eEnd = 66, eIllegal = 67 };

struct DecodeTable {
    unsigned char m_aucCode[256];
};

// Alphabet characters give their values; whitespace is skipped; everything else is illegal.
constexpr DecodeTable MakeDecodeTable() {
    DecodeTable oTable{};
    // Must run first: the entries set below replace this default.
    for (int i = 0; i < 256; ++i) {
        oTable.m_aucCode[i] = eIllegal;
    }
    for (int i = 0; i < 64; ++i) {
        oTable.m_aucCode[static_cast<unsigned char>(base64EncodeTable[i])] = static_cast<unsigned char>(i);
    }
    oTable.m_aucCode[static_cast<unsigned char>('=')] = ePad;
    oTable.m_aucCode[static_cast<unsigned char>('\t')] = eSkip;
    oTable.m_aucCode[static_cast<unsigned char>('\n')] = eSkip;
    oTable.m_aucCode[static_cast<unsigned char>('\r')] = eSkip;
    oTable.m_aucCode[static_cast<unsigned char>(' ')] = eSkip;
    oTable.m_aucCode[0] = eEnd;
    return oTable;
}

constexpr DecodeTable kDecode = MakeDecodeTable();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise be a negative index.
unsigned char CodeOf(char c) {
    return kDecode.m_aucCode[static_cast<unsigned char>(c)];
}

void SetError(XMLError* peError, XMLError eError) {
    if (peError) {
        *peError = eError;
    }
}

}  // namespace

XMLParserBase64Tool::~XMLParserBase64Tool() {
    freeBuffer();
}

void XMLParserBase64Tool::freeBuffer() {
    free(m_pvBuffer);
    m_pvBuffer = nullptr;
    m_nBufferSize = 0;
}

// Only grows, so a smaller request keeps the present block. Growing may move it, which ends
// earlier pointers into it.
void* XMLParserBase64Tool::alloc(int nSize) {
    if (nSize > m_nBufferSize) {
        m_pvBuffer = realloc(m_pvBuffer, static_cast<size_t>(nSize));
        m_nBufferSize = nSize;
    }
    return m_pvBuffer;
}

int XMLParserBase64Tool::encodeLength(int nLength, char cFormatted) {
    // Whole groups, rounded up, plus the NUL: 4 bytes give (3 / 3) * 4 + 5 = 9, that is 8
    // characters and the NUL. For 0 bytes the division truncates to 0 and the result is 5, more
    // than the single NUL needs.
    int nOut = ((nLength - 1) / 3) * 4 + 5;
    if (cFormatted) {
        // One line feed for each full line of 18 groups, which is 54 bytes. It must agree with
        // GROUPS_PER_LINE.
        nOut += nLength / 54;
    }
    return nOut;
}

char* XMLParserBase64Tool::encode(const unsigned char* pucData, int nLength, char cFormatted) {
    char* pcOut = static_cast<char*>(alloc(encodeLength(nLength, cFormatted)));
    char* p = pcOut;
    int nGroups = 0;
    int i = 0;
    for (; i + 3 <= nLength; i += 3) {
        const unsigned int nBits = (pucData[i] << 16) | (pucData[i + 1] << 8) | pucData[i + 2];
        *p++ = base64EncodeTable[(nBits >> 18) & 63];
        *p++ = base64EncodeTable[(nBits >> 12) & 63];
        *p++ = base64EncodeTable[(nBits >> 6) & 63];
        *p++ = base64EncodeTable[nBits & 63];
        if (cFormatted && ++nGroups == GROUPS_PER_LINE) {
            *p++ = '\n';
            nGroups = 0;
        }
    }
    // One or two bytes are left. The absent ones count as zero bits and their characters become
    // '=': the single byte 0x41 gives "QQ==".
    if (i < nLength) {
        const bool bTwo = i + 1 < nLength;
        const unsigned int nBits = (pucData[i] << 16) | (bTwo ? pucData[i + 1] << 8 : 0);
        *p++ = base64EncodeTable[(nBits >> 18) & 63];
        *p++ = base64EncodeTable[(nBits >> 12) & 63];
        *p++ = bTwo ? base64EncodeTable[(nBits >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p = '\0';
    return pcOut;
}

unsigned int XMLParserBase64Tool::decodeSize(const char* pcText, XMLError* peError) {
    SetError(peError, eXMLErrorNone);
    unsigned int nSignificant = 0;
    unsigned int nTrailingPad = 0;
    // A null text skips the loop and has size 0.
    for (const char* p = pcText; p != nullptr; ++p) {
        const unsigned char ucCode = CodeOf(*p);
        if (ucCode == eEnd) {
            break;
        }
        if (ucCode == eIllegal) {
            SetError(peError, eXMLErrorBase64DecodeIllegalCharacter);
            return 0;
        }
        if (ucCode == eSkip) {
            continue;
        }
        ++nSignificant;
        // Only padding at the end is subtracted; a later data character sets the count back to 0.
        nTrailingPad = ucCode == ePad ? nTrailingPad + 1 : 0;
    }
    if (nSignificant % 4 != 0) {
        // Unlike an illegal character, this still lets the size be returned: "QQ" gives 2 * 3 / 4
        // = 1.
        SetError(peError, eXMLErrorBase64DataSizeIsNotMultipleOf4);
    }
    return (nSignificant - nTrailingPad) * 3 / 4;
}

unsigned char XMLParserBase64Tool::decode(const char* pcText, unsigned char* pucBuffer, int nLength,
                                          XMLError* peError) {
    SetError(peError, eXMLErrorNone);
    unsigned char aucGroup[4];
    int nInGroup = 0;
    int nWritten = 0;
    // Ends only through the returns inside: the NUL has its own code, and a null text is read as
    // an empty one.
    for (const char* p = pcText ? pcText : "";; ++p) {
        const unsigned char ucCode = CodeOf(*p);
        if (ucCode == eSkip) {
            continue;
        }
        if (ucCode == eIllegal) {
            SetError(peError, eXMLErrorBase64DecodeIllegalCharacter);
            return 0;
        }
        if (ucCode == eEnd || ucCode == ePad) {
            // The data stops: complete only when it ends a group (or pads one) with the buffer full.
            if ((ucCode == ePad || nInGroup == 0) && nWritten == nLength) {
                return 2;
            }
            SetError(peError, eXMLErrorBase64DecodeTruncatedData);
            return 1;
        }
        aucGroup[nInGroup] = ucCode;
        // The first character of a group completes no byte; each of the other three does.
        if (nInGroup > 0) {
            if (nWritten == nLength) {
                SetError(peError, eXMLErrorBase64DecodeBufferTooSmall);
                return 0;
            }
            const unsigned char ucHigh = aucGroup[nInGroup - 1];
            const int nShift = 2 * nInGroup;  // bits of the previous character that go into this byte
            // "QUJD" has the codes 16, 20, 9, 3. The second character gives (16 << 2) | (20 >> 4)
            // = 65, 'A'. For the third, (20 << 4) | (9 >> 2) = 322, which the cast cuts to 66,
            // 'B'.
            pucBuffer[nWritten++] = static_cast<unsigned char>((ucHigh << nShift) | (ucCode >> (6 - nShift)));
        }
        nInGroup = (nInGroup + 1) % 4;
    }
}

unsigned char* XMLParserBase64Tool::decode(const char* pcText, int* pnLength, XMLError* peError) {
    XMLError eSizeError = eXMLErrorNone;
    const int nSize = pcText ? static_cast<int>(decodeSize(pcText, &eSizeError)) : 0;
    if (pnLength) {
        *pnLength = nSize;
    }
    // Only an illegal character stops here. A length that is no multiple of 4 is kept, and
    // decoding goes on.
    if (eSizeError == eXMLErrorBase64DecodeIllegalCharacter) {
        SetError(peError, eSizeError);
        return nullptr;
    }
    // The extra byte holds a NUL, so decoded text can be read as a C string; the reported length
    // leaves it out.
    unsigned char* pucBuffer = static_cast<unsigned char*>(alloc(nSize + 1));
    pucBuffer[nSize] = 0;
    if (pcText == nullptr) {
        SetError(peError, eXMLErrorNone);
        return pucBuffer;
    }
    XMLError eError = eXMLErrorNone;
    if (decode(pcText, pucBuffer, nSize, &eError) == 0) {
        SetError(peError, eError);
        return nullptr;
    }
    // The decoder's warning goes before the one about the size. "QQ=" decodes fully, as the '='
    // ends it with the buffer full, so there the size warning is reported.
    SetError(peError, eError != eXMLErrorNone ? eError : eSizeError);
    return pucBuffer;
}
