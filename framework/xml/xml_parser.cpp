// The reader: a tolerant tokenizer and recursive element parser working in place on the text.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xml/xml_internal.h"

using namespace xml_detail;

namespace {

// Turns XML text into a tree in one pass, reading the caller's buffer without changing it.
// parseString creates a nameless top node and one XML state, then ParseElement pulls tokens from
// NextToken and calls itself for each child element. The levels share that state: the reading
// index, the start of text not yet stored, the error and an end tag still looking for its element.
// Content text is not joined from tokens: pcPendingText marks where it began, and AddPendingText
// cuts it out when markup follows. parseFile and openFileHelper put file loading and option
// handling in front.
struct ClearTag {
    const char* pcOpen;
    const char* pcClose;
};

// Tried in this order, openers with exact letter case.
const ClearTag kClearTags[] = {
    {"<![CDATA[", "]]>"},
    {"<!DOCTYPE", ">"},
    {"<!--", "-->"},
    {"<PRE>", "</PRE>"},
};
// These references depend on the order of the table above. ParseClear compares addresses with
// kDoctype, which works because NextToken stores a pointer to the table entry itself.
const ClearTag& kDoctype = kClearTags[1];
const ClearTag& kComment = kClearTags[2];
const char kDoctypeSubsetClose[] = "]>";

// The kinds for quotes, "=", ">" and "/>" matter inside a tag. In content they change nothing and
// stay part of the pending text, so a = "b" between two tags is kept as written.
enum TokenType {
    eTokenText,
    eTokenQuotedText,
    eTokenTagStart,     // <
    eTokenTagEnd,       // </
    eTokenCloseTag,     // >
    eTokenEquals,       // =
    eTokenDeclaration,  // <?
    eTokenShortHandClose,
    eTokenClear,
    eTokenEnd,
};

// A slice of the source text, not NUL-terminated, so nLength must go along with pcStart. poClear
// is set for eTokenClear and null otherwise.
struct Token {
    const char* pcStart;
    int nLength;
    TokenType eType;
    const ClearTag* poClear;
};

// Parse state of one parseString call.
struct XML {
    const char* pcText;
    const char* pcPendingText;  // start of the text not yet stored, null when none
    // Offset of the next character to read. NextToken moves it past the token it returns.
    int nIndex;
    // Has a meaning only while eError is eXMLErrorMissingEndTag.
    int nIndexMissingEndTag;
    XMLError eError;
    const char* pcEndTag;  // an end tag that closed an inner element and still looks for its own
    // Doubles as the flag: above 0 means that the end tag in pcEndTag is still unclaimed. Claiming
    // it resets this length and leaves the pointer alone.
    int nEndTagLength;
    // True until the first ParseElement call, which is the one for the top node.
    bool bFirst;
    // Number of elements currently open below the top node.
    int nDepth;
};

// Returns false so that parse functions can store the error and stop in a single return statement.
bool Fail(XML& oXml, XMLError eError) {
    oXml.eError = eError;
    return false;
}

// A missing end tag is a warning and the parse goes on. The first one keeps its position, and an
// error already set is not overwritten.
void RecordMissingEndTag(XML& oXml) {
    if (oXml.eError == eXMLErrorNone) {
        oXml.eError = eXMLErrorMissingEndTag;
        oXml.nIndexMissingEndTag = oXml.nIndex;
    }
}

// Returns the next token and moves nIndex behind it. Leading white space is skipped and belongs to
// no token; content does not lose it, because stored text is cut from the source between two
// positions.
Token NextToken(XML& oXml) {
    const char* pcText = oXml.pcText;
    int i = oXml.nIndex;
    while (IsWhiteSpace(pcText[i])) {
        ++i;
    }
    Token oToken{pcText + i, 0, eTokenText, nullptr};
    const char c = pcText[i];
    switch (c) {
        case '\0':
            oToken.eType = eTokenEnd;
            oXml.nIndex = i;
            return oToken;
        case '<':
            // The raw section openers have to be tried before the plain "<". Otherwise "<!--"
            // would be taken as the start of a tag with the name "!--".
            for (const ClearTag& oTag : kClearTags) {
                const size_t nOpen = strlen(oTag.pcOpen);
                if (strncmp(pcText + i, oTag.pcOpen, nOpen) == 0) {
                    oToken.eType = eTokenClear;
                    oToken.poClear = &oTag;
                    oToken.nLength = static_cast<int>(nOpen);
                    oXml.nIndex = i + oToken.nLength;
                    return oToken;
                }
            }
            if (pcText[i + 1] == '/' || pcText[i + 1] == '?') {
                oToken.eType = pcText[i + 1] == '/' ? eTokenTagEnd : eTokenDeclaration;
                oToken.nLength = 2;
            } else {
                oToken.eType = eTokenTagStart;
                oToken.nLength = 1;
            }
            oXml.nIndex = i + oToken.nLength;
            return oToken;
        case '>':
        case '=':
            oToken.eType = c == '>' ? eTokenCloseTag : eTokenEquals;
            oToken.nLength = 1;
            oXml.nIndex = i + 1;
            return oToken;
        case '"':
        case '\'': {
            int j = i + 1;
            // Stopping at "<" keeps a lone quote in content, as in 'tis <b>, from swallowing
            // markup in search of a partner. When a partner is found, the token includes both
            // quotes and the caller strips them.
            while (pcText[j] != '\0' && pcText[j] != c && pcText[j] != '<') {
                j += CharLength(pcText + j);
            }
            if (pcText[j] == c) {
                oToken.eType = eTokenQuotedText;
                oToken.nLength = j + 1 - i;
                oXml.nIndex = j + 1;
                return oToken;
            }
            break;  // no closing quote before markup: plain text from the quote on
        }
        case '/':
            // A slash ends a token only together with ">". In a/b it is an ordinary character,
            // while <br/> gives "br" and then "/>".
            if (pcText[i + 1] == '>') {
                oToken.eType = eTokenShortHandClose;
                oToken.nLength = 2;
                oXml.nIndex = i + 2;
                return oToken;
            }
            break;
        default:
            break;
    }
    int j = i;
    for (;;) {
        const char d = pcText[j];
        if (d == '\0' || IsWhiteSpace(d) || d == '<' || d == '>' || d == '=' ||
            (d == '/' && pcText[j + 1] == '>')) {
            break;
        }
        j += CharLength(pcText + j);
    }
    oToken.nLength = j - i;
    oXml.nIndex = IsWhiteSpace(pcText[j]) ? j + 1 : j;
    return oToken;
}

// Returns -1 for a character that is not a digit in the base, so letters count in hexadecimal
// references only: "&#x41;" is read and "&#A;" is refused.
int DigitValue(char c, int nBase) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (nBase == 16) {
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
    }
    return -1;
}

