#pragma once
// NPatternArray<T>: a growable array of named items (a grammar list's lattices) that finds an
// item by its name through a name hash kept over itself, and reads and writes the grammar-list
// file: a 4-byte cookie, the checksum of the names, the reversed flag, two token maps and the
// items in their string form. T gives name(), toString(), fromString() and checkValid().
#include "base/nautoarray.h"
#include "base/nchecksum.h"
#include "base/nfile.h"
#include "base/nlinkedlist.h"
#include "base/nnamehasher.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"

template <class T>
class NPatternArray : public NAutoArray<T> {
public:
    NPatternArray()
        : m_bFirstFixed(false),
          m_bSecondFixed(false),
          m_names(*this),
          m_checkSum(4, '\0'),
          m_bReversed(false) {}
    // Each non-empty map becomes fixed: a file read later must carry an equal one.
    NPatternArray(NTokenMap const& first, NTokenMap const& second);
    // The name table refers to its own array, so a copy starts a table of its own; the copy
    // keeps the items only.
    NPatternArray(NPatternArray const& other)
        : NAutoArray<T>(other),
          m_bFirstFixed(false),
          m_bSecondFixed(false),
          m_names(*this),
          m_checkSum(4, '\0'),
          m_bReversed(false) {}
    NPatternArray& operator=(NPatternArray const& other);
    NPatternArray& operator=(NArray<T> const& other) override;

    NString const& itemName(unsigned int const& i) const { return NArray<T>::operator[](i).name(); }
    // The index of the item of that name, 4294967295 when there is none.
    unsigned int indexOf(NString const& name);

    NNameHasher<NPatternArray<T>, NString> const& names() const { return m_names; }

    void read(NString const& fileName);
    void write(NString const& fileName) const;
    NString calcCheckSum() const;
    // Brings the name table up to date; the first build refuses two items of one name.
    void initReverseLookup();
    // The index of the item of that name, 4294967295 when there is none; the table is built
    // on the first lookup only.
    unsigned int operator()(NString const& name);

    NTokenMap const& firstTokenMap() const { return m_firstMap; }
    NTokenMap const& secondTokenMap() const { return m_secondMap; }
    NString const& checkSum() const { return m_checkSum; }
    bool reversed() const { return m_bReversed; }

protected:
    NString m_cookie;
    NLinkedList<NString> m_acceptedCookies;

private:
    void readTokenMap(NFile& file, NTokenMap& map, bool fixed);
    void checkDuplicates() const;

    NTokenMap m_firstMap;
    NTokenMap m_secondMap;
    bool m_bFirstFixed;
    bool m_bSecondFixed;

    // Builds the table when it is empty, rebuilds it when the items reach three quarters of its
    // slots, and otherwise adds only the items appended since.
    void updateNames();

    NNameHasher<NPatternArray<T>, NString> m_names;
    NString m_checkSum;
    bool m_bReversed;
};

template <class T>
NPatternArray<T>::NPatternArray(NTokenMap const& first, NTokenMap const& second) : NPatternArray() {
    // An empty map that has been set is kept too, so that the list can be written.
    if (first.initialised())
        m_firstMap.setFromString(first.asString(1));
    if (second.initialised())
        m_secondMap.setFromString(second.asString(1));
    m_bFirstFixed = first.size() > 0;
    m_bSecondFixed = second.size() > 0;
}

template <class T>
NString NPatternArray<T>::calcCheckSum() const {
    NCheckSum sum(4);
    for (unsigned int i = 0; i < this->size(); ++i)
        sum.insert(itemName(i));
    return sum.asString();
}

