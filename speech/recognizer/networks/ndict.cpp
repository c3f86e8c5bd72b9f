/*
 * Keeps the vocabulary as an array of words known by index and turns names into indices and phone
 * indices back into names. Words come in through read, which hands the file to the reader for its
 * format, or one at a time through addWord. Lookups by name go through a hash index that the first
 * lookup builds; read drops it before the words change, and addWord extends it if it exists. The
 * attached phone set gives phones their indices, and its size decides whether they are stored in 8
 * or 16 bits.
 */
#include "networks/ndict.h"

#include <ostream>
#include <vector>

#include "base/nerror.h"

NPronDict::NPronDict(NTokenMap const* phoneSet) : m_pPhoneSet(phoneSet), m_lookup(*this), m_bWide(false) {
    followPhoneSet();
}

NPronDict::NPronDict(unsigned int n, NTokenMap const* phoneSet) : NPronDict(phoneSet) {
    resize(n);
}

// A phone set can be attached once, because pronunciations already stored hold indices into it.
void NPronDict::setPhoneSet(NTokenMap const* phoneSet) {
    if (m_pPhoneSet != nullptr)
        Error::chuck("NPronDict::setPhoneSet(): Expecting a NULL phone set pointer");
    m_pPhoneSet = phoneSet;
    followPhoneSet();
}

// 253 phones stay narrow and 254 turn wide; without a phone set the width is left as it is.
void NPronDict::followPhoneSet() {
    if (m_pPhoneSet != nullptr && m_pPhoneSet->size() > kNarrowPhones)
        m_bWide = true;
}

unsigned int NPronDict::operator()(NString const& name) const {
    initReverseLookup();
    return m_lookup[name];
}

NLinkedList<unsigned int> NPronDict::operator()(NLinkedList<NString> const& names) const {
    NLinkedList<unsigned int> indices;
    for (auto* p = names.firstElement(); p != nullptr; p = p->m_pNext) {
        const unsigned int index = (*this)(p->m_tValue);
        if (index == kNone)
            Error::chuck("NPronDict::operator() - cannot find word %s in dictionary", p->m_tValue.pointer());
        indices.append(index);
    }
    return indices;
}

// Needs the phone set, which readLines checks before it calls this. The pronunciation is created
// with the dictionary's width before the phones go in.
NPron NPronDict::indexLookup(NLinkedList<NString> const& phones) const {
    std::vector<unsigned int> indices;
    indices.reserve(phones.size());
    for (auto* p = phones.firstElement(); p != nullptr; p = p->m_pNext)
        indices.push_back((*m_pPhoneSet)[p->m_tValue]);
    NPron pron(m_bWide);
    pron.setPhones(indices.data(), static_cast<unsigned int>(indices.size()));
    return pron;
}

// `pron` counts from 0, while the numbers in a dictionary file count from 1.
NArray<NString> NPronDict::pronSymbols(unsigned int const& word, unsigned int const& pron) const {
    if (m_pPhoneSet == nullptr)
        Error::chuck("NPronDict::pronSymbols() - phoneset tokenmap not set");
    NPron const& chosen = (*this)[word].pron()[pron];
    NArray<NString> names(chosen.numPhones());
    for (unsigned int i = 0; i < chosen.numPhones(); ++i)
        names[i] = (*m_pPhoneSet)[chosen.phone(i)];
    return names;
}

unsigned int NPronDict::stripPronNum(NString const& in, NString& out) const {
    out = in;
    const unsigned int length = in.length();
    if (length <= 3 || in[length - 1] != ')')
        return 0;
    // For WORD(12) the walk starts at position 6, passes two digits and stops at the bracket at 4,
    // so `out` is the first four characters and the number 12. Reaching position 0 means no word
    // stands before the bracket, as in (12).
    unsigned int position = length - 2;
    unsigned int digits = 0;
    while (position > 0 && in[position] >= '0' && in[position] <= '9') {
        --position;
        ++digits;
    }
    if (position == 0 || digits == 0 || in[position] != '(')
        return 0;
    out = in.head(position);
    unsigned int number = 0;
    for (unsigned int i = position + 1; i < length - 1; ++i)
        number = number * 10 + static_cast<unsigned int>(in[i] - '0');
    return number;
}

void NPronDict::initReverseLookup() const {
    if (m_lookup.count() == 0)
        m_lookup.build();
}

void NPronDict::endReverseLookup() const {
    m_lookup.clear();
}

unsigned int NPronDict::addWord(NWord const& word) {
    const unsigned int index = size();
    resize(index + 1);
    NArray<NWord>::operator[](index) = word;
    // Without an index the next lookup builds one over all words, this one included.
    if (m_lookup.count() == 0)
        return index;
    // Rebuilds once the words fill three quarters of the slots: with 16 slots, on reaching 12
    // words.
    if (size() >= (3 * m_lookup.slots()) / 4)
        m_lookup.build();
    else
        m_lookup.insertNew();
    return index;
}

void NPronDict::read(NString const& file, NDictionaryFormat const& format) {
    // The index describes the old words. If the file is refused those stay, and the next lookup
    // builds it again.
    endReverseLookup();
    switch (static_cast<int>(format)) {
        case TalemontFormat:
            readTalemont(file);
            return;
        case HTKFormat:
            readHTK(file);
            return;
        case FestivalFormat:
            readFestival(file);
            return;
        default:
            Error::chuck("NPronDict::read(): Invalid file format specification");
    }
}

void NPronDict::write(NString const& file, NDictionaryFormat const& format) const {
    switch (static_cast<int>(format)) {
        case TalemontFormat:
            writeTalemont(file);
            return;
        case HTKFormat:
            writeHTK(file);
            return;
        case FestivalFormat:
            writeFestival(file);
            return;
        default:
            Error::chuck("NPronDict::write(): Invalid file format specification");
    }
}

void NPronDict::readFestival(NString const&) {
    Error::chuck("NPronDict::readFestival(): Not supported yet!");
}

void NPronDict::writeFestival(NString const&) const {
    Error::chuck("NPronDict::writeFestival(): Not supported yet!");
}

std::ostream& operator<<(std::ostream& os, NPronDict const& dict) {
    os << "start NPronDict:\n";
    for (unsigned int w = 0; w < dict.size(); ++w) {
        os << dict[w].orth() << ' ';
        for (auto* p = dict[w].pron().firstElement(); p != nullptr; p = p->m_pNext) {
            os << "\t: ";
            for (unsigned int i = 0; i < p->m_tValue.numPhones(); ++i)
                if (dict.phoneSet() != nullptr)
                    os << ' ' << (*dict.phoneSet())[p->m_tValue.phone(i)];
                else
                    os << ' ' << p->m_tValue.phone(i);
        }
        os << '\n';
    }
    os << "end NPronDict:\n";
    return os;
}
