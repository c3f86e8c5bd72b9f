#pragma once
// NStringBlock: a numbered list of strings packed into one buffer, an offset table followed by
// the strings, each with a NUL byte. Built once from an array, then only read; its binary record
// is part of the recogniser's network files.
#include <iosfwd>

#include "base/narray.h"
#include "base/nstring.h"

class NFile;

class NStringBlock {
public:
    // The one encoding word the record knows.
    static constexpr unsigned int kEncoding = 4;

    NStringBlock() : m_nCount(0) {}

    void reset();
    unsigned int size() const { return m_nCount; }
    void build(NArray<NString> const& strings);
    // A copy of string i.
    NString operator[](unsigned int const& i) const;
    // The record: D + 8, the encoding, the count, then the D bytes of the data area.
    void write(NFile& file) const;
    void read(NFile& file);

    // The data area: 8 bytes of (start, length) per string, then the strings.
    NString const& data() const { return m_data; }

private:
    unsigned int m_nCount;
    NString m_data;
};

std::ostream& operator<<(std::ostream& os, NStringBlock const& block);
NString& operator<<(NString& s, NStringBlock const& block);
