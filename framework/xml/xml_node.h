// XML document model: reference-counted node handles over shared node data, the reader
// (parseString/parseFile), lookups by name without regard to letter case, editing and the writer.
// A tree belongs to one thread at a time; the options are process-wide.
#ifndef XML_XML_NODE_H
#define XML_XML_NODE_H

enum XMLError {
    eXMLErrorNone = 0,
    eXMLErrorMissingEndTag = 1,
    eXMLErrorNoXMLTagFound = 2,
    eXMLErrorEmpty = 3,
    eXMLErrorMissingTagName = 4,
    eXMLErrorMissingEndTagName = 5,
    eXMLErrorUnmatchedEndTag = 6,
    eXMLErrorUnmatchedEndClearTag = 7,
    eXMLErrorUnexpectedToken = 8,
    eXMLErrorNoElements = 9,
    eXMLErrorFileNotFound = 10,
    eXMLErrorFirstTagNotFound = 11,
    eXMLErrorUnknownCharacterEntity = 12,
    eXMLErrorCharacterCodeAbove255 = 13,
    eXMLErrorCharConversionError = 14,
    eXMLErrorCannotOpenWriteFile = 15,
    eXMLErrorCannotWriteFile = 16,
    eXMLErrorBase64DataSizeIsNotMultipleOf4 = 17,
    eXMLErrorBase64DecodeIllegalCharacter = 18,
    eXMLErrorBase64DecodeTruncatedData = 19,
    eXMLErrorBase64DecodeBufferTooSmall = 20,
    // The reader recurses once per level: a document nested deeper than XML_MAX_NESTING_DEPTH
    // is refused instead of overflowing the stack.
    eXMLErrorNestingTooDeep = 21,
};

// Deepest element nesting the reader accepts (an element directly under the document is level 1).
constexpr int XML_MAX_NESTING_DEPTH = 256;

enum XMLElementType {
    eNodeChild = 0,
    eNodeAttribute = 1,
    eNodeText = 2,
    eNodeClear = 3,
    eNodeNULL = 4,
};

struct XMLResults {
    XMLError eError;
    int nLine;
    int nColumn;
};

struct XMLAttribute {
    char* pcName;
    char* pcValue;  // null for an attribute written without "=" and value
};

// A raw section (comment, CDATA, DOCTYPE, PRE). The tags are not owned: they point at the reader's
// table of openers and closers or at texts the caller keeps alive as long as the node.
struct XMLClear {
    char* pcValue;
    const char* pcOpenTag;
    const char* pcCloseTag;
};

struct XMLNodeContents;
struct XMLNodeAccess;

class XMLNode {
public:
    struct XMLNodeDataTag;

    enum XMLCharEncoding {
        eCharEncodingUnknown = 0,
        eCharEncodingUTF8 = 1,
        eCharEncodingLegacy = 2,
        eCharEncodingShiftJIS = 3,
        eCharEncodingGB2312 = 4,
        eCharEncodingBig5 = 5,
        eCharEncodingGBK = 6,
    };

    constexpr XMLNode() : m_poData(nullptr) {}
    XMLNode(const XMLNode& oOther);
    XMLNode& operator=(const XMLNode& oOther);
    ~XMLNode();

    static XMLNode emptyXMLNode;
    static XMLAttribute emptyXMLAttribute;
    static XMLClear emptyXMLClear;

    // Reading documents.
    static XMLNode parseString(const char* pcText, const char* pcTag = nullptr,
                               XMLResults* poResults = nullptr);
    static XMLNode parseFile(const char* pcFileName, const char* pcTag = nullptr,
                             XMLResults* poResults = nullptr);
    static XMLNode openFileHelper(const char* pcFileName, const char* pcTag = nullptr);
    static const char* getError(XMLError eError);
    static const char* getVersion();
    static XMLCharEncoding guessCharEncoding(const void* pvBuffer, int nLength,
                                             char cUseEncodingAttribute = 1);
    static char setGlobalOptions(XMLCharEncoding eEncoding = eCharEncodingUTF8, char cGuessWideChar = 1,
                                 char cDropWhiteSpace = 1, char cRemoveCommentsInText = 1);