struct Entity {
    const char* pcName;
    char cValue;
};
// The names include "&" and ";", so a match covers the complete reference and DecodeSlice can step
// over it by the length of the name.
const Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};

// Decodes the character references of a slice into pcOut, or only measures when pcOut is null.
// Returns the decoded length, or -1 after setting the error.
int DecodeSlice(XML& oXml, const char* pcSlice, int nLength, char* pcOut) {
    int nOut = 0;
    int i = 0;
    while (i < nLength) {
        if (pcSlice[i] != '&') {
            // Moves by whole characters, so a later byte of a multi-byte character is not tested
            // for "&". The clip below keeps a character that is cut off by the slice from reading
            // beyond it.
            int nChar = CharLength(pcSlice + i);
            if (i + nChar > nLength) {
                nChar = nLength - i;
            }
            if (pcOut) {
                memcpy(pcOut + nOut, pcSlice + i, static_cast<size_t>(nChar));
            }
            nOut += nChar;
            i += nChar;
            continue;
        }
        char cValue = 0;
        // Numeric reference. "&#65;" builds 6, then 65, and "&#x41;" builds 4, then 65; both give
        // 'A'.
        if (i + 1 < nLength && pcSlice[i + 1] == '#') {
            int j = i + 2;
            int nBase = 10;
            if (j < nLength && (pcSlice[j] == 'x' || pcSlice[j] == 'X')) {
                nBase = 16;
                ++j;
            }
            int nCode = 0;
            for (;; ++j) {
                // The slice ended before the ";", so the reference is incomplete.
                if (j >= nLength) {
                    Fail(oXml, eXMLErrorUnknownCharacterEntity);
                    return -1;
                }
                if (pcSlice[j] == ';') {
                    break;
                }
                const int nDigit = DigitValue(pcSlice[j], nBase);
                if (nDigit < 0) {
                    Fail(oXml, eXMLErrorUnknownCharacterEntity);
                    return -1;
                }
                // Saturate: a long run of digits must not overflow the code.
                nCode = nCode > 255 ? 256 : nCode * nBase + nDigit;
            }
            // 255 is the highest code that passes. A long run such as 9999999 goes 9, 99, 999 and
            // then stays at 256, which is refused here.
            if (nCode > 255) {
                Fail(oXml, eXMLErrorCharacterCodeAbove255);
                return -1;
            }
            cValue = static_cast<char>(nCode);
            i = j + 1;
        } else {
            const Entity* poFound = nullptr;
            for (const Entity& oEntity : kEntities) {
                const int nName = static_cast<int>(strlen(oEntity.pcName));
                // The length is compared first, so a reference cut off by the end of the slice is
                // not matched against text that lies behind it.
                if (nName <= nLength - i && NameEqualN(pcSlice + i, oEntity.pcName, nName)) {
                    poFound = &oEntity;
                    i += nName;
                    break;
                }
            }
            // An "&" that begins no known reference is an error, not plain text: "a & b" stops the
            // parse.
            if (poFound == nullptr) {
                Fail(oXml, eXMLErrorUnknownCharacterEntity);
                return -1;
            }
            cValue = poFound->cValue;
        }
        if (pcOut) {
            pcOut[nOut] = cValue;
        }
        ++nOut;
    }
    return nOut;
}

