#pragma once
// NHeap<T>: the recogniser's priority queue, a binary heap kept 1-based in a growable array. The
// element that is less than all others (T's operator<) comes out first; equal elements never
// swap, so the first inserted of two equals stays on top.
#include "base/nautoarray.h"
#include "base/nerror.h"

template <class T>
class NHeap {
public:
    NHeap() : m_nCount(0) {}
    virtual void up(unsigned int const& position);
    virtual void down(unsigned int const& position);
    virtual ~NHeap() {}

    void insert(T const& value);
    T pop();
    unsigned int size() const { return m_nCount; }

private:
    // Heap position i (from 1) is array element i - 1; positions of the heap always lie inside
    // the array, so they need no growing access.
    T& at(unsigned int position) { return m_array.NArray<T>::operator[](position - 1); }
    void swap(unsigned int a, unsigned int b);

    // Elements behind the count are copies left by earlier pops, reused by later inserts.
    NAutoArray<T> m_array;
    unsigned int m_nCount;
};

template <class T>
void NHeap<T>::insert(T const& value) {
    m_array[m_nCount] = value;
    ++m_nCount;
    up(m_nCount);
}

template <class T>
T NHeap<T>::pop() {
    if (m_nCount == 0)
        Error::chuck("NHeap::pop() - heap is empty");
    T result(at(1));
    --m_nCount;
    if (m_nCount > 0) {
        at(1) = at(m_nCount + 1);
        down(1);
    }
    return result;
}

template <class T>
void NHeap<T>::swap(unsigned int a, unsigned int b) {
    T held(at(a));
    at(a) = at(b);
    at(b) = held;
}

template <class T>
void NHeap<T>::up(unsigned int const& position) {
    if (position <= 1)
        return;
    const unsigned int nParent = position / 2;
    if (at(position) < at(nParent)) {
        swap(position, nParent);
        up(nParent);
    }
}

template <class T>
void NHeap<T>::down(unsigned int const& position) {
    unsigned int nBest = position;
    const unsigned int nLeft = 2 * position;
    if (nLeft <= m_nCount && at(nLeft) < at(position))
        nBest = nLeft;
    if (nLeft + 1 <= m_nCount && at(nLeft + 1) < at(nBest))
        nBest = nLeft + 1;
    if (nBest != position) {
        swap(position, nBest);
        down(nBest);
    }
}