    // Reading a node. Safe on the empty node, which answers 0, null or the empty node.
    const char* getName() const;
    XMLNode getParentNode() const;
    int nChildNode() const;
    int nChildNode(const char* pcName) const;
    XMLNode getChildNode(int nIndex = 0) const;
    XMLNode getChildNode(const char* pcName, int* pnIndex = nullptr) const;
    XMLNode getChildNode(const char* pcName, int nIndex) const;
    XMLNode getChildNodeWithAttribute(const char* pcName, const char* pcAttributeName,
                                      const char* pcAttributeValue = nullptr, int* pnIndex = nullptr) const;
    XMLNode getChildNodeByPath(const char* pcPath, char cCreateIfMissing = 0, char cSeparator = '/');
    XMLNode getChildNodeByPathNonConst(char* pcPath, char cCreateIfMissing = 0, char cSeparator = '/');
    int nAttribute() const;
    XMLAttribute getAttribute(int nIndex = 0) const;
    const char* getAttributeName(int nIndex = 0) const;
    const char* getAttributeValue(int nIndex = 0) const;
    const char* getAttribute(const char* pcName, int* pnIndex = nullptr) const;
    const char* getAttribute(const char* pcName, int nIndex) const;
    char isAttributeSet(const char* pcName) const;
    int nText() const;
    const char* getText(int nIndex = 0) const;
    int nClear() const;
    XMLClear getClear(int nIndex = 0) const;
    int nElement() const;
    XMLNodeContents enumContents(int nIndex) const;
    char isDeclaration() const;
    char isEmpty() const;

    int positionOfChildNode(int nIndex = 0) const;
    int positionOfChildNode(XMLNode oChild) const;
    int positionOfChildNode(const char* pcName, int nIndex = 0) const;
    int positionOfText(int nIndex = 0) const;
    int positionOfText(const char* pcText) const;
    int positionOfClear(int nIndex = 0) const;
    int positionOfClear(const char* pcValue) const;
    int positionOfClear(XMLClear* poClear) const;
    int indexText(const char* pcText) const;
    int indexClear(const char* pcValue) const;

    // Building and changing. The plain forms copy their texts; the _WOSD forms take texts allocated
    // with malloc (e.g. stringDup) and free them when they cannot use them. nPos is a position in the
    // content order; -1 or any position at or past the end appends.
    static XMLNode createXMLTopNode(const char* pcName, char cIsDeclaration = 0);
    static XMLNode createXMLTopNode_WOSD(char* pcName, char cIsDeclaration = 0);
    static XMLNode emptyNode();
    XMLNode addChild(const char* pcName, char cIsDeclaration = 0, int nPos = -1);
    XMLNode addChild_WOSD(char* pcName, char cIsDeclaration = 0, int nPos = -1);
    XMLNode addChild(XMLNode oNode, int nPos = -1);
    XMLAttribute* addAttribute(const char* pcName, const char* pcValue);
    XMLAttribute* addAttribute_WOSD(char* pcName, char* pcValue);
    const char* addText(const char* pcText, int nPos = -1);
    const char* addText_WOSD(char* pcText, int nPos = -1);
    XMLClear* addClear(const char* pcValue, const char* pcOpenTag = nullptr, const char* pcCloseTag = nullptr,
                       int nPos = -1);
    XMLClear* addClear_WOSD(char* pcValue, const char* pcOpenTag = nullptr, const char* pcCloseTag = nullptr,
                            int nPos = -1);

