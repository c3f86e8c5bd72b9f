// Node data: reference counts, release, and the item arrays with their content order.
#include <cstdlib>
#include <cstring>

#include "xml/xml_internal.h"

namespace xml_detail {

namespace {

// Makes room for one more entry. While parsing the capacity is the count rounded up to the block;
// editing (block 1) reallocates every time, so the rule holds for both.
template <typename T>
void GrowArray(T** ppArray, int nCount, int nBlock) {
    // nCount is the count before the new entry is added. With a block of 8, the array is resized
    // at counts 0, 8 and 16, to 8, 16 and 24 entries, and the calls between use the spare room.
    if (nCount % nBlock == 0) {
        *ppArray = static_cast<T*>(realloc(*ppArray, sizeof(T) * static_cast<size_t>(nCount + nBlock)));
    }
}

// Cuts an array down to its exact count. Zero is handled apart because the result of realloc with
// size 0 depends on the C library; here it must leave a null pointer that GrowArray can start from
// again.
template <typename T>
void TrimArray(T** ppArray, int nCount) {
    if (nCount == 0) {
        free(*ppArray);
        *ppArray = nullptr;
    } else {
        *ppArray = static_cast<T*>(realloc(*ppArray, sizeof(T) * static_cast<size_t>(nCount)));
    }
}

// Moves entries [nIndex, nCount) up by one to free slot nIndex (the array has room for nCount + 1).
template <typename T>
void OpenSlot(T* pArray, int nIndex, int nCount) {
    // The two ranges overlap, so this has to be memmove. With nIndex equal to nCount nothing moves
    // and the slot is the one at the end.
    memmove(pArray + nIndex + 1, pArray + nIndex, sizeof(T) * static_cast<size_t>(nCount - nIndex));
}

// Removes entry nIndex of an array of nCount entries.
template <typename T>
void CloseSlot(T* pArray, int nIndex, int nCount) {
    // nCount is the count before the removal. For the last entry the length is zero and nothing
    // moves.
    memmove(pArray + nIndex, pArray + nIndex + 1, sizeof(T) * static_cast<size_t>(nCount - nIndex - 1));
}

int ItemBlock(bool bParsing) {
    return bParsing ? GROW_PARSE_ITEMS : GROW_EDIT;
}

// Gives the length of m_pnOrder, which isn't stored anywhere. It is derived from the three counts,
// so a count and the order array have to change together. Attributes have no entry there.
int OrderCount(const NodeData* poData) {
    return poData->m_nChild + poData->m_nText + poData->m_nClear;
}

}  // namespace

// Compares without regard to ASCII case. Two nulls are equal, and null differs from any string,
// even an empty one. The loop stops at the first difference or at the end of pcA, and the last
// comparison decides: "ab" against "ABC" stops at the terminator against 'C' and gives false.
bool NameEqual(const char* pcA, const char* pcB) {
    if (pcA == nullptr || pcB == nullptr) {
        return pcA == pcB;
    }
    while (*pcA != '\0' && LowerAscii(*pcA) == LowerAscii(*pcB)) {
        ++pcA;
        ++pcB;
    }
    return LowerAscii(*pcA) == LowerAscii(*pcB);
}

// Compares at most nLength characters, without regard to ASCII case. Strings that both end earlier
// are equal, so "ab" and "AB" match with a length of 5. A length of 0 matches without reading
// either pointer; otherwise both must be non-null.
bool NameEqualN(const char* pcA, const char* pcB, int nLength) {
    for (int i = 0; i < nLength; ++i) {
        if (LowerAscii(pcA[i]) != LowerAscii(pcB[i])) {
            return false;
        }
        if (pcA[i] == '\0') {
            return true;
        }
    }
    return true;
}

// Takes over pcName, which FreeContents later passes to free, so it must come from malloc or be
// null. The zeroed block gives empty arrays, and the count of 1 is the caller's reference.
NodeData* NewNodeData(char* pcName, char cIsDeclaration) {
    NodeData* poData = static_cast<NodeData*>(calloc(1, sizeof(NodeData)));
    poData->m_pcName = pcName;
    poData->m_cIsDeclaration = cIsDeclaration;
    poData->m_nRefCount = 1;
    return poData;
}

void RetainData(NodeData* poData) {
    if (poData != nullptr) {
        ++poData->m_nRefCount;
    }
}

// Drops one reference. The last one frees the contents and then the struct, and children that are
// still referenced elsewhere live on without a parent.
void ReleaseData(NodeData* poData) {
    if (poData != nullptr && --poData->m_nRefCount <= 0) {
        FreeContents(poData, false);
        free(poData);
    }
}

// Empties a node but keeps its struct, so holders of a reference still point to valid memory. With
// bForce the whole subtree is emptied, even nodes that others still reference. Without it, a child
// loses only the parent's reference and keeps its contents if another reference remains.
void FreeContents(NodeData* poData, bool bForce) {
    for (int i = 0; i < poData->m_nChild; ++i) {
        NodeData* poChild = poData->m_ppoChild[i];
        // Cleared before the release, because a child that outlives this node would otherwise
        // point to a freed parent.
        poChild->m_poParent = nullptr;
        if (bForce) {
            FreeContents(poChild, true);
        }
        ReleaseData(poChild);
    }
    free(poData->m_ppoChild);
    for (int i = 0; i < poData->m_nText; ++i) {
        free(poData->m_ppcText[i]);
    }
    free(poData->m_ppcText);
    for (int i = 0; i < poData->m_nClear; ++i) {
        // Only the value belongs to the node. The open and close tags are stored as bare pointers
        // and not freed, so they must outlive the node.
        free(poData->m_poClear[i].pcValue);
    }
    free(poData->m_poClear);
    for (int i = 0; i < poData->m_nAttribute; ++i) {
        free(poData->m_poAttribute[i].pcName);
        free(poData->m_poAttribute[i].pcValue);
    }
    free(poData->m_poAttribute);
    free(poData->m_pnOrder);
    free(poData->m_pcName);
    // The reset is needed because the node may be used or emptied again: with bForce, ReleaseData
    // can call FreeContents a second time on the same child, and must then find nothing to free.
    poData->m_pcName = nullptr;
    poData->m_ppoChild = nullptr;
    poData->m_ppcText = nullptr;
    poData->m_poClear = nullptr;
    poData->m_poAttribute = nullptr;
    poData->m_pnOrder = nullptr;
    poData->m_nChild = poData->m_nText = poData->m_nClear = poData->m_nAttribute = 0;
}

// Finds the content position of an item. An entry holds the index within its kind times 4 plus the
// kind, so the kind must fit in two bits. Returns -1 if there is no such entry.
int FindInOrder(const NodeData* poData, int nKind, int nIndex) {
    const int nEntry = nIndex * 4 + nKind;
    const int nCount = OrderCount(poData);
    for (int i = 0; i < nCount; ++i) {
        if (poData->m_pnOrder[i] == nEntry) {
            return i;
        }
    }
    return -1;
}

// Makes the order entry for a new item and returns the index it gets within its kind. It doesn't
// raise the count: the caller must then put the item at that index in its own array and add one to
// the count, or the two get out of step.
int InsertInOrder(NodeData* poData, int nPos, int nKind, bool bParsing) {
    const int nCount = OrderCount(poData);
    int nItems = 0;
    switch (nKind) {
        case eNodeChild:
            nItems = poData->m_nChild;
            break;
        case eNodeText:
            nItems = poData->m_nText;
            break;
        default:
            nItems = poData->m_nClear;
            break;
    }
    GrowArray(&poData->m_pnOrder, nCount, bParsing ? GROW_PARSE_ORDER : GROW_EDIT);
    // A negative position, or one at or past the end, appends. The new item is then the last of
    // its kind and no other entry changes.
    if (nPos < 0 || nPos >= nCount) {
        poData->m_pnOrder[nCount] = nItems * 4 + nKind;
        return nItems;
    }
    // The new item takes the index of the first item of its kind at or after nPos; that item and
    // every later one of its kind move up by one.
    int nIndex = nItems;
    // Example: in [child 0, text 0, child 1] a child is inserted at position 1. The first child
    // from there on is child 1, so the new one takes index 1, the old one becomes child 2, and the
    // result is [child 0, child 1, text 0, child 2].
    for (int i = nPos; i < nCount; ++i) {
        if ((poData->m_pnOrder[i] & 3) == nKind) {
            nIndex = poData->m_pnOrder[i] >> 2;
            break;
        }
    }
    for (int i = 0; i < nCount; ++i) {
        if ((poData->m_pnOrder[i] & 3) == nKind && (poData->m_pnOrder[i] >> 2) >= nIndex) {
            // Adding 4 raises the index by one and leaves the kind in the low two bits alone.
            poData->m_pnOrder[i] += 4;
        }
    }
    OpenSlot(poData->m_pnOrder, nPos, nCount);
    poData->m_pnOrder[nPos] = nIndex * 4 + nKind;
    return nIndex;
}

// Must run before the count of the kind goes down, since the loop length is derived from the
// counts. Later items of the same kind move down by one: removing text 0 from [text 0, child 0,
// text 1] leaves [child 0, text 0].
void RemoveFromOrder(NodeData* poData, int nKind, int nIndex) {
    const int nCount = OrderCount(poData);
    const int nEntry = nIndex * 4 + nKind;
    int nAt = -1;
    for (int i = 0; i < nCount; ++i) {
        if (poData->m_pnOrder[i] == nEntry) {
            nAt = i;
        } else if ((poData->m_pnOrder[i] & 3) == nKind && (poData->m_pnOrder[i] >> 2) > nIndex) {
            poData->m_pnOrder[i] -= 4;
        }
    }
    if (nAt >= 0) {
        CloseSlot(poData->m_pnOrder, nAt, nCount);
    }
}

// Doesn't raise the reference count: the parent takes over a reference the caller holds, and
// FreeContents releases it later. The order entry comes first, while m_nChild is still the old
// count that both InsertInOrder and GrowArray need.
NodeData* InsertChild(NodeData* poData, NodeData* poChild, int nPos, bool bParsing) {
    const int nIndex = InsertInOrder(poData, nPos, eNodeChild, bParsing);
    GrowArray(&poData->m_ppoChild, poData->m_nChild, ItemBlock(bParsing));
    OpenSlot(poData->m_ppoChild, nIndex, poData->m_nChild);
    poData->m_ppoChild[nIndex] = poChild;
    ++poData->m_nChild;
    poChild->m_poParent = poData;
    return poChild;
}

// The node takes over pcText and frees it in RemoveText or FreeContents, so it must come from
// malloc.
char* InsertText(NodeData* poData, char* pcText, int nPos, bool bParsing) {
    const int nIndex = InsertInOrder(poData, nPos, eNodeText, bParsing);
    GrowArray(&poData->m_ppcText, poData->m_nText, ItemBlock(bParsing));
    OpenSlot(poData->m_ppcText, nIndex, poData->m_nText);
    poData->m_ppcText[nIndex] = pcText;
    ++poData->m_nText;
    return pcText;
}

// Takes over pcValue but only borrows the two tags. The returned pointer leads into the array, so
// a later insertion or removal of a raw section can make it stale.
XMLClear* InsertClear(NodeData* poData, char* pcValue, const char* pcOpen, const char* pcClose, int nPos,
                      bool bParsing) {
    const int nIndex = InsertInOrder(poData, nPos, eNodeClear, bParsing);
    GrowArray(&poData->m_poClear, poData->m_nClear, ItemBlock(bParsing));
    OpenSlot(poData->m_poClear, nIndex, poData->m_nClear);
    XMLClear* poClear = &poData->m_poClear[nIndex];
    poClear->pcValue = pcValue;
    poClear->pcOpenTag = pcOpen;
    poClear->pcCloseTag = pcClose;
    ++poData->m_nClear;
    return poClear;
}

// Attributes keep the sequence in which they were added and have no order entry. The returned
// pointer can become stale when the array grows.
XMLAttribute* AppendAttribute(NodeData* poData, char* pcName, char* pcValue, bool bParsing) {
    GrowArray(&poData->m_poAttribute, poData->m_nAttribute, ItemBlock(bParsing));
    XMLAttribute* poAttribute = &poData->m_poAttribute[poData->m_nAttribute++];
    poAttribute->pcName = pcName;
    poAttribute->pcValue = pcValue;
    return poAttribute;
}

void RemoveText(NodeData* poData, int nIndex) {
    free(poData->m_ppcText[nIndex]);
    RemoveFromOrder(poData, eNodeText, nIndex);
    // The old count goes to CloseSlot and the decrement takes effect after RemoveFromOrder has
    // used it.
    CloseSlot(poData->m_ppcText, nIndex, poData->m_nText--);
}

void RemoveClear(NodeData* poData, int nIndex) {
    free(poData->m_poClear[nIndex].pcValue);
    RemoveFromOrder(poData, eNodeClear, nIndex);
    CloseSlot(poData->m_poClear, nIndex, poData->m_nClear--);
}

void RemoveAttribute(NodeData* poData, int nIndex) {
    free(poData->m_poAttribute[nIndex].pcName);
    free(poData->m_poAttribute[nIndex].pcValue);
    CloseSlot(poData->m_poAttribute, nIndex, poData->m_nAttribute--);
}

// Unlinks a child without touching its reference count. The reference the parent held passes to
// the caller, who has to release it or hand it to another parent. A node with no parent is left as
// it is.
void DetachChild(NodeData* poChild) {
    NodeData* poParent = poChild->m_poParent;
    if (poParent == nullptr) {
        return;
    }
    for (int i = 0; i < poParent->m_nChild; ++i) {
        if (poParent->m_ppoChild[i] == poChild) {
            RemoveFromOrder(poParent, eNodeChild, i);
            CloseSlot(poParent->m_ppoChild, i, poParent->m_nChild--);
            break;
        }
    }
    poChild->m_poParent = nullptr;
}

// Gives back the spare room left by block-wise growth. Afterwards only editing may add items, as
// it resizes on every insertion; growth by a larger block would count on room that is gone.
void TrimArrays(NodeData* poData) {
    TrimArray(&poData->m_ppoChild, poData->m_nChild);
    TrimArray(&poData->m_ppcText, poData->m_nText);
    TrimArray(&poData->m_poClear, poData->m_nClear);
    TrimArray(&poData->m_poAttribute, poData->m_nAttribute);
    TrimArray(&poData->m_pnOrder, OrderCount(poData));
}

}  // namespace xml_detail
