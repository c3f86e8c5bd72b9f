#pragma once
// NPoolLinkedList<T>: a linked list whose elements come from a pool of element blocks that
// several lists may share (the arc lists of a network's nodes share one), so building and
// clearing lists costs no allocation per element. Blocks go back to the heap only when the last
// list using the pool lets go of it.
#include <cstdlib>
#include <new>

#include "base/nerror.h"
#include "base/nlinkedlist.h"

template <class T>
class NElementPool {
public:
    using NElement = typename NLinkedList<T>::NElement;

    NElementPool()
        : m_nNominalSize(20),
          m_fGrowthFactor(1.5f),
          m_pFree(nullptr),
          m_nUsers(1),
          m_pFreshBlock(nullptr),
          m_pFresh(nullptr),
          m_pFreshEnd(nullptr) {}
    ~NElementPool();
    NElementPool(NElementPool const&) = delete;
    NElementPool& operator=(NElementPool const&) = delete;

    NElement* take(T const& value);
    void give(NElement* pElement);
    // Puts a whole chain, head to tail, in front of the free elements.
    void giveChain(NElement* pHead, NElement* pTail);

    // Each block's first element; a block holds trunc(nominal size x factor) + 1 elements.
    NLinkedList<NElement*> m_blocks;
    unsigned int m_nNominalSize;
    float m_fGrowthFactor;
    NElement* m_pFree;
    unsigned int m_nUsers;

private:
    void addBlock();
    // The element count of each block, parallel to m_blocks.
    NLinkedList<unsigned int> m_blockSizes;
    // The newest block's elements not yet handed out, made only when first taken: they come
    // after every freed element, so elements are handed out in the order of a block chained
    // whole, while the slots a network never reaches cost no memory.
    NElement* m_pFreshBlock;
    NElement* m_pFresh;
    NElement* m_pFreshEnd;
};

template <class T>
class NPoolLinkedList : public NLinkedList<T> {
public:
    using NElement = typename NLinkedList<T>::NElement;

    NPoolLinkedList() : m_pPool(new NElementPool<T>()) {}
    NPoolLinkedList(NPoolLinkedList const& other) : NPoolLinkedList() { operator=(other); }
    ~NPoolLinkedList() override;

    NPoolLinkedList& operator=(NLinkedList<T> const& other) override;
    virtual NPoolLinkedList& operator=(NPoolLinkedList const& other);
    void reset() override;
    NElement* newElement(T const& value) const override;
    void deleteElement(NElement* pElement) const override;

    // Moves an empty list to another list's pool.
    void usePool(NElementPool<T>* pPool);
    // Moves the elements of `other`, a list of the same pool, onto this empty list without
    // copying them; `other` is left empty. A store of lists can grow at no cost per element.
    void takeElements(NPoolLinkedList& other);
    // Leaves the pool (destroying it with its last user); the list then allocates on the heap.
    void detachPool();
    NElementPool<T>* pool() const { return m_pPool; }

private:
    void checkEmpty(char const* method) const;

    NElementPool<T>* m_pPool;
};

template <class T>
NElementPool<T>::~NElementPool() {
    while (m_blocks.size() != 0) {
        NElement* pBlock = m_blocks.head();
        const unsigned int n =
            pBlock == m_pFreshBlock ? static_cast<unsigned int>(m_pFresh - pBlock) : m_blockSizes.head();
        // Each slot holds exactly an NElement, so the call needs no dispatch and vanishes for
        // values without a destructor of their own.
        for (unsigned int i = n; i-- > 0;)
            pBlock[i].NElement::~NElement();
        std::free(pBlock);
        m_blocks.removeHead();
        m_blockSizes.removeHead();
    }
}

template <class T>
void NElementPool<T>::addBlock() {
    const unsigned int n = static_cast<unsigned int>(static_cast<float>(m_nNominalSize) * m_fGrowthFactor);
    // Straight from malloc: the program's operator new would zero the whole block at once,
    // touching pages for slots that may never be handed out, and each slot is constructed in
    // place when taken anyway.
    void* pvMemory = std::malloc(sizeof(NElement) * (n + 1ULL));
    if (pvMemory == nullptr)
        throw std::bad_alloc();
    NElement* pBlock = static_cast<NElement*>(pvMemory);
    m_blocks.append(pBlock);
    m_blockSizes.append(n + 1);
    m_pFreshBlock = pBlock;
    m_pFresh = pBlock;
    m_pFreshEnd = pBlock + n + 1;
    m_nNominalSize += n + 1;
}