// New decoded copy of a slice, or null after setting the error.
char* DecodeCopy(XML& oXml, const char* pcSlice, int nLength) {
    // The first pass measures and reports errors, the second writes. Both run the same code on the
    // same slice, so the buffer fits exactly with one byte more for the NUL.
    const int nOut = DecodeSlice(oXml, pcSlice, nLength, nullptr);
    if (nOut < 0) {
        return nullptr;
    }
    char* pcOut = static_cast<char*>(malloc(static_cast<size_t>(nOut) + 1));
    DecodeSlice(oXml, pcSlice, nLength, pcOut);
    pcOut[nOut] = '\0';
    return pcOut;
}

// Stores the pending text, which ends at pcEnd, as a text item.
bool AddPendingText(XML& oXml, NodeData* poData, const char* pcEnd) {
    const char* pcStart = oXml.pcPendingText;
    if (pcStart == nullptr) {
        return true;
    }
    // Cleared first, so the same stretch is not stored twice. The code that goes on reading
    // content sets a new start.
    oXml.pcPendingText = nullptr;
    if (g_cDropWhiteSpace) {
        while (pcStart < pcEnd && IsWhiteSpace(*pcStart)) {
            ++pcStart;
        }
        while (pcEnd > pcStart && IsWhiteSpace(pcEnd[-1])) {
            --pcEnd;
        }
    }
    // Nothing is left, for instance between two indented tags with white space dropped. Returning
    // before the join below also means that a comment followed by no text stays in the tree.
    if (pcStart >= pcEnd) {
        return true;
    }
    char* pcText = DecodeCopy(oXml, pcStart, static_cast<int>(pcEnd - pcStart));
    if (pcText == nullptr) {
        return false;
    }
    // Length of m_pnOrder, which lists children, texts and raw sections but not attributes. The
    // join needs the last two entries, hence the test for at least 2.
    const int nOrder = poData->m_nChild + poData->m_nText + poData->m_nClear;
    if (g_cRemoveCommentsInText && poData->m_nText > 0 && poData->m_nClear > 0 && nOrder >= 2) {
        const int nLast = poData->m_pnOrder[nOrder - 1];
        const int nBefore = poData->m_pnOrder[nOrder - 2];
        // For ab<!--x-->cd the order holds the text "ab" and then the comment when "cd" arrives.
        // The comment is removed and "cd" is appended, leaving the single text "abcd". Other raw
        // sections, such as CDATA, do not join.
        if ((nLast & 3) == eNodeClear && (nBefore & 3) == eNodeText &&
            strcmp(poData->m_poClear[nLast >> 2].pcOpenTag, kComment.pcOpen) == 0) {
            // A comment inside a text disappears and the two halves of the text join.
            RemoveClear(poData, nLast >> 2);
            // A reference to the slot in the node, so the address returned by realloc is stored
            // back where the text is kept.
            char*& rpcPrevious = poData->m_ppcText[nBefore >> 2];
            const size_t nPrevious = strlen(rpcPrevious);
            const size_t nAdded = strlen(pcText);
            rpcPrevious = static_cast<char*>(realloc(rpcPrevious, nPrevious + nAdded + 1));
            memcpy(rpcPrevious + nPrevious, pcText, nAdded + 1);
            free(pcText);
            return true;
        }
    }
    InsertText(poData, pcText, -1, true);
    return true;
}

