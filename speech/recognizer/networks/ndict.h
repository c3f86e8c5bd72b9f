#pragma once
// NPronDict: the recogniser's vocabulary, an array of words with their pronunciations. A word is
// known everywhere else by its index here; the file readers keep the file's order, which they
// require to be sorted by orthography, so that two dictionaries of one vocabulary agree.
#include <iosfwd>

#include "base/narray.h"
#include "base/nlinkedlist.h"
#include "base/nnamehasher.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "networks/npron.h"

enum NDictionaryFormat {
    TalemontFormat = 0,
    HTKFormat = 1,
    FestivalFormat = 2,
};

class NPronDict : public NArray<NWord> {
public:
    static constexpr unsigned int kNone = 0xFFFFFFFFu;
    // Phone sets larger than this store 16-bit phone indices.
    static constexpr unsigned int kNarrowPhones = 253;

    explicit NPronDict(NTokenMap const* phoneSet);
    NPronDict(unsigned int n, NTokenMap const* phoneSet);
    ~NPronDict() override {}
    NPronDict(NPronDict const&) = delete;
    NPronDict& operator=(NPronDict const&) = delete;

    void setPhoneSet(NTokenMap const* phoneSet);
    // Takes the width from the attached phone set again, for an owner that filled the set
    // after attaching it. A dictionary never goes back to narrow.
    void followPhoneSet();
    NTokenMap const* phoneSet() const { return m_pPhoneSet; }
    bool wide() const { return m_bWide; }

    NWord const& operator[](unsigned int const& i) const { return NArray<NWord>::operator[](i); }
    unsigned int operator()(NString const& name) const;
    NLinkedList<unsigned int> operator()(NLinkedList<NString> const& names) const;
    NPron indexLookup(NLinkedList<NString> const& phones) const;
    NArray<NString> pronSymbols(unsigned int const& word, unsigned int const& pron) const;
    // The n of a "(n)" suffix, with the word before it in `out`; 0 and the whole text otherwise.
    unsigned int stripPronNum(NString const& in, NString& out) const;

    void initReverseLookup() const;
    void endReverseLookup() const;
    unsigned int addWord(NWord const& word);

    void read(NString const& file, NDictionaryFormat const& format);
    void write(NString const& file, NDictionaryFormat const& format) const;
    void readTalemont(NString const& file);
    void writeTalemont(NString const& file) const;
    void readHTK(NString const& file);
    void writeHTK(NString const& file) const;
    void readFestival(NString const& file);
    void writeFestival(NString const& file) const;

    // For the reverse lookup.
    NString const& itemName(unsigned int const& i) const { return (*this)[i].orth(); }

private:
    // Both readers share the line walk; `htk` chooses the field rules.
    void readLines(NString const& file, bool htk);
    void writeLines(NString const& file, bool htk) const;

    NTokenMap const* m_pPhoneSet;
    mutable NNameHasher<NPronDict, NString> m_lookup;
    bool m_bWide;
};

std::ostream& operator<<(std::ostream& os, NPronDict const& dict);
