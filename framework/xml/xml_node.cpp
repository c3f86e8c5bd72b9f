// Node handles and the read-only lookups.
#include <cstdlib>
#include <cstring>

#include "xml/xml_internal.h"

using namespace xml_detail;

// Gives read access to a tree through small handles that share reference-counted node data:
// copying a handle takes a reference and destroying it gives one back. A handle without data
// counts zero items, so the lookups answer it with 0, null or another empty handle and calls can
// be chained. Children, texts and raw sections sit in separate arrays, and m_pnOrder ties them
// together in document order through packed entries, which enumContents unpacks and the position
// methods search for. Strings handed out by the getters point into the node and are not copies.
XMLNode XMLNode::emptyXMLNode;
XMLAttribute XMLNode::emptyXMLAttribute = {nullptr, nullptr};
XMLClear XMLNode::emptyXMLClear = {nullptr, nullptr, nullptr};

XMLNode::XMLNode(XMLNodeDataTag* poData) : m_poData(poData) {
    RetainData(m_poData);
}

XMLNode::XMLNode(const XMLNode& oOther) : m_poData(oOther.m_poData) {
    RetainData(m_poData);
}

// The new reference is taken before the old one is dropped. With a self-assignment at count 1 this
// goes 1, 2, 1; the other order would reach 0 and release the data that is about to be stored.
XMLNode& XMLNode::operator=(const XMLNode& oOther) {
    RetainData(oOther.m_poData);
    ReleaseData(m_poData);
    m_poData = oOther.m_poData;
    return *this;
}

XMLNode::~XMLNode() {
    ReleaseData(m_poData);
}

XMLNode XMLNode::emptyNode() {
    return XMLNode();
}

// The switch has no default, so a value outside the enumeration falls through to "Unknown". The
// texts are literals and must not be freed.
const char* XMLNode::getError(XMLError eError) {
    switch (eError) {
        case eXMLErrorNone:
            return "No error";
        case eXMLErrorMissingEndTag:
            return "Warning: Unmatched end tag";
        case eXMLErrorNoXMLTagFound:
            return "Warning: No XML tag found";
        case eXMLErrorEmpty:
            return "Error: No XML data";
        case eXMLErrorMissingTagName:
            return "Error: Missing start tag name";
        case eXMLErrorMissingEndTagName:
            return "Error: Missing end tag name";
        case eXMLErrorUnmatchedEndTag:
            return "Error: Unmatched end tag";
        case eXMLErrorUnmatchedEndClearTag:
            return "Error: Unmatched clear tag end";
        case eXMLErrorUnexpectedToken:
            return "Error: Unexpected token found";
        case eXMLErrorNoElements:
            return "Error: No elements found";
        case eXMLErrorFileNotFound:
            return "Error: File not found";
        case eXMLErrorFirstTagNotFound:
            return "Error: First Tag not found";
        case eXMLErrorUnknownCharacterEntity:
            return "Error: Unknown character entity";
        case eXMLErrorCharacterCodeAbove255:
            return "Error: Character code above 255 is forbidden in MultiByte char mode.";
        case eXMLErrorCharConversionError:
            return "Error: unable to convert between WideChar and MultiByte chars";
        case eXMLErrorCannotOpenWriteFile:
            return "Error: unable to open file for writing";
        case eXMLErrorCannotWriteFile:
            return "Error: cannot write into file";
        case eXMLErrorBase64DataSizeIsNotMultipleOf4:
            return "Warning: Base64-string length is not a multiple of 4";
        case eXMLErrorBase64DecodeIllegalCharacter:
            return "Error: Base64-string contains an illegal character";
        case eXMLErrorBase64DecodeTruncatedData:
            return "Warning: Base64-string is truncated";
        case eXMLErrorBase64DecodeBufferTooSmall:
            return "Error: Base64 decode output buffer is too small";
        case eXMLErrorNestingTooDeep:
            return "Error: Elements nested too deeply";
    }
    return "Unknown";
}

const char* XMLNode::getVersion() {
    return "v2.42";
}

