#pragma once
// NSDCursor: where a detector stage stands in the detector's frame list. The records carry
// consecutive indices from the list's head, and the list only grows between resets, so a stage
// that resumes after its last record walks on from it instead of from the head. The cursor is
// trusted only for the list it was taken in, with the same head and at least its length then.
#include "base/nlinkedlist.h"
#include "frontend/nsdframe.h"

class NSDCursor {
public:
    using Element = NLinkedList<NSDFrame>::NElement;

    NSDCursor() : m_pList(nullptr), m_pHead(nullptr), m_pElement(nullptr), m_nSize(0) {}

    void clear() { *this = NSDCursor(); }
    void remember(NLinkedList<NSDFrame> const& frames, Element* pElement) {
        m_pList = &frames;
        m_pHead = frames.firstElement();
        m_pElement = pElement;
        m_nSize = frames.size();
    }
    // The record of `index` (not below the head's), walking on from the remembered one when it
    // lies before it; null when the list is shorter.
    Element* find(NLinkedList<NSDFrame> const& frames, unsigned int const& index) const {
        Element* p = frames.firstElement();
        if (m_pElement != nullptr && holds(frames) && m_pElement->m_tValue.getIndex() <= index)
            p = m_pElement;
        while (p != nullptr && p->m_tValue.getIndex() < index)
            p = p->m_pNext;
        return p;
    }

private:
    bool holds(NLinkedList<NSDFrame> const& frames) const {
        return m_pList == &frames && m_pHead == frames.firstElement() && frames.size() >= m_nSize;
    }

    NLinkedList<NSDFrame> const* m_pList;
    Element* m_pHead;
    Element* m_pElement;
    unsigned int m_nSize;
};
