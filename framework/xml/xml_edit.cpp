// Building and changing trees. The _WOSD forms take over malloc'ed texts; the plain forms copy theirs.
#include <cstdlib>
#include <cstring>

#include "xml/xml_internal.h"

using namespace xml_detail;

namespace {

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";

// The editing operations append in place of an out-of-range position.
int NormalisePosition(const NodeData* poData, int nPos) {
    // Attributes are not counted, since positions refer to the order of children, texts and
    // clears. With 3 items, positions 0 to 2 are kept, while 3 and above become -1, just like a
    // negative position.
    const int nCount = poData->m_nChild + poData->m_nText + poData->m_nClear;
    return (nPos < 0 || nPos >= nCount) ? -1 : nPos;
}

// Climbs from poOf through the parent links to the top. The climb starts at poOf itself, so a node
// counts as its own ancestor, which is what lets addChild refuse to attach a node to itself.
bool IsSelfOrAncestor(const NodeData* poNode, const NodeData* poOf) {
    for (const NodeData* p = poOf; p != nullptr; p = p->m_poParent) {
        if (p == poNode) {
            return true;
        }
    }
    return false;
}

// Returns the first match, or -1 when there is none. A null name also gives -1 because the loop
// never starts.
int FindAttribute(const NodeData* poData, const char* pcName) {
    for (int i = 0; pcName != nullptr && i < poData->m_nAttribute; ++i) {
        if (NameEqual(poData->m_poAttribute[i].pcName, pcName)) {
            return i;
        }
    }
    return -1;
}

// Replaces an owned text unless it is the same pointer.
void ReplaceText(char*& rpcSlot, char* pcNew) {
    // Passing back the pointer the slot already holds must change nothing: freeing it first would
    // leave the slot pointing at released memory. A null pcNew empties the slot.
    if (rpcSlot != pcNew) {
        free(rpcSlot);
        rpcSlot = pcNew;
    }
}

}  // namespace

XMLNode XMLNode::createXMLTopNode_WOSD(char* pcName, char cIsDeclaration) {
    // NewNodeData already counts one reference for its first holder, so Adopt hands that one to
    // the returned handle instead of counting another.
    return XMLNodeAccess::Adopt(NewNodeData(pcName, cIsDeclaration));
}

XMLNode XMLNode::createXMLTopNode(const char* pcName, char cIsDeclaration) {
    return createXMLTopNode_WOSD(stringDup(pcName), cIsDeclaration);
}

XMLNode XMLNode::addChild_WOSD(char* pcName, char cIsDeclaration, int nPos) {
    if (m_poData == nullptr) {
        // The name belongs to this call even when nothing is added, so it must be freed here or it
        // would leak. The other _WOSD methods keep the same rule on their early returns.
        free(pcName);
        return XMLNode();
    }
    NodeData* poChild = NewNodeData(pcName, cIsDeclaration);
    InsertChild(m_poData, poChild, NormalisePosition(m_poData, nPos), false);
    // The reference counted by NewNodeData has become the parent's, so the handle is not made with
    // Adopt; that would give one reference two owners.
    return XMLNode(poChild);
}

XMLNode XMLNode::addChild(const char* pcName, char cIsDeclaration, int nPos) {
    return addChild_WOSD(stringDup(pcName), cIsDeclaration, nPos);
}

