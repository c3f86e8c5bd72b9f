#pragma once
// NPatternArray<T>: a growable array of named items (a grammar list's lattices) that finds an
// item by its name through a name hash kept over itself. T gives name().
#include "base/nautoarray.h"
#include "base/nnamehasher.h"
#include "base/nstring.h"

template <class T>
class NPatternArray : public NAutoArray<T> {
public:
    NPatternArray() : m_names(*this) {}
    // The name table refers to its own array, so a copy starts a table of its own.
    NPatternArray(NPatternArray const& other) : NAutoArray<T>(other), m_names(*this) {}
    NPatternArray& operator=(NPatternArray const& other);
    NPatternArray& operator=(NArray<T> const& other) override;

    NString const& itemName(unsigned int const& i) const { return NArray<T>::operator[](i).name(); }
    // The index of the item of that name, 4294967295 when there is none.
    unsigned int indexOf(NString const& name);

    NNameHasher<NPatternArray<T>, NString> const& names() const { return m_names; }

private:
    // Builds the table when it is empty, rebuilds it when the items reach three quarters of its
    // slots, and otherwise adds only the items appended since.
    void updateNames();

    NNameHasher<NPatternArray<T>, NString> m_names;
};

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
