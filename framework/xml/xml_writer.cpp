// The writer: escaping, XML text of a subtree (measured first, then written with one allocation)
// and files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xml/xml_internal.h"

using namespace xml_detail;

namespace {

// The entity of a character that needs one, else null.
const char* EntityOf(char c) {
    // These are the five entities predefined by XML. Both quote characters are included, so the
    // result fits in an attribute value with either delimiter.
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        default:
            return nullptr;
    }
}

// Writes the escaped text at pcOut (or only measures when pcOut is null); returns its length.
int Escape(char* pcOut, const char* pcSource) {
    // The measuring and the writing pass share this loop, so their lengths agree. "a&b" gives 1 +
    // 5 + 1 = 7. A null source gives 0.
    int nOut = 0;
    for (const char* p = pcSource; p != nullptr && *p != '\0';) {
        const char* pcEntity = EntityOf(*p);
        const int nChar = pcEntity ? static_cast<int>(strlen(pcEntity)) : CharLength(p);
        if (pcOut) {
            memcpy(pcOut + nOut, pcEntity ? pcEntity : p, static_cast<size_t>(nChar));
        }
        nOut += nChar;
        // An entity replaces one source byte, however long it is, while a plain character is
        // copied and skipped whole, with all its bytes.
        p += pcEntity ? 1 : nChar;
    }
    return nOut;
}

// Appends to an output that may be only a measurement (null buffer).
class Output {
public:
    // With a null buffer the calls only add up the length. Running the same calls again on a
    // buffer of that size plus a terminator fills it exactly, so all output has to go through this
    // class.
    explicit Output(char* pcBuffer) : m_pcBuffer(pcBuffer), m_nLength(0) {}

    void Put(const char* pcText) { Put(pcText, pcText ? static_cast<int>(strlen(pcText)) : 0); }
    void Put(const char* pcText, int nLength) {
        if (m_pcBuffer && nLength > 0) {
            memcpy(m_pcBuffer + m_nLength, pcText, static_cast<size_t>(nLength));
        }
        m_nLength += nLength;
    }
    void PutEscaped(const char* pcText) {
        // Null has to be passed on as null: an offset added to it would look like a real buffer,
        // and Escape would write there.
        m_nLength += Escape(m_pcBuffer ? m_pcBuffer + m_nLength : nullptr, pcText);
    }
    void Indent(int nLevel) {
        // A negative level writes nothing, so compact output can call this without a check.
        for (int i = 0; i < nLevel; ++i) {
            Put("\t", 1);
        }
    }
    int Length() const { return m_nLength; }

private:
    char* m_pcBuffer;
    int m_nLength;
};

// Writes one element and its subtree. nLevel >= 0 indents by that many tabs; -1 is compact output.
void WriteElement(Output& oOut, const NodeData* poData, int nLevel) {
    const bool bCompact = nLevel < 0;
    const bool bNamed = poData->m_pcName != nullptr;
    const bool bDeclaration = poData->m_cIsDeclaration != 0;
    const int nContent = poData->m_nChild + poData->m_nText + poData->m_nClear;
    // An element whose only content is one text goes on one line.
    const bool bOneLine = bNamed && !bDeclaration && nContent == 1 && poData->m_nText == 1;

    if (bNamed) {
        oOut.Indent(nLevel);
        oOut.Put("<");
        if (bDeclaration) {
            oOut.Put("?");
        }
        oOut.Put(poData->m_pcName);
        for (int i = 0; i < poData->m_nAttribute; ++i) {
            const XMLAttribute& oAttribute = poData->m_poAttribute[i];
            // Attributes without a name are left out. One with a name but a null value is written
            // as the bare name, as c in <A b="1" c>, whereas an empty value gives c="".
            if (oAttribute.pcName == nullptr || *oAttribute.pcName == '\0') {
                continue;
            }
            oOut.Put(" ");
            oOut.Put(oAttribute.pcName);
            if (oAttribute.pcValue != nullptr) {
                oOut.Put("=\"");
                oOut.PutEscaped(oAttribute.pcValue);
                oOut.Put("\"");
            }
        }
        // A declaration is closed at once and gets no end tag. Any content it has is written after
        // it, as if beside it.
        if (bDeclaration) {
            oOut.Put("?>");
            if (!bCompact) {
                oOut.Put("\n");
            }
        } else if (nContent > 0) {
            oOut.Put(">");
            if (!bCompact && !bOneLine) {
                oOut.Put("\n");
            }
        } else {
            // An element with attributes but no content also ends here. The test at the end of
            // this function uses the same count, so no end tag follows.
            oOut.Put("/>");
            if (!bCompact) {
                oOut.Put("\n");
            }
        }
    }

    // A declaration and the unnamed top node pass their own level on to their children.
    const int nChildLevel = (bCompact || !bNamed || bDeclaration) ? nLevel : nLevel + 1;
    for (int i = 0; i < nContent; ++i) {
        // The low two bits are the kind and the rest is the index in that kind's array. An entry
        // of 9 is kind 1, index 2.
        const int nEntry = poData->m_pnOrder[i];
        const int nItem = nEntry >> 2;
        switch (nEntry & 3) {
            case eNodeChild:
                WriteElement(oOut, poData->m_ppoChild[nItem], nChildLevel);
                break;
            case eNodeText:
                // No white space may be added around the text here, as it would become part of the
                // content.
                if (bCompact || bOneLine) {
                    oOut.PutEscaped(poData->m_ppcText[nItem]);
                } else {
                    // Uses nLevel + 1 and not nChildLevel, so text directly under the unnamed top
                    // node is indented by one tab while elements there have none.
                    oOut.Indent(nLevel + 1);
                    oOut.PutEscaped(poData->m_ppcText[nItem]);
                    oOut.Put("\n");
                }
                break;
            default: {
                const XMLClear& oClear = poData->m_poClear[nItem];
                if (!bCompact) {
                    oOut.Indent(nLevel + 1);
                }
                // Raw sections go out unescaped. In <![CDATA[x < y]]> an entity would be read back
                // as literal characters and change the content.
                oOut.Put(oClear.pcOpenTag);
                oOut.Put(oClear.pcValue);
                oOut.Put(oClear.pcCloseTag);
                if (!bCompact) {
                    oOut.Put("\n");
                }
                break;
            }
        }
    }

    if (bNamed && !bDeclaration && nContent > 0) {
        if (!bCompact && !bOneLine) {
            oOut.Indent(nLevel);
        }
        oOut.Put("</");
        oOut.Put(poData->m_pcName);
        oOut.Put(">");
        if (!bCompact) {
            oOut.Put("\n");
        }
    }
}

}  // namespace