// Finds pcClose at or after pcFrom, testing only at character starts.
const char* FindCloser(const char* pcFrom, const char* pcClose) {
    const size_t nClose = strlen(pcClose);
    // In encodings such as Shift JIS the second byte of a character can equal "]", so testing at
    // byte steps could find a closer inside a character.
    for (const char* p = pcFrom; *p != '\0'; p += CharLength(p)) {
        if (strncmp(p, pcClose, nClose) == 0) {
            return p;
        }
    }
    return nullptr;
}

// Stores the text before the section first, so the two keep their order. The body is copied as it
// stands, without decoding character references, and text starts again behind the closer.
bool ParseClear(XML& oXml, NodeData* poData, const Token& oToken) {
    if (!AddPendingText(oXml, poData, oToken.pcStart)) {
        return false;
    }
    const char* pcBody = oXml.pcText + oXml.nIndex;
    const char* pcClose = oToken.poClear->pcClose;
    const char* pcEnd = nullptr;
    if (oToken.poClear == &kDoctype) {
        // A "<" before the first ">" opens an internal subset, which ends with "]>".
        for (const char* p = pcBody; *p != '\0'; p += CharLength(p)) {
            if (*p == '>') {
                pcEnd = p;
                break;
            }
            // <!DOCTYPE a> ends at its first ">". In <!DOCTYPE a [<!ENTITY b "c">]> the "<" comes
            // first, so the closer becomes "]>" and the ">" of the inner declaration stays in the
            // body.
            if (*p == '<') {
                pcClose = kDoctypeSubsetClose;
                pcEnd = FindCloser(pcBody, pcClose);
                break;
            }
        }
    } else {
        pcEnd = FindCloser(pcBody, pcClose);
    }
    // Unlike a missing end tag this stops the parse, and parseString gives up the tree if it has
    // children by then.
    if (pcEnd == nullptr) {
        return Fail(oXml, eXMLErrorUnmatchedEndClearTag);
    }
    InsertClear(poData, stringDup(pcBody, static_cast<int>(pcEnd - pcBody)), oToken.poClear->pcOpen, pcClose,
                -1, true);
    // Uses the length of the closer actually chosen, 2 for "]>" and 1 for a plain ">".
    oXml.nIndex = static_cast<int>(pcEnd - oXml.pcText) + static_cast<int>(strlen(pcClose));
    oXml.pcPendingText = oXml.pcText + oXml.nIndex;
    return true;
}

// An element name matches an end tag that begins with it, followed by a character that ends a name.
bool EndTagMatches(const char* pcName, const char* pcTag, int nTagLength) {
    if (pcName == nullptr) {
        return false;
    }
    const int nName = static_cast<int>(strlen(pcName));
    if (nName > nTagLength || !NameEqualN(pcTag, pcName, nName)) {
        return false;
    }
    // With the name "item", the tag "items" fails here because 's' follows the matched part.
    // Reading this character is within the text even when the lengths are equal, since the text
    // ends with a NUL.
    const char c = pcTag[nName];
    return IsWhiteSpace(c) || c == '/' || c == '<' || c == '>' || c == '=';
}

// Ends an element: true when it is complete.
bool CompleteElement(XML& oXml, NodeData* poData) {
    TrimArrays(poData);
    // Text after this element belongs to its parent, so the pending text starts again right behind
    // the closing tag.
    oXml.pcPendingText = oXml.pcText + oXml.nIndex;
    return true;
}

// Progress within an opening tag: waiting for an attribute name, holding a name whose value may
// follow, and past the "=" where a value is required.
enum AttributeState { eExpectName, eHaveName, eAfterEquals };

