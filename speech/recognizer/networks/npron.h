#pragma once
// NPron and NWord: one pronunciation as phone indices of a phone set, and one written word with
// its pronunciations in file order.
#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"

class NPron {
public:
    NPron() : m_bWide(false) {}
    explicit NPron(bool const& wide) : m_bWide(wide) {}

    bool wide() const { return m_bWide; }
    // Phone indices take one byte each, or two (low byte first) for phone sets of more than
    // 253 names.
    unsigned int numPhones() const { return m_bWide ? m_data.size() / 2 : m_data.size(); }
    unsigned int phone(unsigned int const& i) const {
        if (!m_bWide)
            return m_data[i];
        return static_cast<unsigned int>(m_data[2 * i]) | (static_cast<unsigned int>(m_data[2 * i + 1]) << 8);
    }
    void setPhones(unsigned int const* pPhones, unsigned int const& n);
    NArray<unsigned char> const& data() const { return m_data; }
    bool operator==(NPron const& other) const;

private:
    NArray<unsigned char> m_data;
    bool m_bWide;
};

class NWord {
public:
    NWord() {}
    explicit NWord(NString const& orth) : m_orth(orth) {}
    NWord(NString const& orth, NLinkedList<NPron> const& prons) : m_orth(orth), m_prons(prons) {}

    NString const& orth() const { return m_orth; }
    NString const& name() const { return m_orth; }
    NLinkedList<NPron> const& pron() const { return m_prons; }
    void addPron(NPron const& pron) { m_prons.append(pron); }

private:
    NString m_orth;
    NLinkedList<NPron> m_prons;
};
