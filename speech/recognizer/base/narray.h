#pragma once
// NArray<T>: the recogniser's fixed-size array, one owned block of exactly size() elements,
// copied element by element and resized only on request. Access tests no index.
#include "base/nlinkedlist.h"
#include "base/nstring.h"

template <class T>
class NArray {
public:
    NArray() : m_pElements(nullptr), m_nSize(0) {}
    explicit NArray(unsigned int const& n) : m_pElements(NewBlock(n)), m_nSize(n) {}
    NArray(NArray const& other);
    NArray(T const* pSource, unsigned int const& n);
    explicit NArray(NLinkedList<T> const& list);

    virtual ~NArray();
    virtual NArray& operator=(NArray const& other);
    virtual void fromArray(T const* pSource, unsigned int const& n);
    // Exactly n elements afterwards, the leading ones kept; the same count changes nothing.
    virtual void resize(unsigned int const& n);

    unsigned int size() const { return m_nSize; }
    T& operator[](unsigned int const& i) { return m_pElements[i]; }
    T const& operator[](unsigned int const& i) const { return m_pElements[i]; }

    // The elements joined by the separator (arrays of strings).
    NString join(NString const& separator) const;

protected:
    // Value-initialised, so that plain numbers read as zero whichever allocator serves the block.
    static T* NewBlock(unsigned int const& n) { return new T[n](); }
    void releaseBlock();

    T* m_pElements;
    unsigned int m_nSize;
};

template <class T>
NArray<T>::NArray(NArray const& other) : m_pElements(NewBlock(other.m_nSize)), m_nSize(other.m_nSize) {
    for (unsigned int i = 0; i < m_nSize; ++i)
        m_pElements[i] = other.m_pElements[i];
}

template <class T>
NArray<T>::NArray(T const* pSource, unsigned int const& n) : m_pElements(NewBlock(n)), m_nSize(n) {
    for (unsigned int i = 0; i < n; ++i)
        m_pElements[i] = pSource[i];
}

template <class T>
NArray<T>::NArray(NLinkedList<T> const& list) : m_pElements(NewBlock(list.size())), m_nSize(list.size()) {
    unsigned int i = 0;
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        m_pElements[i++] = p->m_tValue;
}

template <class T>
NArray<T>::~NArray() {
    releaseBlock();
}

template <class T>
void NArray<T>::releaseBlock() {
    delete[] m_pElements;
    m_pElements = nullptr;
    m_nSize = 0;
}

template <class T>
NArray<T>& NArray<T>::operator=(NArray const& other) {
    if (this == &other)
        return *this;
    if (other.m_nSize != m_nSize) {
        releaseBlock();
        m_pElements = NewBlock(other.m_nSize);
        m_nSize = other.m_nSize;
    }
    for (unsigned int i = 0; i < m_nSize; ++i)
        m_pElements[i] = other.m_pElements[i];
    return *this;
}

template <class T>
void NArray<T>::fromArray(T const* pSource, unsigned int const& n) {
    if (n != m_nSize) {
        releaseBlock();
        m_pElements = NewBlock(n);
        m_nSize = n;
    }
    for (unsigned int i = 0; i < n; ++i)
        m_pElements[i] = pSource[i];
}

template <class T>
void NArray<T>::resize(unsigned int const& n) {
    if (n == m_nSize)
        return;
    T* pNew = NewBlock(n);
    const unsigned int nKept = n < m_nSize ? n : m_nSize;
    for (unsigned int i = 0; i < nKept; ++i)
        pNew[i] = m_pElements[i];
    delete[] m_pElements;
    m_pElements = pNew;
    m_nSize = n;
}

template <class T>
NString NArray<T>::join(NString const& separator) const {
    NString result;
    for (unsigned int i = 0; i < m_nSize; ++i) {
        if (i != 0)
            result += separator;
        result += m_pElements[i];
    }
    return result;
}

// The text form of an array, the vector syntax of the recogniser's text files: [ a, b, c ].
template <class T>
NString& operator<<(NString& s, NArray<T> const& a) {
    NString text("[");
    for (unsigned int i = 0; i < a.size(); ++i) {
        text += NString(i == 0 ? " " : ", ");
        text << a[i];
    }
    text += NString(" ]");
    return s += text;
}
