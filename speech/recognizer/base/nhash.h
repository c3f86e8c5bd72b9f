#pragma once
// NHash<Item>: the recogniser's hash table, a fixed number of buckets (NLinkedList each) that
// changes only on request. An item lies in bucket gHashValue(key) mod the bucket count, newest
// first. Item provides its key as m_key and equality by key.
#include <utility>

#include "base/narray.h"
#include "base/nerror.h"
#include "base/nhashfunc.h"
#include "base/nlinkedlist.h"

template <class Item>
class NHash : public NArray<NLinkedList<Item>> {
public:
    using Bucket = NLinkedList<Item>;

    // Walks the items in table order: bucket by bucket, newest first within a bucket.
    class NIterator {
    public:
        explicit NIterator(NHash const& table);
        bool valid() const {
            return m_nBucket >= 0 && m_nBucket < static_cast<long long>(m_pTable->m_nBuckets);
        }
        Item& operator*() const;
        void operator++(int);

    private:
        void standOnNonEmptyFrom(unsigned int nBucket);

        NHash const* m_pTable;
        long long m_nBucket;
        typename Bucket::NIterator m_current;
    };

    NHash() : m_nBuckets(0), m_nItems(0) {}
    explicit NHash(unsigned int const& size);
    NHash(NHash const& other)
        : NArray<Bucket>(other), m_nBuckets(other.m_nBuckets), m_nItems(other.m_nItems) {}
    NHash& operator=(NHash const& other);

    bool contains(Item const& x) const { return containsKey(x.m_key); }
    void insert(Item const& x);
    Item& get(Item const& x) const { return getKey(x.m_key); }
    Item* find(Item const& x) const { return findKey(x.m_key); }
    void remove(Item const& x) { removeKey(x.m_key); }
    void reset();
    // Rebuilds the table with n buckets (the next prime unless exact); asking for the current
    // count changes nothing.
    void resize(unsigned int const& n, bool const& exact);
    NLinkedList<Item> listOfElements() const;
    unsigned int numBuckets() const { return m_nBuckets; }
    unsigned int numItems() const { return m_nItems; }

    // Lookups by key alone, so that a map need not build a probe item.
    template <class K>
    bool containsKey(K const& key) const;
    template <class K>
    Item& getKey(K const& key) const;
    template <class K>
    Item* findKey(K const& key) const;
    template <class K>
    void removeKey(K const& key);

private:
    template <class K>
    Bucket& bucketOf(K const& key) const {
        return const_cast<Bucket&>(this->m_pElements[gHashValue(key) % m_nBuckets]);
    }
    template <class K>
    typename Bucket::NElement* search(K const& key) const;

    unsigned int m_nBuckets;
    unsigned int m_nItems;
};

template <class Item>
NHash<Item>::NHash(unsigned int const& size) : m_nBuckets(gNextPrime(size)), m_nItems(0) {
    NArray<Bucket>::resize(m_nBuckets);
}

template <class Item>
NHash<Item>& NHash<Item>::operator=(NHash const& other) {
    if (this == &other)
        return *this;
    NArray<Bucket>::operator=(other);
    m_nBuckets = other.m_nBuckets;
    m_nItems = other.m_nItems;
    return *this;
}

template <class Item>
template <class K>
typename NHash<Item>::Bucket::NElement* NHash<Item>::search(K const& key) const {
    for (auto* p = bucketOf(key).firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue.m_key == key)
            return p;
    return nullptr;
}

template <class Item>
template <class K>
bool NHash<Item>::containsKey(K const& key) const {
    if (m_nBuckets == 0)
        Error::chuck("NHash::contains() - zero length hash table");
    return search(key) != nullptr;
}

template <class Item>
template <class K>
Item& NHash<Item>::getKey(K const& key) const {
    if (m_nBuckets == 0)
        Error::chuck("NHash::get() - zero length hash table");
    auto* pFound = search(key);
    if (pFound == nullptr)
        Error::chuck("NLinkedList::get Attempted to get element that is not in list");
    return pFound->m_tValue;
}