XMLNode XMLNode::addChild(XMLNode oNode, int nPos) {
    NodeData* poNode = oNode.m_poData;
    // Attaching a node below itself would make a cycle that is never freed and never ends writing.
    if (m_poData == nullptr || poNode == nullptr || IsSelfOrAncestor(poNode, m_poData)) {
        return XMLNode();
    }
    if (poNode->m_pcName == nullptr) {
        // An unnamed node hands over its children, in order.
        while (poNode->m_nChild > 0) {
            // Index 0 is right on each pass, because DetachChild closes the gap and the next child
            // moves down. Only children move; the unnamed node keeps its texts, clears and
            // attributes.
            NodeData* poChild = poNode->m_ppoChild[0];
            DetachChild(poChild);
            // No RetainData is needed: the reference of the old parent comes out of DetachChild
            // and goes straight to the new one.
            InsertChild(m_poData, poChild, NormalisePosition(m_poData, nPos), false);
            // Stepping on keeps the children in sequence: p and q inserted at 0 land at 0 and 1,
            // where a fixed position would reverse them. A negative position stays as it is and
            // appends each time.
            if (nPos >= 0) {
                ++nPos;
            }
        }
        return oNode;
    }
    if (poNode->m_poParent == m_poData) {
        // nPos counts the order as it was before the node left it.
        const int nOld = positionOfChildNode(oNode);
        // Leaving shifts later items down by one. Moving a (position 0) to 2 in a b c d makes nPos
        // 1; once b c d remain, inserting at 1 gives b a c d. A target at or before the old place
        // needs no change.
        if (nPos > nOld) {
            --nPos;
        }
    }
    if (poNode->m_poParent != nullptr) {
        DetachChild(poNode);  // the former parent's reference passes to this node
    } else {
        // A node without a parent has no such reference to pass on, so one is added for the new
        // parent; InsertChild expects it to be counted already.
        RetainData(poNode);
    }
    InsertChild(m_poData, poNode, NormalisePosition(m_poData, nPos), false);
    return oNode;
}

XMLAttribute* XMLNode::addAttribute_WOSD(char* pcName, char* pcValue) {
    // A name is required, but a null value is let through. On refusal both texts are freed and the
    // shared empty attribute is returned, so the result is not null.
    if (m_poData == nullptr || pcName == nullptr) {
        free(pcName);
        free(pcValue);
        return &emptyXMLAttribute;
    }
    return AppendAttribute(m_poData, pcName, pcValue, false);
}

XMLAttribute* XMLNode::addAttribute(const char* pcName, const char* pcValue) {
    return addAttribute_WOSD(stringDup(pcName), stringDup(pcValue));
}

const char* XMLNode::addText_WOSD(char* pcText, int nPos) {
    if (m_poData == nullptr || pcText == nullptr) {
        free(pcText);
        return nullptr;
    }
    return InsertText(m_poData, pcText, NormalisePosition(m_poData, nPos), false);
}

const char* XMLNode::addText(const char* pcText, int nPos) {
    return addText_WOSD(stringDup(pcText), nPos);
}

XMLClear* XMLNode::addClear_WOSD(char* pcValue, const char* pcOpenTag, const char* pcCloseTag, int nPos) {
    if (m_poData == nullptr || pcValue == nullptr) {
        free(pcValue);
        return &emptyXMLClear;
    }
    // The two tags default separately, so a caller who passes only an opening tag gets the CDATA
    // closing tag with it.
    if (pcOpenTag == nullptr) {
        pcOpenTag = kCdataOpen;
    }
    if (pcCloseTag == nullptr) {
        pcCloseTag = kCdataClose;
    }
    return InsertClear(m_poData, pcValue, pcOpenTag, pcCloseTag, NormalisePosition(m_poData, nPos), false);
}

XMLClear* XMLNode::addClear(const char* pcValue, const char* pcOpenTag, const char* pcCloseTag, int nPos) {
    return addClear_WOSD(stringDup(pcValue), pcOpenTag, pcCloseTag, nPos);
}

const char* XMLNode::updateName_WOSD(char* pcName) {
    if (m_poData == nullptr) {
        free(pcName);
        return nullptr;
    }
    // A null name is stored too and leaves the node unnamed; addChild then moves its children
    // instead of the node itself.
    ReplaceText(m_poData->m_pcName, pcName);
    return m_poData->m_pcName;
}

const char* XMLNode::updateName(const char* pcName) {
    return updateName_WOSD(stringDup(pcName));
}