// Returns a buffer from malloc that the caller releases with freeXMLString. A node without data
// gives null and a size of 0. The size excludes the terminator.
char* XMLNode::createXMLString(int nFormat, int* pnSize) const {
    if (m_poData == nullptr) {
        if (pnSize) {
            *pnSize = 0;
        }
        return nullptr;
    }
    // Indenting adds tabs and line breaks between items. While white space is kept, a later parse
    // would take them for text, so compact output is used then, whatever nFormat says.
    const int nLevel = (nFormat && g_cDropWhiteSpace) ? 0 : -1;
    Output oMeasure(nullptr);
    WriteElement(oMeasure, m_poData, nLevel);
    char* pcText = static_cast<char*>(malloc(static_cast<size_t>(oMeasure.Length()) + 1));
    Output oWrite(pcText);
    // Must run with the same level as the measuring pass, and with the tree unchanged between
    // them, or the text would not fit the buffer.
    WriteElement(oWrite, m_poData, nLevel);
    pcText[oWrite.Length()] = '\0';
    if (pnSize) {
        *pnSize = oWrite.Length();
    }
    return pcText;
}

void freeXMLString(char* pcText) {
    free(pcText);
}

// Opening the file empties an existing one, so a later write error leaves it incomplete. No bytes
// are converted: the encoding is only a label in the header, and pcEncoding counts only when the
// global encoding is neither UTF-8 nor Shift-JIS.
XMLError XMLNode::writeToFile(const char* pcFileName, const char* pcEncoding, char cFormat) const {
    FILE* poFile = pcFileName ? fopen(pcFileName, "wb") : nullptr;
    if (poFile == nullptr) {
        return eXMLErrorCannotOpenWriteFile;
    }
    bool bOk = true;
    if (g_eCharEncoding == eCharEncodingUTF8) {
        static const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
        bOk = fwrite(kBom, 1, sizeof(kBom), poFile) == sizeof(kBom);
    }
    // A header is added only if the tree doesn't start with its own declaration, either as the
    // node itself or as first child of the unnamed top node. A second declaration would not be
    // well-formed XML.
    const bool bHasDeclaration = isDeclaration() || (getName() == nullptr && getChildNode(0).isDeclaration());
    if (bOk && !bHasDeclaration) {
        const char* pcName = pcEncoding ? pcEncoding : "ISO-8859-1";
        if (g_eCharEncoding == eCharEncodingUTF8) {
            pcName = "utf-8";
        } else if (g_eCharEncoding == eCharEncodingShiftJIS) {
            pcName = "SHIFT-JIS";
        }
        bOk = fprintf(poFile, "<?xml version=\"1.0\" encoding=\"%s\"?>\n", pcName) > 0;
    }
    int nSize = 0;
    char* pcText = createXMLString(cFormat, &nSize);
    if (bOk && nSize > 0) {
        bOk = fwrite(pcText, 1, static_cast<size_t>(nSize), poFile) == static_cast<size_t>(nSize);
    }
    freeXMLString(pcText);
    if (bOk) {
        // These come on top of the line break that indented output ends with, so such a file ends
        // in three.
        bOk = fwrite("\n\n", 1, 2, poFile) == 2;
    }
    // Buffered data may reach the disk only now, so a failure here is a write error as well. The
    // file is closed even if an earlier step failed.
    if (fclose(poFile) != 0) {
        bOk = false;
    }
    return bOk ? eXMLErrorNone : eXMLErrorCannotWriteFile;
}

ToXMLStringTool::~ToXMLStringTool() {
    freeBuffer();
}

// The length goes back to 0 with the pointer, so the tool can be used again: the next toXML needs
// at least 1 byte and allocates afresh.
void ToXMLStringTool::freeBuffer() {
    free(m_pcBuffer);
    m_pcBuffer = nullptr;
    m_nBufferLength = 0;
}

// The result belongs to the tool. It lasts until the next toXML or freeBuffer call or the end of
// the tool, so a caller who needs it longer must copy it. The buffer only grows, and null gives an
// empty string.
char* ToXMLStringTool::toXML(const char* pcSource) {
    const int nNeeded = lengthXMLString(pcSource) + 1;
    if (nNeeded > m_nBufferLength) {
        m_pcBuffer = static_cast<char*>(realloc(m_pcBuffer, static_cast<size_t>(nNeeded)));
        m_nBufferLength = nNeeded;
    }
    return toXMLUnSafe(m_pcBuffer, pcSource);
}

// Does no bounds check: pcDest must hold lengthXMLString(pcSource) + 1 bytes and must not overlap
// the source.
char* ToXMLStringTool::toXMLUnSafe(char* pcDest, const char* pcSource) {
    pcDest[Escape(pcDest, pcSource)] = '\0';
    return pcDest;
}

int ToXMLStringTool::lengthXMLString(const char* pcSource) {
    return Escape(nullptr, pcSource);
}