template <class T>
typename NElementPool<T>::NElement* NElementPool<T>::take(T const& value) {
    if (m_pFree == nullptr) {
        if (m_pFresh == m_pFreshEnd)
            addBlock();
        // Counted as made only once its value is in: a copy that throws leaves nothing to destroy.
        NElement* pElement = new (m_pFresh) NElement(value);
        ++m_pFresh;
        return pElement;
    }
    NElement* pElement = m_pFree;
    m_pFree = pElement->m_pNext;
    pElement->m_pNext = nullptr;
    pElement->m_tValue = value;
    return pElement;
}

template <class T>
void NElementPool<T>::give(NElement* pElement) {
    pElement->m_pNext = m_pFree;
    m_pFree = pElement;
}

template <class T>
void NElementPool<T>::giveChain(NElement* pHead, NElement* pTail) {
    pTail->m_pNext = m_pFree;
    m_pFree = pHead;
}

// The list is emptied before the base destructor runs, so that one only sees an empty list.
template <class T>
NPoolLinkedList<T>::~NPoolLinkedList() {
    reset();
    detachPool();
}

template <class T>
void NPoolLinkedList<T>::checkEmpty(char const* method) const {
    if (this->m_nCount != 0)
        Error::chuck("NPoolLinkedList::%s() - Can only change allocation type for empty lists", method);
}

template <class T>
void NPoolLinkedList<T>::usePool(NElementPool<T>* pPool) {
    checkEmpty("usePool");
    if (pPool == m_pPool)
        return;
    detachPool();
    ++pPool->m_nUsers;
    m_pPool = pPool;
}

template <class T>
void NPoolLinkedList<T>::takeElements(NPoolLinkedList& other) {
    checkEmpty("takeElements");
    if (&other == this)
        return;
    if (other.m_pPool != m_pPool)
        Error::chuck("NPoolLinkedList::takeElements() - Can only take elements of a list of the same pool");
    this->m_pHead = other.m_pHead;
    this->m_pTail = other.m_pTail;
    this->m_nCount = other.m_nCount;
    other.m_pHead = other.m_pTail = nullptr;
    other.m_nCount = 0;
}

// Elements of a pool must never reach the heap's delete, so only an empty list may leave it.
template <class T>
void NPoolLinkedList<T>::detachPool() {
    checkEmpty("detachPool");
    if (m_pPool != nullptr && --m_pPool->m_nUsers == 0)
        delete m_pPool;
    m_pPool = nullptr;
}

template <class T>
typename NPoolLinkedList<T>::NElement* NPoolLinkedList<T>::newElement(T const& value) const {
    if (m_pPool == nullptr)
        return NLinkedList<T>::newElement(value);
    return m_pPool->take(value);
}

template <class T>
void NPoolLinkedList<T>::deleteElement(NElement* pElement) const {
    if (m_pPool == nullptr) {
        NLinkedList<T>::deleteElement(pElement);
        return;
    }
    if (pElement != nullptr)
        m_pPool->give(pElement);
}

template <class T>
void NPoolLinkedList<T>::reset() {
    if (m_pPool == nullptr || this->m_pHead == nullptr) {
        NLinkedList<T>::reset();
        return;
    }
    m_pPool->giveChain(this->m_pHead, this->m_pTail);
    this->m_pHead = this->m_pTail = nullptr;
    this->m_nCount = 0;
}

template <class T>
NPoolLinkedList<T>& NPoolLinkedList<T>::operator=(NLinkedList<T> const& other) {
    if (&other == this)
        return *this;
    reset();
    for (auto* p = other.firstElement(); p != nullptr; p = p->m_pNext)
        this->append(p->m_tValue);
    return *this;
}

template <class T>
NPoolLinkedList<T>& NPoolLinkedList<T>::operator=(NPoolLinkedList const& other) {
    return operator=(static_cast<NLinkedList<T> const&>(other));
}