XMLAttribute* XMLNode::updateAttribute_WOSD(char* pcValue, char* pcNewName, int nIndex) {
    if (m_poData == nullptr || nIndex < 0) {
        free(pcValue);
        free(pcNewName);
        return &emptyXMLAttribute;
    }
    // An index past the end turns the update into an addition, which is possible only with a new
    // name. Without one the value is dropped.
    if (nIndex >= m_poData->m_nAttribute) {
        if (pcNewName != nullptr) {
            return addAttribute_WOSD(pcNewName, pcValue);
        }
        free(pcValue);
        return &emptyXMLAttribute;
    }
    XMLAttribute* poAttribute = &m_poData->m_poAttribute[nIndex];
    // The value is replaced even by null, whereas a null new name keeps the old one.
    ReplaceText(poAttribute->pcValue, pcValue);
    if (pcNewName != nullptr) {
        ReplaceText(poAttribute->pcName, pcNewName);
    }
    // This points into the node's own attribute array, so don't hold on to it across edits that
    // add or remove attributes.
    return poAttribute;
}

XMLAttribute* XMLNode::updateAttribute_WOSD(char* pcValue, char* pcNewName, const char* pcOldName) {
    if (m_poData == nullptr) {
        free(pcValue);
        free(pcNewName);
        return &emptyXMLAttribute;
    }
    const int nIndex = FindAttribute(m_poData, pcOldName);
    if (nIndex >= 0) {
        return updateAttribute_WOSD(pcValue, pcNewName, nIndex);
    }
    // When nothing matches, the new name is used, or else a copy of the old one, because pcOldName
    // is only borrowed and the attribute must own its name.
    return addAttribute_WOSD(pcNewName != nullptr ? pcNewName : stringDup(pcOldName), pcValue);
}

XMLAttribute* XMLNode::updateAttribute_WOSD(XMLAttribute* poNew, XMLAttribute* poOld) {
    if (poNew == nullptr) {
        return &emptyXMLAttribute;
    }
    if (poOld == nullptr) {
        return addAttribute_WOSD(poNew->pcName, poNew->pcValue);
    }
    // The old name is read only for the lookup, before any text is replaced, so poOld may point at
    // an attribute of this same node.
    return updateAttribute_WOSD(poNew->pcValue, poNew->pcName, poOld->pcName);
}

XMLAttribute* XMLNode::updateAttribute(const char* pcValue, const char* pcNewName, int nIndex) {
    return updateAttribute_WOSD(stringDup(pcValue), stringDup(pcNewName), nIndex);
}

XMLAttribute* XMLNode::updateAttribute(const char* pcValue, const char* pcNewName, const char* pcOldName) {
    return updateAttribute_WOSD(stringDup(pcValue), stringDup(pcNewName), pcOldName);
}

XMLAttribute* XMLNode::updateAttribute(XMLAttribute* poNew, XMLAttribute* poOld) {
    if (poNew == nullptr) {
        return &emptyXMLAttribute;
    }
    // The struct is temporary, but its two copied texts pass to the node or are freed by the call,
    // so nothing is left to release here.
    XMLAttribute oCopy = {stringDup(poNew->pcName), stringDup(poNew->pcValue)};
    return updateAttribute_WOSD(&oCopy, poOld);
}

const char* XMLNode::updateText_WOSD(char* pcText, int nIndex) {
    if (m_poData == nullptr || pcText == nullptr || nIndex < 0) {
        free(pcText);
        return nullptr;
    }
    if (nIndex >= m_poData->m_nText) {
        return addText_WOSD(pcText);
    }
    // Only the text in the slot changes; its index and its place in the content order stay as they
    // were.
    ReplaceText(m_poData->m_ppcText[nIndex], pcText);
    return pcText;
}

const char* XMLNode::updateText_WOSD(char* pcText, const char* pcOldText) {
    if (m_poData == nullptr) {
        free(pcText);
        return nullptr;
    }
    const int nIndex = indexText(pcOldText);
    return nIndex >= 0 ? updateText_WOSD(pcText, nIndex) : addText_WOSD(pcText);
}