template <class Item>
template <class K>
Item* NHash<Item>::findKey(K const& key) const {
    if (m_nBuckets == 0)
        Error::chuck("NHash::get() - zero length hash table");
    auto* pFound = search(key);
    return pFound == nullptr ? nullptr : &pFound->m_tValue;
}

template <class Item>
template <class K>
void NHash<Item>::removeKey(K const& key) {
    if (m_nBuckets == 0)
        Error::chuck("NHash::remove() - zero length hash table");
    auto* pFound = search(key);
    if (pFound == nullptr)
        Error::chuck("NLinkedList::remove Attempt to remove item not contained in list");
    bucketOf(key).removeElement(pFound);
    --m_nItems;
}

template <class Item>
void NHash<Item>::insert(Item const& x) {
    if (m_nBuckets == 0)
        Error::chuck("NHash::insert() - zero length hash table");
    bucketOf(x.m_key).prepend(x);
    ++m_nItems;
}

template <class Item>
void NHash<Item>::reset() {
    for (unsigned int i = 0; i < m_nBuckets; ++i)
        this->m_pElements[i].reset();
    m_nItems = 0;
}

template <class Item>
NLinkedList<Item> NHash<Item>::listOfElements() const {
    NLinkedList<Item> items;
    for (unsigned int i = 0; i < m_nBuckets; ++i)
        for (auto* p = this->m_pElements[i].firstElement(); p != nullptr; p = p->m_pNext)
            items.append(p->m_tValue);
    return items;
}

// The old table order is walked and every item prepended, so items that share a bucket in the
// new table stand there in the reverse of their old order.
template <class Item>
void NHash<Item>::resize(unsigned int const& n, bool const& exact) {
    if (m_nBuckets == n)
        return;
    const unsigned int m = exact ? n : gNextPrime(n);
    if (m == 0 && m_nItems != 0)
        Error::chuck("NHash::insert() - zero length hash table");
    NHash rebuilt;
    rebuilt.m_nBuckets = m;
    rebuilt.NArray<Bucket>::resize(m);
    for (unsigned int i = 0; i < m_nBuckets; ++i)
        for (auto* p = this->m_pElements[i].firstElement(); p != nullptr; p = p->m_pNext)
            rebuilt.insert(p->m_tValue);
    // The rebuilt buckets are taken over as they stand rather than copied once more.
    std::swap(this->m_pElements, rebuilt.m_pElements);
    std::swap(this->m_nSize, rebuilt.m_nSize);
    m_nBuckets = m;
    m_nItems = rebuilt.m_nItems;
}

template <class Item>
NHash<Item>::NIterator::NIterator(NHash const& table) : m_pTable(&table), m_nBucket(0) {
    standOnNonEmptyFrom(0);
}

template <class Item>
void NHash<Item>::NIterator::standOnNonEmptyFrom(unsigned int nBucket) {
    for (; nBucket < m_pTable->m_nBuckets; ++nBucket) {
        if (m_pTable->m_pElements[nBucket].size() != 0) {
            m_nBucket = nBucket;
            m_current = typename Bucket::NIterator(m_pTable->m_pElements[nBucket]);
            return;
        }
    }
    m_nBucket = m_pTable->m_nBuckets;
}

template <class Item>
Item& NHash<Item>::NIterator::operator*() const {
    if (!valid())
        Error::chuck("NHash::NIterator::operator* Iterator not at valid position\n");
    return *m_current;
}

template <class Item>
void NHash<Item>::NIterator::operator++(int) {
    if (!valid())
        Error::chuck("NHash::NIterator::operator++ Iterator not at valid position\n");
    m_current++;
    if (!m_current.valid())
        standOnNonEmptyFrom(static_cast<unsigned int>(m_nBucket) + 1);
}
