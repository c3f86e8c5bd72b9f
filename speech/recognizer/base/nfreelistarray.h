#pragma once
// NFreeListArray<T>: records in one growable array, handed out by index. Released slots go on a
// free list threaded through the array's link words, so an index stays valid while its record is
// in use, even when the array grows and moves. Slot 0 is never handed out: index 0 means none.
#include "base/narray.h"
#include "base/nerror.h"

template <class T>
class NFreeListArray {
public:
    // Bit 31 of a link word marks a free slot; the other 31 bits link slots.
    static constexpr unsigned int kFreeMark = 0x80000000u;
    static constexpr unsigned int kLinkMask = 0x7FFFFFFFu;

    struct NElement {
        unsigned int m_nLink = 0;
        T m_tRecord{};
    };

    NFreeListArray(unsigned int const& n, unsigned int const& growthStep, float const& growthFactor);
    virtual ~NFreeListArray() {}

    // n usable slots: growing keeps every slot; shrinking or keeping the size needs an empty array.
    void resize(unsigned int const& n);
    // A free slot (growing first when none is left), marked used with the caller's link value.
    unsigned int allocate(unsigned int const& link);
    // Puts the slot back at the front of the free list; the record is left as it is.
    void release(unsigned int const& i);
    void setlink(unsigned int const& i, unsigned int const& link);
    unsigned int link(unsigned int const& i) const { return m_slots[i].m_nLink; }
    T& operator[](unsigned int const& i) { return m_slots[i].m_tRecord; }
    T const& operator[](unsigned int const& i) const { return m_slots[i].m_tRecord; }
    unsigned int size() const { return m_slots.size() - 1; }
    unsigned int entries() const { return m_nUsed; }
    unsigned int firstFree() const { return m_nFirstFree; }
    // The usable slots an allocation grows to when no slot is free.
    unsigned long long grownSize() const;
    void reset();

private:
    // Slots 0 to n-1 link to their successor, slot n ends the list.
    void linkAllFree();

    NArray<NElement> m_slots;
    unsigned int m_nFirstFree;
    unsigned int m_nUsed;
    unsigned int m_nGrowthStep;
    float m_fGrowthFactor;
};

template <class T>
NFreeListArray<T>::NFreeListArray(unsigned int const& n, unsigned int const& growthStep,
                                  float const& growthFactor)
    : m_nFirstFree(0), m_nUsed(0), m_nGrowthStep(growthStep), m_fGrowthFactor(growthFactor) {
    if (growthFactor < 1.0f)
        Error::chuck("NFreeListArray::NFreeListArray() - Growth factor must be 1.0 or greater");
    if (n > kLinkMask)
        Error::chuck("NFreeListArray::resize() - %u slots do not fit the 31-bit links", n);
    m_slots.resize(n + 1);
    linkAllFree();
}

template <class T>
void NFreeListArray<T>::linkAllFree() {
    const unsigned int n = m_slots.size() - 1;
    for (unsigned int i = 0; i < n; ++i)
        m_slots[i].m_nLink = (i + 1) | kFreeMark;
    m_slots[n].m_nLink = kFreeMark;
    m_nFirstFree = n >= 1 ? 1 : 0;
    m_nUsed = 0;
}

template <class T>
void NFreeListArray<T>::resize(unsigned int const& n) {
    // Indices live in 31 bits of the link words; a larger array would corrupt its own links.
    if (n > kLinkMask)
        Error::chuck("NFreeListArray::resize() - %u slots do not fit the 31-bit links", n);
    const unsigned int c = m_slots.size();
    if (c <= n) {
        m_slots.resize(n + 1);
        for (unsigned int i = c; i < n; ++i)
            m_slots[i].m_nLink = (i + 1) | kFreeMark;
        m_slots[n].m_nLink = m_nFirstFree | kFreeMark;
        m_nFirstFree = c;
        return;
    }
    if (m_nUsed != 0)
        Error::chuck("NFreeListArray::resize() - can only reduce size of empty NFreeListArray");
    m_slots.resize(n + 1);
    linkAllFree();
}

template <class T>
unsigned int NFreeListArray<T>::allocate(unsigned int const& link) {
    if (m_nFirstFree == 0) {
        const unsigned long long nGrown = grownSize();
        if (nGrown > kLinkMask)
            Error::chuck("NFreeListArray::resize() - %llu slots do not fit the 31-bit links", nGrown);
        resize(static_cast<unsigned int>(nGrown));
    }
    const unsigned int i = m_nFirstFree;
    m_nFirstFree = m_slots[i].m_nLink & kLinkMask;
    m_slots[i].m_nLink = link & kLinkMask;
    ++m_nUsed;
    return i;
}

template <class T>
unsigned long long NFreeListArray<T>::grownSize() const {
    const unsigned long long nGrown =
        static_cast<unsigned long long>(static_cast<float>(size()) * m_fGrowthFactor) + m_nGrowthStep + 1;
    // Single precision can round a large size down; growth always adds at least one slot.
    return nGrown <= size() ? size() + 1ULL : nGrown;
}

template <class T>
void NFreeListArray<T>::release(unsigned int const& i) {
    m_slots[i].m_nLink = m_nFirstFree | kFreeMark;
    m_nFirstFree = i;
    --m_nUsed;
}

template <class T>
void NFreeListArray<T>::setlink(unsigned int const& i, unsigned int const& link) {
    if ((m_slots[i].m_nLink & kFreeMark) != 0)
        Error::chuck("NFreeListArray<TYPE>::setlink() - setting link of free element.");
    m_slots[i].m_nLink = link & kLinkMask;
}

template <class T>
void NFreeListArray<T>::reset() {
    linkAllFree();
}