const char* XMLNode::updateText(const char* pcText, int nIndex) {
    return updateText_WOSD(stringDup(pcText), nIndex);
}

const char* XMLNode::updateText(const char* pcText, const char* pcOldText) {
    // The copy is made before the old text is freed, so pcText may be the very text that is being
    // replaced.
    return updateText_WOSD(stringDup(pcText), pcOldText);
}

XMLClear* XMLNode::updateClear_WOSD(char* pcValue, int nIndex) {
    if (m_poData == nullptr || pcValue == nullptr || nIndex < 0) {
        free(pcValue);
        return &emptyXMLClear;
    }
    if (nIndex >= m_poData->m_nClear) {
        return addClear_WOSD(pcValue);
    }
    XMLClear* poClear = &m_poData->m_poClear[nIndex];
    // The tags stay as they are, so a comment updated this way remains a comment.
    ReplaceText(poClear->pcValue, pcValue);
    return poClear;
}

XMLClear* XMLNode::updateClear_WOSD(char* pcValue, const char* pcOldValue) {
    if (m_poData == nullptr) {
        free(pcValue);
        return &emptyXMLClear;
    }
    const int nIndex = indexClear(pcOldValue);
    return nIndex >= 0 ? updateClear_WOSD(pcValue, nIndex) : addClear_WOSD(pcValue);
}

XMLClear* XMLNode::updateClear_WOSD(XMLClear* poNew, XMLClear* poOld) {
    if (poNew == nullptr) {
        return &emptyXMLClear;
    }
    // Unlike updateAttribute_WOSD, which adds when there is no old item, this drops the new value.
    if (poOld == nullptr) {
        free(poNew->pcValue);
        return &emptyXMLClear;
    }
    // Only the value of poNew is used; its tags are ignored, also when the old value is not found
    // and a new clear is added.
    return updateClear_WOSD(poNew->pcValue, poOld->pcValue);
}

XMLClear* XMLNode::updateClear(const char* pcValue, int nIndex) {
    return updateClear_WOSD(stringDup(pcValue), nIndex);
}

XMLClear* XMLNode::updateClear(const char* pcValue, const char* pcOldValue) {
    return updateClear_WOSD(stringDup(pcValue), pcOldValue);
}

XMLClear* XMLNode::updateClear(XMLClear* poNew, XMLClear* poOld) {
    if (poNew == nullptr || poOld == nullptr) {
        return &emptyXMLClear;
    }
    return updateClear_WOSD(stringDup(poNew->pcValue), poOld->pcValue);
}

void XMLNode::deleteAttribute(int nIndex) {
    if (nIndex >= 0 && nIndex < nAttribute()) {
        RemoveAttribute(m_poData, nIndex);
    }
}

void XMLNode::deleteAttribute(const char* pcName) {
    if (m_poData != nullptr) {
        // A missing name gives -1, which the index form ignores.
        deleteAttribute(FindAttribute(m_poData, pcName));
    }
}

void XMLNode::deleteAttribute(XMLAttribute* poAttribute) {
    if (poAttribute != nullptr) {
        // The match is by name and not by address, so the caller may pass a struct of its own; the
        // first attribute with that name goes.
        deleteAttribute(poAttribute->pcName);
    }
}

void XMLNode::deleteText(int nIndex) {
    if (nIndex >= 0 && nIndex < nText()) {
        RemoveText(m_poData, nIndex);
    }
}

void XMLNode::deleteText(const char* pcText) {
    deleteText(indexText(pcText));
}

void XMLNode::deleteClear(int nIndex) {
    if (nIndex >= 0 && nIndex < nClear()) {
        RemoveClear(m_poData, nIndex);
    }
}

void XMLNode::deleteClear(const char* pcValue) {
    deleteClear(indexClear(pcValue));
}

void XMLNode::deleteClear(XMLClear* poClear) {
    if (poClear != nullptr) {
        deleteClear(poClear->pcValue);
    }
}