// Parses one element from just after its name (the top node: from the start of the text). Returns
// true when the element is complete, false when the text ended or an error stopped the parse.
bool ParseElement(XML& oXml, NodeData* poData) {
    bool bInContent = false;
    AttributeState eState = eExpectName;
    Token oName{nullptr, 0, eTokenText, nullptr};
    const bool bDeclaration = poData->m_cIsDeclaration != 0;
    // The top node has no tag of its own, so it starts directly in content.
    if (oXml.bFirst) {
        oXml.bFirst = false;
        bInContent = true;
        oXml.pcPendingText = oXml.pcText + oXml.nIndex;
    }
    for (;;) {
        const Token oToken = NextToken(oXml);
        if (!bInContent) {
            const bool bClose = oToken.eType == eTokenCloseTag || oToken.eType == eTokenShortHandClose;
            switch (eState) {
                case eExpectName:
                    break;
                case eHaveName:
                    // Two names in a row mean that the first has no value. In <a b c="1"> the
                    // attribute b is stored with a null value and c becomes the name being held.
                    if (oToken.eType == eTokenText) {
                        AppendAttribute(poData, stringDup(oName.pcStart, oName.nLength), nullptr, true);
                        oName = oToken;
                        continue;
                    }
                    if (oToken.eType == eTokenEquals) {
                        eState = eAfterEquals;
                        continue;
                    }
                    if (bClose) {
                        int nLength = oName.nLength;
                        // "?>" is not a token of its own, so the "?" arrives at the end of a name.
                        // In <?xml version="1.0"?> it stands alone, and removing it leaves length
                        // 0 and no attribute.
                        if (bDeclaration && nLength > 0 && oName.pcStart[nLength - 1] == '?') {
                            --nLength;
                        }
                        if (nLength > 0) {
                            AppendAttribute(poData, stringDup(oName.pcStart, nLength), nullptr, true);
                        }
                        eState = eExpectName;
                        // A declaration below the first level has no content: its ">" closes it.
                        if (bDeclaration && poData->m_poParent != nullptr &&
                            poData->m_poParent->m_poParent != nullptr) {
                            return CompleteElement(oXml, poData);
                        }
                        // Leaves the switch but not the loop pass: the same closing token is
                        // handled once more below, where it ends the tag or the element.
                        break;
                    }
                    return Fail(oXml, eXMLErrorUnexpectedToken);
                case eAfterEquals:
                    if (oToken.eType == eTokenText || oToken.eType == eTokenQuotedText) {
                        const char* pcValue = oToken.pcStart;
                        int nLength = oToken.nLength;
                        // This concerns unquoted values, as in version=1.0?>, because a quoted
                        // token ends with its quote.
                        if (bDeclaration && nLength > 0 && pcValue[nLength - 1] == '?') {
                            --nLength;
                        }
                        if (oToken.eType == eTokenQuotedText) {
                            ++pcValue;
                            nLength -= 2;
                        }
                        // Values are decoded before they are stored, while attribute names are
                        // copied as written. A bad reference in a value stops the parse.
                        char* pcDecoded = DecodeCopy(oXml, pcValue, nLength);
                        if (pcDecoded == nullptr) {
                            return false;
                        }
                        AppendAttribute(poData, stringDup(oName.pcStart, oName.nLength), pcDecoded, true);
                        eState = eExpectName;
                        continue;
                    }
                    return Fail(oXml, eXMLErrorUnexpectedToken);
            }
            if (oToken.eType == eTokenText) {
                oName = oToken;
                eState = eHaveName;
                continue;
            }
            if (oToken.eType == eTokenShortHandClose) {
                return CompleteElement(oXml, poData);
            }
            if (oToken.eType == eTokenCloseTag) {
                bInContent = true;
                oXml.pcPendingText = oXml.pcText + oXml.nIndex;
                continue;
            }
            return Fail(oXml, eXMLErrorUnexpectedToken);
        }

        switch (oToken.eType) {
            case eTokenEnd:
                // The top node has no end tag, and a declaration at the first level takes the rest
                // of the document as its content. Neither gives a warning when the text ends.
                if (!bDeclaration && poData->m_poParent != nullptr) {
                    RecordMissingEndTag(oXml);
                }
                // The result can be ignored because the parse stops either way, and a decoding
                // error is already recorded in oXml.
                AddPendingText(oXml, poData, oXml.pcText + oXml.nIndex);
                return false;
            case eTokenTagStart:
            case eTokenDeclaration: {
                if (!AddPendingText(oXml, poData, oToken.pcStart)) {
                    return false;
                }
                const Token oTagName = NextToken(oXml);
                if (oTagName.eType != eTokenText) {
                    return Fail(oXml, eXMLErrorMissingTagName);
                }
                // A first-level element sees depth 0 here and level 256 sees 255. Level 257 sees
                // 256 and is refused before a node is created for it.
                if (oXml.nDepth >= XML_MAX_NESTING_DEPTH) {
                    return Fail(oXml, eXMLErrorNestingTooDeep);
                }
                NodeData* poChild = NewNodeData(stringDup(oTagName.pcStart, oTagName.nLength),
                                                oToken.eType == eTokenDeclaration ? 1 : 0);
                // The child is attached before its content is read. What was read up to an early
                // end of the text therefore stays in the tree, and the parent tests inside the
                // nested call have their links.
                InsertChild(poData, poChild, -1, true);
                ++oXml.nDepth;
                const bool bComplete = ParseElement(oXml, poChild);
                --oXml.nDepth;
                if (!bComplete) {
                    return false;
                }
                // The child ended at a tag that was not its own. For <a><b></a>, b records the
                // warning and completes, then a claims the tag and completes as well. An element
                // that does not match completes too and passes the tag up; when it reaches the top
                // node unclaimed, the parse fails.
                if (oXml.nEndTagLength > 0) {
                    if (poData->m_poParent == nullptr) {
                        return Fail(oXml, eXMLErrorUnmatchedEndTag);
                    }
                    if (EndTagMatches(poData->m_pcName, oXml.pcEndTag, oXml.nEndTagLength)) {
                        oXml.nEndTagLength = 0;
                    }
                    // CompleteElement is not needed here, as the inner element has already set
                    // pcPendingText and the reading index has not moved since.
                    TrimArrays(poData);
                    return true;
                }
                continue;
            }
            case eTokenTagEnd: {
                if (!AddPendingText(oXml, poData, oToken.pcStart)) {
                    return false;
                }
                const Token oTagName = NextToken(oXml);
                if (oTagName.eType != eTokenText || NextToken(oXml).eType != eTokenCloseTag) {
                    return Fail(oXml, eXMLErrorMissingEndTagName);
                }
                // The tag belongs to some outer element, so it is kept for the levels above while
                // this element ends here.
                if (poData->m_poParent == nullptr ||
                    !EndTagMatches(poData->m_pcName, oTagName.pcStart, oTagName.nLength)) {
                    RecordMissingEndTag(oXml);
                    oXml.pcEndTag = oTagName.pcStart;
                    oXml.nEndTagLength = oTagName.nLength;
                }
                return CompleteElement(oXml, poData);
            }
            case eTokenClear:
                if (!ParseClear(oXml, poData, oToken)) {
                    return false;
                }
                continue;
            default:
                if (oXml.pcPendingText == nullptr) {
                    oXml.pcPendingText = oToken.pcStart;
                }
                continue;
        }
    }
}

