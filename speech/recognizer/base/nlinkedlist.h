#pragma once
// NLinkedList<T>: the recogniser's singly linked list of values held by value, one heap element
// each. Elements are made and destroyed only through the virtual newElement and deleteElement,
// so that a derived list can take them from a shared pool. Every failure is thrown through
// Error::chuck, and a refused call leaves the list as it was.
#include "base/nerror.h"
#include "base/nstring.h"

template <class T>
class NLinkedList {
public:
    class NElement {
    public:
        explicit NElement(T const& value) : m_pNext(nullptr), m_tValue(value) {}
        virtual ~NElement() {}

        NElement* m_pNext;
        T m_tValue;
    };

    class NIterator {
    public:
        NIterator() : m_pList(nullptr), m_pCurrent(nullptr) {}
        explicit NIterator(NLinkedList const& list) : m_pList(&list), m_pCurrent(list.m_pHead) {}

        void start();
        // Stands on the last element, not behind it.
        void end();
        T& operator*() const;
        void operator++(int);
        // False once the walk has passed the last element (or the list is empty).
        bool valid() const { return m_pCurrent != nullptr; }
        NElement* element() const { return m_pCurrent; }

    private:
        NLinkedList const* m_pList;
        NElement* m_pCurrent;
    };

    NLinkedList() : m_pHead(nullptr), m_pTail(nullptr), m_nCount(0) {}
    NLinkedList(NLinkedList const& other);

    // Unlinks an element of this list and deletes it; a foreign element is refused.
    virtual void removeElement(NElement* pElement);
    virtual ~NLinkedList();
    virtual NLinkedList& operator=(NLinkedList const& other);
    virtual void prepend(T const& value);
    virtual void append(T const& value);
    virtual void insert(unsigned int const& position, T const& value);
    virtual void reset();
    virtual NElement* newElement(T const& value) const;
    virtual void deleteElement(NElement* pElement) const;

    void removeHead();
    void removeTail();
    T& head() const;
    T& tail() const;
    T& operator[](unsigned int const& position) const;
    // The stored value equal to `value` nearest the head.
    T& get(T const& value) const;
    unsigned int size() const { return m_nCount; }
    NElement* firstElement() const { return m_pHead; }
    NElement* lastElement() const { return m_pTail; }

    // Removes the first element equal to `value` (the recogniser lists unsigned numbers this way).
    void remove(T const& value);
    // Removes every element equal to `value`, in one pass (used on lists of strings).
    void removeAll(T const& value);
    // Appends a copy of every value of `other`; adding a list to itself doubles it.
    NLinkedList& operator+=(NLinkedList const& other);
    // The values joined by the separator (lists of strings).
    NString join(NString const& separator) const;

protected:
    void linkAtTail(NElement* pNew);
    NElement* findElement(T const& value) const;
    NElement* predecessorOf(NElement const* pElement) const;

    NElement* m_pHead;
    NElement* m_pTail;
    unsigned int m_nCount;
};

template <class T>
void NLinkedList<T>::NIterator::start() {
    if (m_pList == nullptr)
        Error::chuck("NLinkedList::NIterator::start List not set");
    m_pCurrent = m_pList->m_pHead;
}

template <class T>
void NLinkedList<T>::NIterator::end() {
    if (m_pList == nullptr)
        Error::chuck("NLinkedList::NIterator::end List not set");
    m_pCurrent = m_pList->m_pTail;
}

template <class T>
T& NLinkedList<T>::NIterator::operator*() const {
    if (m_pCurrent == nullptr)
        Error::chuck("NLinkedList::NIterator::operator* Attempted to access non-existent list element\n");
    return m_pCurrent->m_tValue;
}

template <class T>
void NLinkedList<T>::NIterator::operator++(int) {
    if (m_pCurrent == nullptr)
        Error::chuck("NLinkedList::NIterator::operator++ Attempted to access non-existent list element\n");
    m_pCurrent = m_pCurrent->m_pNext;
}

template <class T>
NLinkedList<T>::NLinkedList(NLinkedList const& other) : NLinkedList() {
    for (NElement* p = other.m_pHead; p != nullptr; p = p->m_pNext)
        linkAtTail(newElement(p->m_tValue));
}

// Inside the destructor the calls reach this class's own reset and deleteElement.
template <class T>
NLinkedList<T>::~NLinkedList() {
    NLinkedList::reset();
}

template <class T>
NLinkedList<T>& NLinkedList<T>::operator=(NLinkedList const& other) {
    if (this == &other)
        return *this;
    reset();
    for (NElement* p = other.m_pHead; p != nullptr; p = p->m_pNext)
        append(p->m_tValue);
    return *this;
}

template <class T>
typename NLinkedList<T>::NElement* NLinkedList<T>::newElement(T const& value) const {
    return new NElement(value);
}

template <class T>
void NLinkedList<T>::deleteElement(NElement* pElement) const {
    delete pElement;
}

template <class T>
void NLinkedList<T>::linkAtTail(NElement* pNew) {
    if (m_pHead == nullptr)
        m_pHead = pNew;
    else
        m_pTail->m_pNext = pNew;
    m_pTail = pNew;
    ++m_nCount;
}

template <class T>
void NLinkedList<T>::append(T const& value) {
    linkAtTail(newElement(value));
}