const char* XMLNode::getName() const {
    return m_poData ? m_poData->m_pcName : nullptr;
}

XMLNode XMLNode::getParentNode() const {
    return (m_poData && m_poData->m_poParent) ? XMLNode(m_poData->m_poParent) : XMLNode();
}

int XMLNode::nChildNode() const {
    return m_poData ? m_poData->m_nChild : 0;
}

// Testing pcName inside the loop condition makes a null name count 0. The handle needs no test of
// its own, because nChildNode() is 0 without data and m_poData is then not touched.
int XMLNode::nChildNode(const char* pcName) const {
    int nCount = 0;
    for (int i = 0; pcName != nullptr && i < nChildNode(); ++i) {
        if (NameEqual(m_poData->m_ppoChild[i]->m_pcName, pcName)) {
            ++nCount;
        }
    }
    return nCount;
}

XMLNode XMLNode::getChildNode(int nIndex) const {
    if (nIndex < 0 || nIndex >= nChildNode()) {
        return XMLNode();
    }
    return XMLNode(m_poData->m_ppoChild[nIndex]);
}

// pnIndex is a cursor: the search starts at *pnIndex and a hit leaves the index after it. For
// children a, b, a and the name "a", a cursor from 0 gives child 0 and becomes 1, then gives child
// 2 and becomes 3, then yields the empty node and stays 3.
XMLNode XMLNode::getChildNode(const char* pcName, int* pnIndex) const {
    int i = pnIndex ? *pnIndex : 0;
    if (i < 0 || pcName == nullptr) {
        return XMLNode();
    }
    for (; i < nChildNode(); ++i) {
        if (NameEqual(m_poData->m_ppoChild[i]->m_pcName, pcName)) {
            if (pnIndex) {
                *pnIndex = i + 1;
            }
            return XMLNode(m_poData->m_ppoChild[i]);
        }
    }
    return XMLNode();
}

// nIndex counts matches, not children: for b, a, b, b and the name "b", index 1 gives the third
// child. A negative index gives the last match, and an index past the matches gives the empty
// node.
XMLNode XMLNode::getChildNode(const char* pcName, int nIndex) const {
    if (pcName == nullptr) {
        return XMLNode();
    }
    XMLNode oLast;
    int nSeen = 0;
    for (int i = 0; i < nChildNode(); ++i) {
        if (NameEqual(m_poData->m_ppoChild[i]->m_pcName, pcName)) {
            // nSeen starts at 0 and grows, so a negative nIndex cannot match here and the loop
            // runs to the end, with oLast holding the latest match.
            if (nSeen++ == nIndex) {
                return XMLNode(m_poData->m_ppoChild[i]);
            }
            if (nIndex < 0) {
                oLast = XMLNode(m_poData->m_ppoChild[i]);
            }
        }
    }
    return oLast;
}

// The cursor works as in getChildNode and moves by child, so a child with several matching
// attributes is returned once. A null pcAttributeValue accepts the attribute whatever its value;
// otherwise the value is compared with NameEqual, just as names are.
XMLNode XMLNode::getChildNodeWithAttribute(const char* pcName, const char* pcAttributeName,
                                           const char* pcAttributeValue, int* pnIndex) const {
    int i = pnIndex ? *pnIndex : 0;
    if (i < 0 || pcName == nullptr || pcAttributeName == nullptr) {
        return XMLNode();
    }
    for (; i < nChildNode(); ++i) {
        const NodeData* poChild = m_poData->m_ppoChild[i];
        if (!NameEqual(poChild->m_pcName, pcName)) {
            continue;
        }
        for (int k = 0; k < poChild->m_nAttribute; ++k) {
            const XMLAttribute& oAttribute = poChild->m_poAttribute[k];
            if (NameEqual(oAttribute.pcName, pcAttributeName) &&
                (pcAttributeValue == nullptr || NameEqual(oAttribute.pcValue, pcAttributeValue))) {
                if (pnIndex) {
                    *pnIndex = i + 1;
                }
                return XMLNode(m_poData->m_ppoChild[i]);
            }
        }
    }
    return XMLNode();
}

