// Node data and helpers shared by the reader, the editing operations and the writer.
#ifndef XML_XML_INTERNAL_H
#define XML_XML_INTERNAL_H

#include "xml/xml_node.h"

struct XMLNode::XMLNodeDataTag {
    char* m_pcName;  // null only for the unnamed top node that parsing creates
    int m_nChild;
    int m_nText;
    int m_nClear;
    int m_nAttribute;
    char m_cIsDeclaration;
    XMLNodeDataTag* m_poParent;
    XMLNodeDataTag** m_ppoChild;  // each entry holds one reference on its child
    char** m_ppcText;
    XMLClear* m_poClear;
    XMLAttribute* m_poAttribute;
    int* m_pnOrder;  // (index in its own array) * 4 + kind, kind 0 child, 2 text, 3 clear
    int m_nRefCount;
};

namespace xml_detail {

using NodeData = XMLNode::XMLNodeDataTag;

// Process-wide options (see XMLNode::setGlobalOptions).
extern XMLNode::XMLCharEncoding g_eCharEncoding;
extern char g_cGuessWideChar;
extern char g_cDropWhiteSpace;
extern char g_cRemoveCommentsInText;
extern const unsigned char* g_pucCharLength;

// Growth of the arrays: the reader grows them in blocks (bParsing), editing one entry at a time.
constexpr int GROW_EDIT = 1;
constexpr int GROW_PARSE_ITEMS = 50;
constexpr int GROW_PARSE_ORDER = 150;

inline bool IsWhiteSpace(char c) {
    return c == '\n' || c == ' ' || c == '\t' || c == '\r';
}

// Length of the character that starts at pcText, by the encoding's lead-byte table. Never steps
// over a NUL, so a truncated multi-byte character at the end of a text cannot run past it.
inline int CharLength(const char* pcText) {
    int nLength = g_pucCharLength[static_cast<unsigned char>(*pcText)];
    for (int k = 1; k < nLength; ++k) {
        if (pcText[k] == '\0') {
            return k;
        }
    }
    return nLength;
}

inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are compared without regard to ASCII letter case.
bool NameEqual(const char* pcA, const char* pcB);
bool NameEqualN(const char* pcA, const char* pcB, int nLength);

// New node data holding one reference, for its first holder (a handle made with Adopt or a parent).
NodeData* NewNodeData(char* pcName, char cIsDeclaration);
void RetainData(NodeData* poData);
void ReleaseData(NodeData* poData);
// Frees what the node holds. bForce also empties descendants that other handles still refer to.
void FreeContents(NodeData* poData, bool bForce);

// Content order: inserts an entry of that kind at nPos and returns the index the new item takes in
// its own array (the caller moves the array entries up from there).
int InsertInOrder(NodeData* poData, int nPos, int nKind, bool bParsing);
void RemoveFromOrder(NodeData* poData, int nKind, int nIndex);
int FindInOrder(const NodeData* poData, int nKind, int nIndex);

// Item insertion shared by the reader and the editing operations; the texts are taken over.
// The new child's parent reference must already be counted in its reference count.
NodeData* InsertChild(NodeData* poData, NodeData* poChild, int nPos, bool bParsing);
char* InsertText(NodeData* poData, char* pcText, int nPos, bool bParsing);
XMLClear* InsertClear(NodeData* poData, char* pcValue, const char* pcOpen, const char* pcClose, int nPos,
                      bool bParsing);
XMLAttribute* AppendAttribute(NodeData* poData, char* pcName, char* pcValue, bool bParsing);
// Removal frees the item's texts and closes the gaps in its array and the content order.
void RemoveText(NodeData* poData, int nIndex);
void RemoveClear(NodeData* poData, int nIndex);
void RemoveAttribute(NodeData* poData, int nIndex);
// Cuts a child out of its parent's arrays; the parent's reference passes to the caller.
void DetachChild(NodeData* poChild);
void TrimArrays(NodeData* poData);

}  // namespace xml_detail

struct XMLNodeAccess {
    static xml_detail::NodeData* Data(const XMLNode& oNode) { return oNode.m_poData; }
    static XMLNode Wrap(xml_detail::NodeData* poData) { return XMLNode(poData); }
    // A handle that takes over a reference the caller already counted.
    static XMLNode Adopt(xml_detail::NodeData* poData) {
        XMLNode oNode;
        oNode.m_poData = poData;
        return oNode;
    }
};

#endif  // XML_XML_INTERNAL_H
