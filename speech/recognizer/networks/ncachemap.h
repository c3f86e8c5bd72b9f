#pragma once
// NCacheMap<K, V>: a keyed map of bounded size that forgets the least recently used entry. The
// entries live in a hash; a recency list threads through them between two sentinels, front the
// most recently used. It evicts only when it already holds more than its maximum, so it holds up
// to the maximum plus one.
#include "base/narray.h"
#include "base/nerror.h"
#include "base/nhash.h"
#include "base/nhashfunc.h"

template <class K, class V>
class NCacheMap {
public:
    struct NOrderedElement {
        K m_key = K();
        NOrderedElement* m_pPrevious = nullptr;
        NOrderedElement* m_pNext = nullptr;
        V m_value = V();
    };

    NCacheMap() : m_nMaxSize(0) { link(&m_front, &m_back); }
    NCacheMap(NCacheMap const&) = delete;
    NCacheMap& operator=(NCacheMap const&) = delete;

    // Only an empty map can be resized: the buckets are rebuilt for the new maximum.
    void setMaxSize(unsigned int const& maxSize);
    unsigned int maxSize() const { return m_nMaxSize; }
    unsigned int size() const { return m_hash.numItems(); }
    unsigned int numBuckets() const { return m_hash.numBuckets(); }

    // The entry of the key, made the most recently used; a new entry (found false) has a default
    // value that the caller fills, after the least recently used one has gone if the map was full.
    V& lookup(K const& key, bool& found);
    // Membership alone: the recency order stays as it is.
    bool contains(K const& key) const { return m_hash.containsKey(key); }
    // Forgets the key's entry; an absent key is refused by the hash.
    void remove(K const& key);
    // Keys from the most to the least recently used.
    NArray<K> keysByRecency() const;

private:
    static void link(NOrderedElement* pFirst, NOrderedElement* pSecond) {
        pFirst->m_pNext = pSecond;
        pSecond->m_pPrevious = pFirst;
    }
    static void unlink(NOrderedElement* p) { link(p->m_pPrevious, p->m_pNext); }
    void linkAtFront(NOrderedElement* p) {
        link(p, m_front.m_pNext);
        link(&m_front, p);
    }

    // The hash compares items by m_key, which NOrderedElement carries.
    struct Item : NOrderedElement {
        bool operator==(Item const& other) const { return this->m_key == other.m_key; }
    };

    NHash<Item> m_hash;
    NOrderedElement m_front;
    NOrderedElement m_back;
    unsigned int m_nMaxSize;
};

template <class K, class V>
void NCacheMap<K, V>::setMaxSize(unsigned int const& maxSize) {
    if (size() != 0)
        Error::chuck("NCacheMap::setMaxSize() - cannot resize when not empty");
    m_nMaxSize = maxSize;
    const unsigned int nBuckets = static_cast<unsigned int>(maxSize * 2.5);
    m_hash = nBuckets == 0 ? NHash<Item>() : NHash<Item>(nBuckets);
    link(&m_front, &m_back);
}

template <class K, class V>
V& NCacheMap<K, V>::lookup(K const& key, bool& found) {
    Item* pItem = m_hash.findKey(key);
    found = pItem != nullptr;
    if (found) {
        unlink(pItem);
        linkAtFront(pItem);
        return pItem->m_value;
    }
    if (size() > m_nMaxSize && m_back.m_pPrevious != &m_front) {
        NOrderedElement* pOldest = m_back.m_pPrevious;
        unlink(pOldest);
        m_hash.removeKey(K(pOldest->m_key));
    }
    Item fresh;
    fresh.m_key = key;
    m_hash.insert(fresh);
    pItem = m_hash.findKey(key);
    linkAtFront(pItem);
    return pItem->m_value;
}

template <class K, class V>
void NCacheMap<K, V>::remove(K const& key) {
    Item* pItem = m_hash.findKey(key);
    if (pItem != nullptr)
        unlink(pItem);
    m_hash.removeKey(key);
}

template <class K, class V>
NArray<K> NCacheMap<K, V>::keysByRecency() const {
    NArray<K> keys(size());
    unsigned int i = 0;
    for (NOrderedElement const* p = m_front.m_pNext; p != &m_back; p = p->m_pNext)
        keys[i++] = p->m_key;
    return keys;
}