// The walk writes into its path, so it runs on a private copy. That copy can be freed before
// returning because addChild copies the names it is given.
XMLNode XMLNode::getChildNodeByPath(const char* pcPath, char cCreateIfMissing, char cSeparator) {
    if (pcPath == nullptr || *pcPath == '\0') {
        return *this;
    }
    char* pcCopy = stringDup(pcPath);
    XMLNode oResult = getChildNodeByPathNonConst(pcCopy, cCreateIfMissing, cSeparator);
    free(pcCopy);
    return oResult;
}

// Walks down one step per separator, taking the first child of that name. With cCreateIfMissing a
// missing step is added as a new child and the walk goes on inside it; without it the walk ends
// with the empty node. Each separator is cut to a NUL for its step and then put back, so the
// buffer ends up unchanged. "a//b/" visits a, then b.
XMLNode XMLNode::getChildNodeByPathNonConst(char* pcPath, char cCreateIfMissing, char cSeparator) {
    if (pcPath == nullptr || *pcPath == '\0') {
        return *this;
    }
    XMLNode oNode = *this;
    char* pcStep = pcPath;
    while (!oNode.isEmpty() && *pcStep != '\0') {
        char* pcEnd = strchr(pcStep, cSeparator);
        if (pcEnd != nullptr) {
            *pcEnd = '\0';
        }
        // Empty steps (a leading, trailing or doubled separator) name no element: skip them.
        if (*pcStep != '\0') {
            XMLNode oNext = oNode.getChildNode(pcStep);
            if (oNext.isEmpty() && cCreateIfMissing) {
                oNext = oNode.addChild(pcStep);
            }
            oNode = oNext;
        }
        // No separator was found, so this was the last step and there is nothing to restore or
        // move past.
        if (pcEnd == nullptr) {
            break;
        }
        *pcEnd = cSeparator;
        pcStep = pcEnd + 1;
    }
    return oNode;
}

int XMLNode::nAttribute() const {
    return m_poData ? m_poData->m_nAttribute : 0;
}

// The pair is returned by value, but its two pointers still refer to the node's own strings. A bad
// index gives two nulls, which is how getAttributeName and getAttributeValue come to return null.
XMLAttribute XMLNode::getAttribute(int nIndex) const {
    if (nIndex < 0 || nIndex >= nAttribute()) {
        return emptyXMLAttribute;
    }
    return m_poData->m_poAttribute[nIndex];
}

const char* XMLNode::getAttributeName(int nIndex) const {
    return getAttribute(nIndex).pcName;
}

const char* XMLNode::getAttributeValue(int nIndex) const {
    return getAttribute(nIndex).pcValue;
}

// A null result can mean either a missing attribute or one written without a value. isAttributeSet
// tells the two apart, and so does the cursor, which moves on a hit alone.
const char* XMLNode::getAttribute(const char* pcName, int* pnIndex) const {
    int i = pnIndex ? *pnIndex : 0;
    if (i < 0 || pcName == nullptr) {
        return nullptr;
    }
    for (; i < nAttribute(); ++i) {
        if (NameEqual(m_poData->m_poAttribute[i].pcName, pcName)) {
            if (pnIndex) {
                *pnIndex = i + 1;
            }
            return m_poData->m_poAttribute[i].pcValue;
        }
    }
    return nullptr;
}

// Counts matches like the child lookup, except that a negative index gives null here instead of
// the last match.
const char* XMLNode::getAttribute(const char* pcName, int nIndex) const {
    if (pcName == nullptr || nIndex < 0) {
        return nullptr;
    }
    int nSeen = 0;
    for (int i = 0; i < nAttribute(); ++i) {
        // The order of the two tests matters: nSeen is raised only when the name matches, so other
        // attributes do not use up the count.
        if (NameEqual(m_poData->m_poAttribute[i].pcName, pcName) && nSeen++ == nIndex) {
            return m_poData->m_poAttribute[i].pcValue;
        }
    }
    return nullptr;
}