    const char* updateName(const char* pcName);
    const char* updateName_WOSD(char* pcName);
    XMLAttribute* updateAttribute(XMLAttribute* poNew, XMLAttribute* poOld);
    XMLAttribute* updateAttribute(const char* pcValue, const char* pcNewName = nullptr, int nIndex = 0);
    XMLAttribute* updateAttribute(const char* pcValue, const char* pcNewName, const char* pcOldName);
    XMLAttribute* updateAttribute_WOSD(XMLAttribute* poNew, XMLAttribute* poOld);
    XMLAttribute* updateAttribute_WOSD(char* pcValue, char* pcNewName = nullptr, int nIndex = 0);
    XMLAttribute* updateAttribute_WOSD(char* pcValue, char* pcNewName, const char* pcOldName);
    const char* updateText(const char* pcText, int nIndex = 0);
    const char* updateText(const char* pcText, const char* pcOldText);
    const char* updateText_WOSD(char* pcText, int nIndex = 0);
    const char* updateText_WOSD(char* pcText, const char* pcOldText);
    XMLClear* updateClear(const char* pcValue, int nIndex = 0);
    XMLClear* updateClear(const char* pcValue, const char* pcOldValue);
    XMLClear* updateClear(XMLClear* poNew, XMLClear* poOld);
    XMLClear* updateClear_WOSD(char* pcValue, int nIndex = 0);
    XMLClear* updateClear_WOSD(char* pcValue, const char* pcOldValue);
    XMLClear* updateClear_WOSD(XMLClear* poNew, XMLClear* poOld);

    void deleteAttribute(int nIndex = 0);
    void deleteAttribute(const char* pcName);
    void deleteAttribute(XMLAttribute* poAttribute);
    void deleteText(int nIndex = 0);
    void deleteText(const char* pcText);
    void deleteClear(int nIndex = 0);
    void deleteClear(const char* pcValue);
    void deleteClear(XMLClear* poClear);
    void deleteNodeContent();
    XMLNode deepCopy() const;

    // Writing. The caller frees the text with freeXMLString.
    char* createXMLString(int nFormat = 1, int* pnSize = nullptr) const;
    XMLError writeToFile(const char* pcFileName, const char* pcEncoding = nullptr, char cFormat = 1) const;

private:
    friend struct XMLNodeAccess;
    explicit XMLNode(XMLNodeDataTag* poData);  // takes a new reference

    XMLNodeDataTag* m_poData;
};

struct XMLNodeContents {
    XMLElementType eType;
    XMLNode oChild;
    XMLAttribute oAttribute;
    const char* pcText;
    XMLClear oClear;
};

void freeXMLString(char* pcText);

char xmltob(const char* pcText, char cDefault = 0);
int xmltoi(const char* pcText, int nDefault = 0);
long xmltol(const char* pcText, long lDefault = 0);
double xmltof(const char* pcText, double dDefault = 0.0);
const char* xmltoa(const char* pcText, const char* pcDefault = "");
char xmltoc(const char* pcText, char cDefault = '\0');

// New malloc'ed NUL-terminated copy of at most nLength characters (-1: all); null for null.
char* stringDup(const char* pcText, int nLength = -1);

// Wide-character texts are not supported: a text is never taken for one.
int myIsTextWideChar(const void* pvBuffer, int nLength);
char* myWideCharToMultiByte(const char* pcText);

// Escapes texts for XML into a buffer it owns and reuses.
class ToXMLStringTool {
public:
    ToXMLStringTool() : m_pcBuffer(nullptr), m_nBufferLength(0) {}
    ~ToXMLStringTool();
    ToXMLStringTool(const ToXMLStringTool&) = delete;
    ToXMLStringTool& operator=(const ToXMLStringTool&) = delete;

    char* toXML(const char* pcSource);
    void freeBuffer();
    // pcDest must have room for lengthXMLString(pcSource) + 1 bytes.
    static char* toXMLUnSafe(char* pcDest, const char* pcSource);
    static int lengthXMLString(const char* pcSource);

private:
    char* m_pcBuffer;
    int m_nBufferLength;
};

#endif  // XML_XML_NODE_H