void XMLNode::deleteNodeContent() {
    if (m_poData == nullptr) {
        return;
    }
    if (m_poData->m_poParent != nullptr) {
        // Detaching must come first: it hands over the parent's reference, which is then dropped.
        // The handle's own reference keeps the data alive for FreeContents below.
        DetachChild(m_poData);
        ReleaseData(m_poData);  // the parent's reference; this handle still holds one
    }
    FreeContents(m_poData, true);
}

namespace {

// Copies a subtree by recursion, as deep as the tree itself. Each new node starts with one
// reference: the root's goes to the handle made in deepCopy, a child's to its entry in the
// parent's array.
NodeData* CopyData(const NodeData* poFrom) {
    NodeData* poTo = NewNodeData(stringDup(poFrom->m_pcName), poFrom->m_cIsDeclaration);
    poTo->m_nChild = poFrom->m_nChild;
    poTo->m_nText = poFrom->m_nText;
    poTo->m_nClear = poFrom->m_nClear;
    poTo->m_nAttribute = poFrom->m_nAttribute;
    const int nOrder = poFrom->m_nChild + poFrom->m_nText + poFrom->m_nClear;
    if (nOrder > 0) {
        poTo->m_pnOrder = static_cast<int*>(malloc(sizeof(int) * static_cast<size_t>(nOrder)));
        // The entries hold array indexes and kinds, not pointers, so they stay valid as long as
        // the arrays below keep the same sequence. Text 1, for example, is 1 * 4 + 2 = 6 in both
        // trees.
        memcpy(poTo->m_pnOrder, poFrom->m_pnOrder, sizeof(int) * static_cast<size_t>(nOrder));
    }
    if (poFrom->m_nAttribute > 0) {
        poTo->m_poAttribute = static_cast<XMLAttribute*>(
            malloc(sizeof(XMLAttribute) * static_cast<size_t>(poFrom->m_nAttribute)));
        for (int i = 0; i < poFrom->m_nAttribute; ++i) {
            poTo->m_poAttribute[i].pcName = stringDup(poFrom->m_poAttribute[i].pcName);
            poTo->m_poAttribute[i].pcValue = stringDup(poFrom->m_poAttribute[i].pcValue);
        }
    }
    if (poFrom->m_nText > 0) {
        poTo->m_ppcText = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(poFrom->m_nText)));
        for (int i = 0; i < poFrom->m_nText; ++i) {
            poTo->m_ppcText[i] = stringDup(poFrom->m_ppcText[i]);
        }
    }
    if (poFrom->m_nClear > 0) {
        poTo->m_poClear =
            static_cast<XMLClear*>(malloc(sizeof(XMLClear) * static_cast<size_t>(poFrom->m_nClear)));
        for (int i = 0; i < poFrom->m_nClear; ++i) {
            poTo->m_poClear[i] = poFrom->m_poClear[i];  // the tags are shared
            // The struct assignment also copied the pointer to the source's value. It must be
            // replaced, or both nodes would free the same text.
            poTo->m_poClear[i].pcValue = stringDup(poFrom->m_poClear[i].pcValue);
        }
    }
    if (poFrom->m_nChild > 0) {
        poTo->m_ppoChild =
            static_cast<NodeData**>(malloc(sizeof(NodeData*) * static_cast<size_t>(poFrom->m_nChild)));
        for (int i = 0; i < poFrom->m_nChild; ++i) {
            poTo->m_ppoChild[i] = CopyData(poFrom->m_ppoChild[i]);
            // The link must lead to the copy, or climbing from a copied child would end up in the
            // source tree.
            poTo->m_ppoChild[i]->m_poParent = poTo;
        }
    }
    return poTo;
}

}  // namespace

XMLNode XMLNode::deepCopy() const {
    return m_poData ? XMLNodeAccess::Adopt(CopyData(m_poData)) : XMLNode();
}
