/*
 * Fills a two-way symbol table and converts it to and from a packed string. The array, the
 * token-list file and the packed form all end in build, which alone checks for duplicates, numbers
 * the names by position and marks the map initialised. A filled map refuses build and
 * setFromString until clear is called. Failures are reported by throwing through Error::chuck.
 */
#include "base/ntokenmap.h"

#include <ostream>

#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nlinkedlist.h"

namespace {

constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

}  // namespace

NTokenMap::NTokenMap(NArray<NString> const& names) : NTokenMap() {
    build(names);
}

NTokenMap::NTokenMap(NString const& fileName) : NTokenMap() {
    read(fileName);
}

void NTokenMap::build(NArray<NString> const& names) {
    if (m_bInitialised)
        Error::chuck("NTokenMap::build() - object already initialized");
    const unsigned int n = names.size();
    if (n >= kMaxSymbols)
        Error::chuck("NTokenMap::build() - too many symbols in tokenmap (%d, max=%d)", static_cast<int>(n),
                     static_cast<int>(kMaxSymbols));
    // The index has no buckets until it is sized, so this must come before the loop touches it.
    m_index.resize(n, false);
    m_names.resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        if (m_index.contains(names[i]))
            Error::chuck("NTokenMap::build() - duplicated symbol %s at entry %d", names[i].pointer(),
                         static_cast<int>(i));
        m_index[names[i]] = i;
        m_names[i] = names[i];
    }
    // Set last, so a build that throws on a duplicate leaves the map marked as uninitialised.
    m_bInitialised = true;
}

void NTokenMap::clear() {
    m_index.reset();
    m_names.resize(0);
    m_bInitialised = false;
}

void NTokenMap::read(NString const& fileName) {
    NFile file(fileName, NString("r"));
    NArray<NString> names;
    bool bCounted = false;
    unsigned int nExpected = 0;
    unsigned int nRead = 0;
    int nLine = 0;
    while (file.good()) {
        const NLinkedList<NString> fields = file.readLine('#').split(NString("\r\n\t "), kNoLimit);
        // Blank and comment lines are counted too, so the number in an error matches the line in
        // the file.
        ++nLine;
        if (fields.size() == 0)
            continue;
        if (fields.size() > 1)
            Error::chuck("readTokenListFile() - incorrect file format %s line %d", fileName.pointer(), nLine);
        if (!bCounted) {
            // A negative count becomes a huge unsigned one and fails the limit check: -5 turns
            // into 4294967291, and the cast back to int prints it as -5 again.
            nExpected = static_cast<unsigned int>(fields.head().toint(10));
            // A count that build would refuse is refused before anything is made for it.
            if (nExpected >= kMaxSymbols)
                Error::chuck("NTokenMap::build() - too many symbols in tokenmap (%d, max=%d)",
                             static_cast<int>(nExpected), static_cast<int>(kMaxSymbols));
            names.resize(nExpected);
            bCounted = true;
            continue;
        }
        // Checked before the store, because names has exactly nExpected slots.
        if (nRead == nExpected)
            Error::chuck("NTokenMap::read(): Too many symbols (only %d expected)",
                         static_cast<int>(nExpected));
        names[nRead++] = fields.head();
    }
    // A file with no count line passes with 0 read and 0 expected, and builds an empty map.
    if (nRead < nExpected)
        Error::chuck("NTokenMap::read(): Insufficient symbols (%d when %d expected)", static_cast<int>(nRead),
                     static_cast<int>(nExpected));
    build(names);
}

NString NTokenMap::asString(unsigned int const& alignment) const {
    if (!m_bInitialised)
        Error::chuck("NTokenMap::asString() - object not initialized");
    const unsigned int n = m_names.size();
    // Shifts give the low byte first whatever the machine's own byte order: 258 names are stored
    // as 02 01 00 00.
    const char acCount[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                             static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    NString packed(acCount, 4);
    // The explicit length is needed, since a C string read up to its NUL would be empty.
    const NString terminator("\0", 1);
    for (unsigned int i = 0; i < n; ++i) {
        packed += m_names[i];
        packed += terminator;
    }
    // Zero is taken as 1, which avoids a modulo by zero. The single name "ab" takes 4 + 3 = 7
    // bytes, so an alignment of 4 adds one NUL.
    const unsigned int nAlignment = alignment == 0 ? 1 : alignment;
    while (packed.length() % nAlignment != 0)
        packed += terminator;
    return packed;
}

void NTokenMap::setFromString(NString const& packed) {
    if (m_bInitialised)
        Error::chuck("NTokenMap::setFromString() - object already initialized");
    unsigned int nCount = 0;
    if (packed.length() < 4 || !packed.head(4).binaryUnpack(nCount))
        Error::chuck("NTokenMap::setFromString() - cannot read size from string");
    NArray<NString> pieces;
    packed.tail(4).split(pieces, '\0', kNoLimit);
    // Padding NULs must not count as names: "ab" padded to 8 bytes still has to give one piece, or
    // the count would not match.
    if (pieces.size() != nCount)
        Error::chuck(
            "NTokenMap::setFromString() - binary string does not contain the specified number of "
            "symbols (%d!=%d)",
            static_cast<int>(nCount), static_cast<int>(pieces.size()));
    build(pieces);
}

unsigned int NTokenMap::operator[](NString const& name) const {
    // The lookup must not run for a missing name. On a map whose index has no buckets, contains
    // itself throws.
    if (!m_index.contains(name))
        Error::chuck("NTokenMap::operator[] - map does not contain %s", name.pointer());
    return m_index[name];
}

bool NTokenMap::operator==(NTokenMap const& other) const {
    // Order matters: the same names numbered differently make unequal maps.
    if (m_names.size() != other.m_names.size())
        return false;
    for (unsigned int i = 0; i < m_names.size(); ++i)
        if (m_names[i] != other.m_names[i])
            return false;
    return true;
}

NString& operator<<(NString& s, NTokenMap const& map) {
    return s << map.m_names;
}

std::ostream& operator<<(std::ostream& os, NTokenMap const& map) {
    os << "start NTokenMap:" << std::endl << "start NArray:" << std::endl;
    for (unsigned int i = 0; i < map.m_names.size(); ++i)
        os << map.m_names[i] << std::endl;
    os << "end NArray:" << std::endl << "end NTokenMap:" << std::endl;
    return os;
}