char XMLNode::isAttributeSet(const char* pcName) const {
    for (int i = 0; pcName != nullptr && i < nAttribute(); ++i) {
        if (NameEqual(m_poData->m_poAttribute[i].pcName, pcName)) {
            return 1;
        }
    }
    return 0;
}

int XMLNode::nText() const {
    return m_poData ? m_poData->m_nText : 0;
}

const char* XMLNode::getText(int nIndex) const {
    if (nIndex < 0 || nIndex >= nText()) {
        return nullptr;
    }
    return m_poData->m_ppcText[nIndex];
}

int XMLNode::nClear() const {
    return m_poData ? m_poData->m_nClear : 0;
}

XMLClear XMLNode::getClear(int nIndex) const {
    if (nIndex < 0 || nIndex >= nClear()) {
        return emptyXMLClear;
    }
    return m_poData->m_poClear[nIndex];
}

// Attributes are included, which makes this the upper bound for the index of enumContents.
int XMLNode::nElement() const {
    return nChildNode() + nText() + nClear() + nAttribute();
}

// Numbers the attributes first and then the content in document order. With 2 attributes, index 1
// is the second attribute and index 3 is m_pnOrder[1].
XMLNodeContents XMLNode::enumContents(int nIndex) const {
    // Fields that do not belong to the kind found keep these empty values, so callers must look at
    // eType before picking a field.
    XMLNodeContents oContents{eNodeNULL, XMLNode(), emptyXMLAttribute, nullptr, emptyXMLClear};
    if (nIndex < 0 || nIndex >= nElement()) {
        return oContents;
    }
    if (nIndex < nAttribute()) {
        oContents.eType = eNodeAttribute;
        oContents.oAttribute = m_poData->m_poAttribute[nIndex];
        return oContents;
    }
    // An entry packs the item's index in its own array above two bits of kind. Entry 6 gives item
    // 1 and kind 2, a text; entry 11 gives item 2 and kind 3, a raw section.
    const int nEntry = m_poData->m_pnOrder[nIndex - nAttribute()];
    const int nItem = nEntry >> 2;
    oContents.eType = static_cast<XMLElementType>(nEntry & 3);
    switch (oContents.eType) {
        case eNodeChild:
            oContents.oChild = XMLNode(m_poData->m_ppoChild[nItem]);
            break;
        case eNodeText:
            oContents.pcText = m_poData->m_ppcText[nItem];
            break;
        // Attributes are numbered separately above, so what remains besides children and texts is
        // a raw section.
        default:
            oContents.oClear = m_poData->m_poClear[nItem];
            break;
    }
    return oContents;
}

char XMLNode::isDeclaration() const {
    return m_poData ? m_poData->m_cIsDeclaration : 0;
}

// Tells whether the handle has data at all. An element without attributes or content is not empty
// in this sense.
char XMLNode::isEmpty() const {
    return m_poData == nullptr;
}

namespace {

// Content-order position of item nIndex of a kind; an index past the end counts as the last item.
int PositionOf(const NodeData* poData, int nKind, int nIndex, int nCount) {
    // Covers the empty handle and a kind with no items. After this test the clamp below lands on a
    // real item: index 7 of 3 items becomes 2.
    if (poData == nullptr || nCount == 0) {
        return -1;
    }
    if (nIndex >= nCount) {
        nIndex = nCount - 1;
    }
    if (nIndex < 0) {
        return -1;
    }
    return FindInOrder(poData, nKind, nIndex);
}

}  // namespace

// Positions count children, texts and raw sections but no attributes. Adding nAttribute() turns
// one into an index for enumContents.
int XMLNode::positionOfChildNode(int nIndex) const {
    return PositionOf(m_poData, eNodeChild, nIndex, nChildNode());
}

// Compares the shared data, so a different handle to the same child is found, while a separate
// node with equal content is not.
int XMLNode::positionOfChildNode(XMLNode oChild) const {
    for (int i = 0; i < nChildNode(); ++i) {
        if (m_poData->m_ppoChild[i] == oChild.m_poData) {
            return PositionOf(m_poData, eNodeChild, i, nChildNode());
        }
    }
    return -1;
}