template <class T>
void NLinkedList<T>::prepend(T const& value) {
    NElement* pNew = newElement(value);
    if (m_pHead == nullptr) {
        m_pHead = m_pTail = pNew;
    } else {
        pNew->m_pNext = m_pHead;
        m_pHead = pNew;
    }
    ++m_nCount;
}

template <class T>
void NLinkedList<T>::insert(unsigned int const& position, T const& value) {
    if (position > m_nCount)
        Error::chuck("NLinkedList::insert List index out of bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nCount), static_cast<int>(position));
    if (position == 0) {
        prepend(value);
        return;
    }
    if (position == m_nCount) {
        append(value);
        return;
    }
    NElement* pBefore = m_pHead;
    for (unsigned int i = 1; i < position; ++i)
        pBefore = pBefore->m_pNext;
    NElement* pNew = newElement(value);
    ++m_nCount;
    pNew->m_pNext = pBefore->m_pNext;
    pBefore->m_pNext = pNew;
}

template <class T>
typename NLinkedList<T>::NElement* NLinkedList<T>::predecessorOf(NElement const* pElement) const {
    for (NElement* p = m_pHead; p != nullptr; p = p->m_pNext)
        if (p->m_pNext == pElement)
            return p;
    return nullptr;
}

template <class T>
void NLinkedList<T>::removeElement(NElement* pElement) {
    if (pElement == nullptr)
        Error::chuck("NLinkedList::removeElement Attempted to remove NULL pointer list element\n");
    if (pElement == m_pHead) {
        m_pHead = pElement->m_pNext;
        if (m_pHead == nullptr)
            m_pTail = nullptr;
    } else {
        // The walk for the predecessor also proves that the element belongs to this list.
        NElement* pBefore = predecessorOf(pElement);
        if (pBefore == nullptr)
            Error::chuck("NLinkedList::removeElement Attempted to remove element that is not in list");
        pBefore->m_pNext = pElement->m_pNext;
        if (pElement == m_pTail)
            m_pTail = pBefore;
    }
    deleteElement(pElement);
    --m_nCount;
}

template <class T>
void NLinkedList<T>::reset() {
    while (m_pHead != nullptr) {
        NElement* pElement = m_pHead;
        m_pHead = pElement->m_pNext;
        deleteElement(pElement);
    }
    m_nCount = 0;
    m_pTail = nullptr;
}

template <class T>
void NLinkedList<T>::removeHead() {
    if (m_pHead == nullptr)
        Error::chuck("NLinkedList::removeHead Attempted to remove head of empty list");
    removeElement(m_pHead);
}

template <class T>
void NLinkedList<T>::removeTail() {
    if (m_pTail == nullptr)
        Error::chuck("NLinkedList::removeTail Attempted to remove tail of empty list");
    removeElement(m_pTail);
}

template <class T>
T& NLinkedList<T>::head() const {
    if (m_pHead == nullptr)
        Error::chuck("NLinkedList::head() - cannot access head of empty list");
    return m_pHead->m_tValue;
}

template <class T>
T& NLinkedList<T>::tail() const {
    if (m_pTail == nullptr)
        Error::chuck("NLinkedList::tail() - cannot access tail of empty list");
    return m_pTail->m_tValue;
}

template <class T>
T& NLinkedList<T>::operator[](unsigned int const& position) const {
    if (position >= m_nCount)
        Error::chuck("NLinkedList::operator[] List index out of bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nCount), static_cast<int>(position));
    NElement* p = m_pHead;
    for (unsigned int i = 0; i < position; ++i)
        p = p->m_pNext;
    return p->m_tValue;
}

template <class T>
typename NLinkedList<T>::NElement* NLinkedList<T>::findElement(T const& value) const {
    for (NElement* p = m_pHead; p != nullptr; p = p->m_pNext)
        if (p->m_tValue == value)
            return p;
    return nullptr;
}

template <class T>
T& NLinkedList<T>::get(T const& value) const {
    NElement* pFound = findElement(value);
    if (pFound == nullptr)
        Error::chuck("NLinkedList::get Attempted to get element that is not in list");
    return pFound->m_tValue;
}

template <class T>
void NLinkedList<T>::remove(T const& value) {
    NElement* pFound = findElement(value);
    if (pFound == nullptr)
        Error::chuck("NLinkedList::remove Attempt to remove item not contained in list");
    removeElement(pFound);
}

template <class T>
void NLinkedList<T>::removeAll(T const& value) {
    NElement* pKept = nullptr;
    NElement* p = m_pHead;
    while (p != nullptr) {
        NElement* pNext = p->m_pNext;
        if (!(p->m_tValue == value)) {
            pKept = p;
        } else {
            if (pKept == nullptr)
                m_pHead = pNext;
            else
                pKept->m_pNext = pNext;
            if (p == m_pTail)
                m_pTail = pKept;
            deleteElement(p);
            --m_nCount;
        }
        p = pNext;
    }
}

template <class T>
NLinkedList<T>& NLinkedList<T>::operator+=(NLinkedList const& other) {
    // Adding the list to itself appends a copy of what it held before the call.
    if (&other == this) {
        const NLinkedList copy(other);
        return *this += copy;
    }
    for (NElement* p = other.m_pHead; p != nullptr; p = p->m_pNext)
        append(p->m_tValue);
    return *this;
}

template <class T>
NString NLinkedList<T>::join(NString const& separator) const {
    NString result;
    for (NElement* p = m_pHead; p != nullptr; p = p->m_pNext) {
        if (p != m_pHead)
            result += separator;
        result += p->m_tValue;
    }
    return result;
}