// Line and column of a position: both from 1, a multi-byte character counts as one column.
void CountLineColumn(const char* pcText, int nPosition, XMLResults* poResults) {
    poResults->nLine = 1;
    poResults->nColumn = 1;
    for (const char* p = pcText; p < pcText + nPosition && *p != '\0'; p += CharLength(p)) {
        if (*p == '\n') {
            ++poResults->nLine;
            poResults->nColumn = 1;
        } else {
            ++poResults->nColumn;
        }
    }
}

}  // namespace

// Names, values and texts in the returned tree are copies, so pcText can be released afterwards,
// as parseFile does. Two warnings, a missing end tag and no tag found, still return a tree; other
// errors return the empty node.
XMLNode XMLNode::parseString(const char* pcText, const char* pcTag, XMLResults* poResults) {
    if (pcText == nullptr) {
        if (poResults) {
            *poResults = {eXMLErrorNoElements, 0, 0};
        }
        return XMLNode();
    }
    XML oXml{pcText, nullptr, 0, 0, eXMLErrorNone, nullptr, 0, true, 0};
    XMLNode oResult = XMLNodeAccess::Adopt(NewNodeData(nullptr, 0));
    ParseElement(oXml, XMLNodeAccess::Data(oResult));

    XMLError eError = oXml.eError;
    int nPosition = eError == eXMLErrorMissingEndTag ? oXml.nIndexMissingEndTag : oXml.nIndex;
    // Without a child element this code replaces whatever was recorded before. The text "hello"
    // thus gives the nameless top node holding that text, together with this error.
    if (oResult.nChildNode() == 0) {
        eError = eXMLErrorNoXMLTagFound;
        nPosition = oXml.nIndex;
    }
    // The top node is dropped when one element is its whole content. For <!--x--><a/> it stays,
    // because the comment would be lost otherwise.
    if (oResult.nChildNode() == 1 && oResult.nElement() == 1) {
        oResult = oResult.getChildNode(0);
    }
    bool bCountPosition = eError != eXMLErrorNone;
    if (eError == eXMLErrorNone || eError == eXMLErrorMissingEndTag || eError == eXMLErrorNoXMLTagFound) {
        // The result itself may already be the wanted element. If not, its direct children are
        // searched, which finds the root element when the result is a first-level declaration that
        // holds it.
        if (pcTag != nullptr && *pcTag != '\0' && !NameEqual(oResult.getName(), pcTag)) {
            oResult = oResult.getChildNode(pcTag);
            if (oResult.isEmpty()) {
                eError = eXMLErrorFirstTagNotFound;
                // The text was read without trouble, so there is no position to report and line
                // and column stay 0.
                bCountPosition = false;
            }
        }
    } else {
        oResult = XMLNode();
    }
    if (poResults) {
        *poResults = {eError, 0, 0};
        if (bCountPosition) {
            CountLineColumn(pcText, nPosition, poResults);
        }
    }
    return oResult;
}