template <class T>
void NPatternArray<T>::write(NString const& fileName) const {
    auto word = [](unsigned int n) {
        const char bytes[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                               static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
        return NString(bytes, 4);
    };
    NFile file(fileName, "w");
    file.write(m_cookie);
    file.write(calcCheckSum());
    file.write(word(m_bReversed ? 1u : 0u));
    file.writeString(m_firstMap.asString(1));
    file.writeString(m_secondMap.asString(1));
    file.write(word(this->size()));
    for (unsigned int i = 0; i < this->size(); ++i)
        file.writeString(NArray<T>::operator[](i).toString());
}

template <class T>
void NPatternArray<T>::readTokenMap(NFile& file, NTokenMap& map, bool fixed) {
    NTokenMap read;
    read.setFromString(file.readString());
    if (fixed) {
        if (!(read == map))
            Error::chuck(
                "NPatternArray<TYPE>::read() -  phoneset in %s does not match                      internal "
                "phoneset",
                file.fileName().pointer());
        return;
    }
    map.clear();
    map.setFromString(read.asString(1));
}

template <class T>
void NPatternArray<T>::read(NString const& fileName) {
    NFile file(fileName, "r");
    const NString cookie = file.read(4);
    bool bAccepted = false;
    for (auto* p = m_acceptedCookies.firstElement(); p != nullptr; p = p->m_pNext)
        bAccepted = bAccepted || (cookie.length() == 4 && cookie == p->m_tValue);
    if (!bAccepted)
        Error::chuck("NPatternArray<TYPE>::read() - file %s is not a grammar list", fileName.pointer());
    const NString sum = file.read(4);
    if (sum.length() != 4)
        Error::chuck("NPatternArray<TYPE>::read() - could not read checksum from %s", fileName.pointer());
    m_checkSum = sum;
    unsigned int value = 0;
    if (!file.read(4).binaryUnpack(value))
        Error::chuck(
            "NPatternArray<TYPE>::read() - cannot read reversed flag from                  grammar list file "
            "%s",
            fileName.pointer());
    m_bReversed = value != 0;
    readTokenMap(file, m_firstMap, m_bFirstFixed);
    readTokenMap(file, m_secondMap, m_bSecondFixed);
    unsigned int n = 0;
    if (!file.read(4).binaryUnpack(n))
        Error::chuck(
            "NPatternArray<TYPE>::read() - cannot read number of lattices from                  grammar list "
            "file %s",
            fileName.pointer());
    // Grown as the items arrive rather than sized to the count first, so that a damaged count
    // ends with a short file instead of a vast allocation.
    NAutoArray<T>::resize(0);
    m_names.clear();
    for (unsigned int i = 0; i < n; ++i)
        NAutoArray<T>::operator[](i).fromString(file.readString());
    if (calcCheckSum() != m_checkSum)
        Error::chuck("NPatternArray<TYPE>::read() - invalid checksum in %s", fileName.pointer());
    for (unsigned int i = 0; i < n; ++i)
        if (!NArray<T>::operator[](i).checkValid(m_firstMap.size()))
            Error::chuck("NPatternArray<TYPE>::read() - invalid entry in %s", fileName.pointer());
}

template <class T>
void NPatternArray<T>::checkDuplicates() const {
    const unsigned int nSlots = m_names.slots();
    for (unsigned int i = 0; i < this->size(); ++i) {
        NString const& name = itemName(i);
        unsigned int nSlot = gHashValue(name) % nSlots;
        bool bSeen = false;
        for (unsigned int nProbe = 0;
             nProbe < nSlots && m_names.slot(nSlot) != NNameHasher<NPatternArray<T>, NString>::kNone;
             ++nProbe) {
            if (itemName(m_names.slot(nSlot)) == name) {
                if (bSeen)
                    Error::chuck("NPatternArray::initReverseLookup() - duplicate entry found for %s",
                                 name.pointer());
                bSeen = true;
            }
            nSlot = nSlot + 1 == nSlots ? 0 : nSlot + 1;
        }
    }
}

template <class T>
void NPatternArray<T>::initReverseLookup() {
    if (m_names.count() == 0) {
        m_names.build();
        checkDuplicates();
    } else if (this->size() < (3ULL * m_names.slots()) / 4) {
        m_names.insertNew();
    } else {
        m_names.build();
    }
}

template <class T>
unsigned int NPatternArray<T>::operator()(NString const& name) {
    if (m_names.count() == 0)
        initReverseLookup();
    return m_names[name];
}

template <class T>
NPatternArray<T>& NPatternArray<T>::operator=(NPatternArray const& other) {
    return operator=(static_cast<NArray<T> const&>(other));
}

template <class T>
NPatternArray<T>& NPatternArray<T>::operator=(NArray<T> const& other) {
    NAutoArray<T>::operator=(other);
    m_names.clear();
    return *this;
}

template <class T>
void NPatternArray<T>::updateNames() {
    if (m_names.count() == 0 || this->size() >= (3ULL * m_names.slots()) / 4)
        m_names.build();
    else
        m_names.insertNew();
}

template <class T>
unsigned int NPatternArray<T>::indexOf(NString const& name) {
    updateNames();
    return m_names[name];
}
