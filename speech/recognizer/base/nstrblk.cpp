/*
 * Packs strings into one buffer and hands them back by number. The buffer starts with a table of 8
 * bytes per string, a start and a length as little-endian words, where starts are counted from the
 * end of the table. build() fills the buffer, write() puts three header words before it, and
 * read() checks the sizes before taking it back. Stored starts and lengths are not checked on
 * reading but when operator[] uses them.
 */
#include "base/nstrblk.h"

#include <ostream>

#include "base/nautostr.h"
#include "base/nerror.h"
#include "base/nfile.h"

namespace {

// The bytes are read as unsigned, since a signed byte of 0x80 or more would spread ones into the
// higher bits. The caller makes sure that 4 bytes are there.
unsigned int WordAt(NString const& bytes, unsigned int nOffset) {
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(bytes.pointer()) + nOffset;
    return static_cast<unsigned int>(pb[0]) | static_cast<unsigned int>(pb[1]) << 8 |
           static_cast<unsigned int>(pb[2]) << 16 | static_cast<unsigned int>(pb[3]) << 24;
}

NString Word(unsigned int n) {
    const char acBytes[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                             static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    return NString(acBytes, 4);
}

}  // namespace

void NStringBlock::reset() {
    m_nCount = 0;
    m_data = NString();
}

void NStringBlock::build(NArray<NString> const& strings) {
    const unsigned int n = strings.size();
    // Each string costs 8 table bytes and a NUL: "ab" and "c" take 18 + 3 = 21 bytes. The sum is
    // 64 bits wide so that it cannot wrap before the check.
    unsigned long long nTotal = 9ULL * n;
    for (unsigned int i = 0; i < n; ++i)
        nTotal += strings[i].length();
    // The record's size word is the data length plus 8, and 0xFFFFFFF7 + 8 is the largest value 32
    // bits hold.
    if (nTotal > 0xFFFFFFF7ULL)
        Error::chuck("NStringBlock::NStringBlock() - internal error");
    const unsigned int nData = static_cast<unsigned int>(nTotal);
    NAutoString packed(nData, 10);
    unsigned int nStart = 0;
    for (unsigned int i = 0; i < n; ++i) {
        packed += Word(nStart);
        packed += Word(strings[i].length());
        nStart += strings[i].length() + 1;
    }
    const char cNul = '\0';
    for (unsigned int i = 0; i < n; ++i) {
        packed += strings[i];
        packed.appendTo(&cNul, 1);
    }
    if (packed.length() != nData)
        Error::chuck("NStringBlock::NStringBlock() - internal error");
    // Stored only after the length check, so a throw above leaves the previous block in place.
    m_nCount = n;
    m_data = packed;
}

NString NStringBlock::operator[](unsigned int const& i) const {
    if (i >= m_nCount)
        Error::chuck("NStringBlock::operator[] out-of-bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nCount), static_cast<int>(i));
    const unsigned long long nData = m_data.length();
    if (8ULL * i + 8 > nData)
        Error::chuck("NStringBlock::operator[] - invalid indexing");
    // For "c" in the block of "ab" and "c" this is 8 * 2 + 3 = 19. The 64-bit sums keep large
    // stored words from wrapping round to a position that passes the check below.
    const unsigned long long nBegin = 8ULL * m_nCount + WordAt(m_data, 8 * i);
    const unsigned long long nLength = WordAt(m_data, 8 * i + 4);
    if (nBegin + nLength > nData)
        Error::chuck("NStringBlock::operator[] - invalid indexing");
    const unsigned int nFirst = static_cast<unsigned int>(nBegin);
    return m_data.slice(nFirst, nFirst + static_cast<unsigned int>(nLength));
}

void NStringBlock::write(NFile& file) const {
    // The size counts the encoding and count words but not itself, so 21 data bytes give 29.
    file.write(Word(m_data.length() + 8));
    file.write(Word(kEncoding));
    file.write(Word(m_nCount));
    file.write(m_data);
}

void NStringBlock::read(NFile& file) {
    // Cleared first, so that a read that fails leaves a block without strings.
    m_nCount = 0;
    const NString header = file.read(12);
    if (header.length() != 12)
        Error::chuck("NStringBlock::read() - cannot read block header from %s", file.fileName().pointer());
    const unsigned int nSize = WordAt(header, 0);
    const unsigned int nEncoding = WordAt(header, 4);
    const unsigned int nCount = WordAt(header, 8);
    if (nEncoding != kEncoding)
        Error::chuck("NStringBlock::read() - encoding %d not supported in %s", static_cast<int>(nEncoding),
                     file.fileName().pointer());
    // A damaged record (no room for its own header, or a table longer than its data) is refused
    // before anything is read from it.
    if (nSize < 8 || 8ULL * nCount > nSize - 8ULL)
        Error::chuck("NStringBlock::read() - cannot read block from %s", file.fileName().pointer());
    const unsigned int nData = nSize - 8;
    if (file.read(nData, m_data) < nData)
        Error::chuck("NStringBlock::read() - cannot read block from %s", file.fileName().pointer());
    m_nCount = nCount;
}

std::ostream& operator<<(std::ostream& os, NStringBlock const& block) {
    os << "start NStringBlock:" << std::endl;
    for (unsigned int i = 0; i < block.size(); ++i)
        os << block[i] << std::endl;
    os << "end NStringBlock:" << std::endl;
    return os;
}

NString& operator<<(NString& s, NStringBlock const& block) {
    // Built apart and appended at the end, so an invalid entry throws before s changes. Two
    // strings give "[ ab, c ]", an empty block "[ ]".
    NAutoString text(512, 512);
    text += NString("[");
    for (unsigned int i = 0; i < block.size(); ++i) {
        text += NString(i == 0 ? " " : ", ");
        text += block[i];
    }
    text += NString(" ]");
    s += text;
    return s;
}
