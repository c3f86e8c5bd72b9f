#pragma once
// NTokenMap: a set of symbol names numbered densely from 0, looked up both ways. It is filled
// once, from an array, a token-list file or its packed form, and only read afterwards.
#include <iosfwd>

#include "base/narray.h"
#include "base/nstring.h"
#include "base/nstringhash.h"

class NTokenMap {
public:
    // build refuses this many names or more.
    static constexpr unsigned int kMaxSymbols = 65535;

    NTokenMap() : m_bInitialised(false) {}
    explicit NTokenMap(NArray<NString> const& names);
    explicit NTokenMap(NString const& fileName);
    NTokenMap(NTokenMap const&) = delete;
    NTokenMap& operator=(NTokenMap const&) = delete;

    void build(NArray<NString> const& names);
    // A token-list file: a count line, then one name per line; "#" comments.
    void read(NString const& fileName);
    // The packed form: a 4-byte little-endian count, then each name and a NUL byte.
    void setFromString(NString const& packed);
    // The packed form, padded with NUL bytes to a multiple of `alignment`.
    NString asString(unsigned int const& alignment) const;

    unsigned int size() const { return m_names.size(); }
    bool initialised() const { return m_bInitialised; }
    // Forgets every name, so that the map can be built or set again.
    void clear();
    NString const& operator[](unsigned int const& i) const { return m_names[i]; }
    unsigned int operator[](NString const& name) const;
    bool contains(NString const& name) const { return m_index.contains(name); }
    bool operator==(NTokenMap const& other) const;
    bool operator!=(NTokenMap const& other) const { return !(*this == other); }

    friend NString& operator<<(NString& s, NTokenMap const& map);
    friend std::ostream& operator<<(std::ostream& os, NTokenMap const& map);

private:
    NStringHash<unsigned int> m_index;
    NArray<NString> m_names;
    bool m_bInitialised;
};