XMLNode XMLNode::parseFile(const char* pcFileName, const char* pcTag, XMLResults* poResults) {
    if (poResults) {
        *poResults = {eXMLErrorNone, 0, 0};
    }
    FILE* poFile = pcFileName ? fopen(pcFileName, "rb") : nullptr;
    if (poFile == nullptr) {
        if (poResults) {
            poResults->eError = eXMLErrorFileNotFound;
        }
        return XMLNode();
    }
    // Stays -1 if seeking fails, so that failure ends up in the same branch as an empty file.
    long lSize = -1;
    if (fseek(poFile, 0, SEEK_END) == 0) {
        lSize = ftell(poFile);
        rewind(poFile);
    }
    if (lSize <= 0) {
        fclose(poFile);
        if (poResults) {
            poResults->eError = eXMLErrorEmpty;
        }
        return XMLNode();
    }
    // Four NULs behind the text, as a multi-byte lead byte at the end may look that far.
    unsigned char* pucBuffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(lSize) + 4));
    const size_t nRead = fread(pucBuffer, 1, static_cast<size_t>(lSize), poFile);
    fclose(poFile);
    // Placed by the count really read, so after a short read the text ends at its last byte and
    // not at unset memory.
    memset(pucBuffer + nRead, 0, 4);
    const char* pcText = reinterpret_cast<const char*>(pucBuffer);
    // Skips the UTF-8 byte order mark, which would otherwise be read as text before the first tag.
    // Reported columns start behind it.
    if (nRead >= 3 && pucBuffer[0] == 0xEF && pucBuffer[1] == 0xBB && pucBuffer[2] == 0xBF) {
        pcText += 3;
    }
    XMLNode oResult = parseString(pcText, pcTag, poResults);
    free(pucBuffer);
    return oResult;
}

// Meant for files the program cannot do without: if parseFile reports an error, a warning
// included, it prints a message and ends the process with status 255.
XMLNode XMLNode::openFileHelper(const char* pcFileName, const char* pcTag) {
    FILE* poFile = pcFileName ? fopen(pcFileName, "rb") : nullptr;
    if (poFile != nullptr) {
        // The head of the file is enough for guessing the encoding, and parseFile opens the file
        // again to read it from the start.
        char acHead[200];
        const size_t nRead = fread(acHead, 1, sizeof(acHead), poFile);
        fclose(poFile);
        const XMLCharEncoding eGuess = guessCharEncoding(acHead, static_cast<int>(nRead), 1);
        if (eGuess != eCharEncodingUnknown) {
            // Passes the current values of the other options back, so only the encoding changes.
            // The options are process-wide, so the guess also applies to later parses.
            setGlobalOptions(eGuess, g_cGuessWideChar, g_cDropWhiteSpace, g_cRemoveCommentsInText);
        }
    }
    XMLResults oResults;
    XMLNode oResult = parseFile(pcFileName, pcTag, &oResults);
    if (oResults.eError != eXMLErrorNone) {
        const bool bTag = oResults.eError == eXMLErrorFirstTagNotFound;
        printf("XML Parsing error inside file '%s'.\n%s\nAt line %i, column %i.\n%s%s%s",
               pcFileName ? pcFileName : "", getError(oResults.eError), oResults.nLine, oResults.nColumn,
               bTag ? "First Tag should be '" : "", bTag && pcTag ? pcTag : "", bTag ? "'.\n" : "");
        exit(255);
    }
    return oResult;
}
