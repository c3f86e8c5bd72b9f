#pragma once
// NMap<K, V>: the recogniser's key-to-value map over NHash. Each key is held once; a missing key
// read through the modifying operator[] is first inserted with the value V().
#include <iosfwd>

#include "base/nhash.h"

template <class K, class V>
class NMap {
public:
    struct HashItem {
        HashItem(K const& key, V const& value) : m_key(key), m_value(value) {}
        bool operator==(HashItem const& other) const { return m_key == other.m_key; }

        K m_key;
        V m_value;
    };

    // Walks the keys in table order.
    class NIterator {
    public:
        explicit NIterator(NMap const& map) : m_tableIterator(map.m_table) {}
        bool valid() const { return m_tableIterator.valid(); }
        K const& operator*() const;
        void operator++(int) { m_tableIterator++; }

    private:
        typename NHash<HashItem>::NIterator m_tableIterator;
    };

    NMap() {}
    explicit NMap(unsigned int const& size) : m_table(size) {}
    virtual ~NMap() {}

    V& operator[](K const& key);
    V const& operator[](K const& key) const { return m_table.getKey(key).m_value; }
    bool contains(K const& key) const { return m_table.containsKey(key); }
    V* find(K const& key);
    void remove(K const& key) { m_table.removeKey(key); }
    NLinkedList<K> keys() const;

    void resize(unsigned int const& n, bool const& exact) { m_table.resize(n, exact); }
    void reset() { m_table.reset(); }
    unsigned int numBuckets() const { return m_table.numBuckets(); }
    unsigned int numItems() const { return m_table.numItems(); }

private:
    NHash<HashItem> m_table;
};

template <class K, class V>
K const& NMap<K, V>::NIterator::operator*() const {
    if (!m_tableIterator.valid())
        Error::chuck("NMap::NIterator::operator*() - iterator                         not at valid position");
    return (*m_tableIterator).m_key;
}

template <class K, class V>
V& NMap<K, V>::operator[](K const& key) {
    if (m_table.numBuckets() == 0)
        m_table.containsKey(key);  // refuses a map without buckets with the message of contains
    if (HashItem* pItem = m_table.findKey(key))
        return pItem->m_value;
    m_table.insert(HashItem(key, V()));
    return m_table.getKey(key).m_value;
}

template <class K, class V>
V* NMap<K, V>::find(K const& key) {
    HashItem* pItem = m_table.findKey(key);
    return pItem == nullptr ? nullptr : &pItem->m_value;
}

template <class K, class V>
NLinkedList<K> NMap<K, V>::keys() const {
    NLinkedList<K> keyList;
    for (typename NHash<HashItem>::NIterator it(m_table); it.valid(); it++)
        keyList.append((*it).m_key);
    return keyList;
}

// A readable dump of a string-to-string map: its keys and values between a start and an end line.
std::ostream& operator<<(std::ostream& os, NMap<NString, NString> const& m);
