#pragma once
// NSortedList<T>: values kept in order, ascending or descending, best first, optionally bounded:
// past the bound the worst value drops out, and a value behind the last of a full list is not
// taken at all. Equal values come out newest first.
#include "base/nerror.h"
#include "base/nlinkedlist.h"

template <class T>
class NSortedList {
public:
    NSortedList() : m_bAscending(true), m_nMaxSize(0xFFFFFFFFu) {}
    virtual ~NSortedList() {}

    virtual void insert(T const& value);
    // true: ascending (smallest first); a change reverses the list.
    void setSense(bool bAscending);
    // Trims the worst values beyond the new bound.
    void setMaxSize(unsigned int const& n);
    // The best value, removed from the list.
    T pop();

    // The values in order, for reading, removing the head and clearing.
    NLinkedList<T>& list() { return m_list; }
    NLinkedList<T> const& list() const { return m_list; }
    bool ascending() const { return m_bAscending; }
    unsigned int maxSize() const { return m_nMaxSize; }

private:
    // Whether a comes strictly before b in the current sense.
    bool before(T const& a, T const& b) const { return m_bAscending ? a < b : a > b; }

    NLinkedList<T> m_list;
    bool m_bAscending;
    unsigned int m_nMaxSize;
};

template <class T>
void NSortedList<T>::insert(T const& value) {
    if (m_list.size() >= m_nMaxSize && before(m_list.tail(), value))
        return;
    unsigned int nPlace = 0;
    for (auto* p = m_list.firstElement(); p != nullptr && before(p->m_tValue, value); p = p->m_pNext)
        ++nPlace;
    m_list.insert(nPlace, value);
    if (m_list.size() > m_nMaxSize)
        m_list.removeElement(m_list.lastElement());
}

template <class T>
void NSortedList<T>::setSense(bool bAscending) {
    if (m_list.size() != 0 && bAscending != m_bAscending) {
        NLinkedList<T> reversed;
        for (auto* p = m_list.firstElement(); p != nullptr; p = p->m_pNext)
            reversed.prepend(p->m_tValue);
        m_list = reversed;
    }
    m_bAscending = bAscending;
}

template <class T>
void NSortedList<T>::setMaxSize(unsigned int const& n) {
    m_nMaxSize = n;
    while (m_list.size() > n)
        m_list.removeTail();
}

template <class T>
T NSortedList<T>::pop() {
    if (m_list.size() == 0)
        Error::chuck("NSortedList::pop() - Trying to pop from empty list");
    T value = m_list.head();
    m_list.removeElement(m_list.firstElement());
    return value;
}