// Unlike the plain index form, a match number that is too high gives -1: the lookup returns the
// empty node, which equals no child.
int XMLNode::positionOfChildNode(const char* pcName, int nIndex) const {
    return positionOfChildNode(getChildNode(pcName, nIndex));
}

int XMLNode::positionOfText(int nIndex) const {
    return PositionOf(m_poData, eNodeText, nIndex, nText());
}

int XMLNode::positionOfText(const char* pcText) const {
    const int nIndex = indexText(pcText);
    return nIndex < 0 ? -1 : positionOfText(nIndex);
}

int XMLNode::positionOfClear(int nIndex) const {
    return PositionOf(m_poData, eNodeClear, nIndex, nClear());
}

int XMLNode::positionOfClear(const char* pcValue) const {
    const int nIndex = indexClear(pcValue);
    return nIndex < 0 ? -1 : positionOfClear(nIndex);
}

// The cast chooses the const char* overload, since a bare nullptr would fit the XMLClear* one
// equally well. A null argument thus means the first raw section.
int XMLNode::positionOfClear(XMLClear* poClear) const {
    return poClear ? positionOfClear(poClear->pcValue) : positionOfClear(static_cast<const char*>(nullptr));
}

// Compares addresses, not characters: pass a pointer obtained from this node, such as the result
// of getText. Null stands for the first text, and -1 is returned if there is none.
int XMLNode::indexText(const char* pcText) const {
    if (pcText == nullptr) {
        return nText() > 0 ? 0 : -1;
    }
    for (int i = 0; i < nText(); ++i) {
        if (m_poData->m_ppcText[i] == pcText) {
            return i;
        }
    }
    return -1;
}

// Works like indexText, on the address of the section's value. Another string with the same
// characters is not found.
int XMLNode::indexClear(const char* pcValue) const {
    if (pcValue == nullptr) {
        return nClear() > 0 ? 0 : -1;
    }
    for (int i = 0; i < nClear(); ++i) {
        if (m_poData->m_poClear[i].pcValue == pcValue) {
            return i;
        }
    }
    return -1;
}

char* stringDup(const char* pcText, int nLength) {
    if (pcText == nullptr) {
        return nullptr;
    }
    // Bounded scan: the reader copies slices out of long documents.
    const size_t nSize = nLength >= 0 ? strnlen(pcText, static_cast<size_t>(nLength)) : strlen(pcText);
    char* pcCopy = static_cast<char*>(malloc(nSize + 1));
    if (pcCopy != nullptr) {
        memcpy(pcCopy, pcText, nSize);
        pcCopy[nSize] = '\0';
    }
    return pcCopy;
}

// Reads a number and narrows it to char, so "7" gives 7, whereas xmltoc gives the character '7'.
// The default replaces null or empty text; text without digits goes through atoi and gives 0.
char xmltob(const char* pcText, char cDefault) {
    return (pcText && *pcText) ? static_cast<char>(atoi(pcText)) : cDefault;
}

int xmltoi(const char* pcText, int nDefault) {
    return (pcText && *pcText) ? atoi(pcText) : nDefault;
}

long xmltol(const char* pcText, long lDefault) {
    return (pcText && *pcText) ? atol(pcText) : lDefault;
}

double xmltof(const char* pcText, double dDefault) {
    return (pcText && *pcText) ? atof(pcText) : dDefault;
}

// Only null is replaced. An empty string is returned as it is, unlike in the numeric helpers,
// where it takes the default.
const char* xmltoa(const char* pcText, const char* pcDefault) {
    return pcText ? pcText : pcDefault;
}

char xmltoc(const char* pcText, char cDefault) {
    return (pcText && *pcText) ? *pcText : cDefault;
}

int myIsTextWideChar(const void*, int) {
    return 0;
}

char* myWideCharToMultiByte(const char*) {
    return nullptr;
}
