#pragma once
// NAutoArray<T>: the recogniser's growable array. An access at or past the end extends it (under
// its two switches), growing the block by the growth factor; the capacity always equals the
// slots of the block, spare ones included.
#include "base/narray.h"
#include "base/nerror.h"

template <class T>
class NAutoArray : public NArray<T> {
public:
    NAutoArray() : m_nCapacity(0), m_fGrowthFactor(2.0f), m_bAutoInit(true), m_bAutoResize(true) {}
    explicit NAutoArray(unsigned int const& n)
        : NArray<T>(n), m_nCapacity(n), m_fGrowthFactor(2.0f), m_bAutoInit(true), m_bAutoResize(true) {}
    // The source's growth factor and switches are not taken over.
    NAutoArray(NAutoArray const& other) : NAutoArray() { operator=(other); }

    NAutoArray& operator=(NArray<T> const& other) override;
    void fromArray(T const* pSource, unsigned int const& n) override;
    // Exactly n slots when the count changes, so the capacity keeps matching the block.
    void resize(unsigned int const& n) override;
    virtual NAutoArray& operator=(NAutoArray const& other);
    // n elements in a block of max(n, capacity) slots, the first min(size, n) kept.
    virtual void resize(unsigned int const& n, unsigned int capacity);

    // Past the end, the modifying access is governed by AutoResize, the read-only one by AutoInit.
    // An access within the array is answered here, so that it inlines; the rest goes to reach.
    T& operator[](unsigned int const& i) {
        return i < this->m_nSize ? this->m_pElements[i] : reach(i, m_bAutoResize, "AutoResize");
    }
    T const& operator[](unsigned int const& i) const {
        return i < this->m_nSize ? this->m_pElements[i]
                                 : const_cast<NAutoArray*>(this)->reach(i, m_bAutoInit, "AutoInit");
    }

    unsigned int capacity() const { return m_nCapacity; }

private:
    T& reach(unsigned int const& i, bool bAllowed, char const* pcSwitch);
    // The capacity asked for n elements: n times the growth factor in single precision, truncated.
    unsigned int grownCapacity(unsigned int n) const;

    unsigned int m_nCapacity;

public:
    // Settings: the owner may change them at any time.
    float m_fGrowthFactor;
    bool m_bAutoInit;
    bool m_bAutoResize;
};

template <class T>
T& NAutoArray<T>::reach(unsigned int const& i, bool bAllowed, char const* pcSwitch) {
    if (i < this->m_nSize)
        return this->m_pElements[i];
    if (!bAllowed)
        Error::chuck("NAutoArray::operator[] %s=false and out-of-bounds (size = %d, [] = %d)", pcSwitch,
                     static_cast<int>(this->m_nSize), static_cast<int>(i));
    if (i < m_nCapacity) {
        this->m_nSize = i + 1;
        return this->m_pElements[i];
    }
    if (i == 0xFFFFFFFFu)
        Error::chuck("NAutoArray::operator[] - access out of integer bound");
    resize(i + 1, grownCapacity(i + 1));
    return this->m_pElements[i];
}

template <class T>
unsigned int NAutoArray<T>::grownCapacity(unsigned int n) const {
    const float fProduct = static_cast<float>(n) * m_fGrowthFactor;
    if (!(fProduct > 0.0f))
        return 0;
    if (fProduct >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return static_cast<unsigned int>(fProduct);
}

template <class T>
void NAutoArray<T>::resize(unsigned int const& n, unsigned int capacity) {
    const unsigned int nCapacity = n > capacity ? n : capacity;
    T* pNew = nCapacity > 0 ? NArray<T>::NewBlock(nCapacity) : nullptr;
    const unsigned int nKept = n < this->m_nSize ? n : this->m_nSize;
    for (unsigned int i = 0; i < nKept; ++i)
        pNew[i] = this->m_pElements[i];
    delete[] this->m_pElements;
    this->m_pElements = pNew;
    this->m_nSize = n;
    m_nCapacity = nCapacity;
}

template <class T>
void NAutoArray<T>::resize(unsigned int const& n) {
    if (n != this->m_nSize)
        resize(n, 0u);
}

template <class T>
void NAutoArray<T>::fromArray(T const* pSource, unsigned int const& n) {
    if (m_nCapacity < n) {
        this->releaseBlock();
        m_nCapacity = 0;
        this->m_pElements = NArray<T>::NewBlock(n);
        m_nCapacity = n;
    }
    this->m_nSize = n;
    for (unsigned int i = 0; i < n; ++i)
        this->m_pElements[i] = pSource[i];
}

template <class T>
NAutoArray<T>& NAutoArray<T>::operator=(NArray<T> const& other) {
    const unsigned int m = other.size();
    if (m > m_nCapacity) {
        resize(m, grownCapacity(m));
    } else {
        this->m_nSize = m;
        for (unsigned int i = m; i < m_nCapacity; ++i)
            this->m_pElements[i] = T();
    }
    for (unsigned int i = 0; i < m; ++i)
        this->m_pElements[i] = other[i];
    return *this;
}

template <class T>
NAutoArray<T>& NAutoArray<T>::operator=(NAutoArray const& other) {
    return operator=(static_cast<NArray<T> const&>(other));
}
