// Base64 (RFC 4648 alphabet, "=" padding) for binary data carried in XML texts.
#ifndef XML_BASE64_H
#define XML_BASE64_H

#include "xml/xml_node.h"

extern const char base64EncodeTable[65];

class XMLParserBase64Tool {
public:
    XMLParserBase64Tool() : m_pvBuffer(nullptr), m_nBufferSize(0) {}
    ~XMLParserBase64Tool();
    XMLParserBase64Tool(const XMLParserBase64Tool&) = delete;
    XMLParserBase64Tool& operator=(const XMLParserBase64Tool&) = delete;

    // Buffer size for encoding nLength bytes, NUL included; formatted output adds a line feed after
    // every 72 characters.
    static int encodeLength(int nLength, char cFormatted = 0);
    // NUL-terminated text in the tool's buffer.
    char* encode(const unsigned char* pucData, int nLength, char cFormatted = 0);

    static unsigned int decodeSize(const char* pcText, XMLError* peError = nullptr);
    // 2 success, 1 truncated input (warning), 0 failure (error set).
    static unsigned char decode(const char* pcText, unsigned char* pucBuffer, int nLength,
                                XMLError* peError = nullptr);
    // Decodes into the tool's buffer; null on failure.
    unsigned char* decode(const char* pcText, int* pnLength = nullptr, XMLError* peError = nullptr);

    void* alloc(int nSize);
    void freeBuffer();

private:
    void* m_pvBuffer;
    int m_nBufferSize;
};

#endif  // XML_BASE64_H
