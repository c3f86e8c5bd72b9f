/*
 * Loads a fast grammar list and checks it before its records are used in place. read() takes the
 * blocks in file order: header, scale, token maps, data, then the offset and lookup tables if the
 * flags announce them. namesInsideData() must come before calcCheckSum(), which follows the
 * offsets to the names, and verify() settles the rest of the layout. Afterwards operator[] and
 * itemName() reach through m_offsets into m_data without repeating these checks, so the two must
 * stay a matching pair.
 */
#include "networks/nfastgrammararray.h"

#include <cstring>

#include "base/nchecksum.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "networks/nsearchlattice_items.h"

namespace {

constexpr unsigned int kHeaderWords = 9;
// Two length words at the front of a record and eight bytes between the padded name and the items.
constexpr unsigned int kRecordHead = 16;

unsigned int WordAt(char const* p) {
    return NLatticeItems<unsigned int>(NString(p, 4))[0];
}

// Rounds up to a multiple of four with at least one byte to spare, so a closing zero always fits:
// 3 gives 4, but 4 gives 8 and 0 gives 4.
unsigned int Padded(unsigned int n) {
    return (n + 4) & ~3u;
}

// Error::chuck throws, so read() does not go on after a failure and needs no return behind its
// checks.
void ReadFailure(char const* reason, NString const& fileName) {
    Error::chuck("NFastPatternArray<TYPE>::read() - %s %s", reason, fileName.pointer());
}

// The member is filled from the asString(1) form of the map just parsed, not from the text in the
// file.
void ReadTokenMap(NFile& file, NTokenMap& map) {
    NTokenMap read;
    read.setFromString(file.readString());
    map.clear();
    map.setFromString(read.asString(1));
}

}  // namespace

// The expected magic of 0 is a placeholder that the derived class sets in its constructor, before
// read() can be called.
template <class T>
NFastPatternArray<T>::NFastPatternArray()
    : m_nExpectedMagic(0),
      m_lookup(*this),
      m_nLattices(0),
      m_nCheckSum(0),
      m_checkSumBytes('\0', 4),
      m_bReversed(false),
      m_bHasOffsets(false),
      m_bHasLookup(false),
      m_fLogProbScale(-0.1f) {}

template <class T>
void NFastPatternArray<T>::read(NString const& fileName) {
    NFile file(fileName, "r");
    const NString header = file.read(4 * kHeaderWords);
    if (header.length() != 4 * kHeaderWords)
        ReadFailure("cannot read fast grammarlist header from", fileName);
    unsigned int words[kHeaderWords];
    for (unsigned int i = 0; i < kHeaderWords; ++i)
        words[i] = WordAt(header.pointer() + 4 * i);
    if (words[0] != m_nExpectedMagic)
        ReadFailure("file is not a fast grammarlist:", fileName);
    if (words[1] != kVersion)
        ReadFailure("only version 1 of fast grammarlist format supported:", fileName);
    if (words[6] != kHashAlgorithm)
        ReadFailure("only hash algorithm 1 supported:", fileName);
    m_nLattices = words[3];
    const unsigned int nData = words[4];
    const unsigned int nTable = words[5];
    m_nCheckSum = words[7];
    // Bytes 28 to 31 are word 7 again, kept in file order for comparison with checksums held as
    // strings.
    m_checkSumBytes = NString(header.pointer() + 28, 4);
    m_bReversed = (words[8] & kReversedFlag) != 0;
    m_bHasOffsets = (words[8] & kOffsetTableFlag) != 0;
    m_bHasLookup = (words[8] & kLookupTableFlag) != 0;

    const NString scale = file.read(4);
    if (scale.length() != 4)
        ReadFailure("cannot read logprobscale from", fileName);
    std::memcpy(&m_fLogProbScale, scale.pointer(), 4);
    ReadTokenMap(file, m_firstMap);
    ReadTokenMap(file, m_secondMap);

    // The file layer never reads beyond the end, so a count or length larger than the file
    // ends here as a short read, before anything is sized by it.
    m_data = file.read(nData);
    if (m_data.length() != nData)
        ReadFailure("cannot read data from grammar list file", fileName);
    m_offsets.resize(0);
    if (m_bHasOffsets) {
        // One offset more than there are lattices, so each record's end is the next entry. In 32
        // bits a count of 0x3FFFFFFF would wrap to a size of 0; here it gives 0x100000000 and is
        // refused.
        const unsigned long long nBytes = 4ULL * (1ULL + m_nLattices);
        const NString table =
            nBytes > 0xFFFFFFFCULL ? NString() : file.read(static_cast<unsigned int>(nBytes));
        if (nBytes > 0xFFFFFFFCULL || table.length() != nBytes)
            ReadFailure("cannot read offset table from", fileName);
        m_offsets.resize(m_nLattices + 1);
        for (unsigned int i = 0; i <= m_nLattices; ++i)
            m_offsets[i] = WordAt(table.pointer() + 4 * i);
    }
    if (m_bHasLookup)
        m_lookup.read(file, m_nLattices, nTable);
    // Asking for one more byte must yield nothing, or the file is longer than its header says.
    if (file.read(1).length() != 0)
        ReadFailure("extra junk at the end of", fileName);
    // A list without offsets skips this test; calcCheckSum() or, for an empty list, verify() then
    // refuses it by throwing.
    if (m_bHasOffsets && !namesInsideData())
        ReadFailure("invalid entry in", fileName);
    if (calcCheckSum() != m_nCheckSum)
        ReadFailure("invalid checksum in", fileName);
    if (!verify())
        ReadFailure("invalid entry in", fileName);
}

// Secures just what itemName() reads: both length words and the name of each record. Whether
// records overlap or leave gaps is left to verify(). The sums are in 64 bits, so an offset near
// 4294967295 cannot wrap to a small one.
template <class T>
bool NFastPatternArray<T>::namesInsideData() const {
    const unsigned long long nData = m_data.length();
    for (unsigned int i = 0; i < m_nLattices; ++i) {
        const unsigned long long nStart = m_offsets[i];
        if (nStart + 8 > nData || nStart % 4 != 0)
            return false;
        if (nStart + 8 + WordAt(m_data.pointer() + nStart) > nData)
            return false;
    }
    return true;
}

template <class T>
char const* NFastPatternArray<T>::operator[](unsigned int const& i) const {
    if (!m_bHasOffsets)
        Error::chuck("NFastPatternArray::operator[] - no offset table");
    // m_offsets holds one entry more than this allows; the last marks the end of the data and
    // starts no record.
    if (i >= m_nLattices)
        Error::chuck("NFastPatternArray::operator[] - out-of-bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nLattices), static_cast<int>(i));
    return m_data.pointer() + m_offsets[i];
}

template <class T>
NString NFastPatternArray<T>::itemName(unsigned int const& i) const {
    // The name follows the two length words, and its length comes from the first of them, not from
    // the closing zero.
    char const* pRecord = operator[](i);
    return NString(pRecord + 8, WordAt(pRecord));
}

template <class T>
unsigned int NFastPatternArray<T>::operator()(NString const& name) const {
    if (!m_bHasLookup)
        Error::chuck("NFastPatternArray::operator() - no lookup table");
    return m_lookup[name];
}

// Names go in by index order. The four result bytes are read as a little-endian word, the form in
// which the header's checksum is compared.
template <class T>
unsigned int NFastPatternArray<T>::calcCheckSum() const {
    NCheckSum sum(4);
    for (unsigned int i = 0; i < m_nLattices; ++i)
        sum.insert(itemName(i));
    return WordAt(sum.asString().pointer());
}

template <class T>
bool NFastPatternArray<T>::verify() const {
    if (!m_bHasOffsets)
        Error::chuck("NFastPatternArray::operator[] - no offset table");
    const unsigned long long nData = m_data.length();
    if (m_offsets[m_nLattices] != nData)
        return false;
    // Run over all records before any is opened: with the last offset equal to the data length, it
    // proves the offsets ascend and every record head lies in the block. Offsets 0 and 8 fail, as
    // 0 + 16 > 8.
    for (unsigned int i = 0; i < m_nLattices; ++i)
        if (static_cast<unsigned long long>(m_offsets[i]) + kRecordHead > m_offsets[i + 1])
            return false;
    for (unsigned int i = 0; i < m_nLattices; ++i) {
        char const* pRecord = m_data.pointer() + m_offsets[i];
        const unsigned long long nName = WordAt(pRecord);
        // A name of 5 bytes and items of 18 must make a record of 16 + 8 + 20 = 44 bytes.
        const unsigned long long nItems = WordAt(pRecord + 4);
        // Both lengths taken in 64 bits, so that a vast one cannot wrap round to a fitting size.
        const unsigned long long nSize = kRecordHead + ((nName + 4) & ~3ULL) + ((nItems + 4) & ~3ULL);
        if (m_offsets[i] + nSize != m_offsets[i + 1])
            return false;
        // The size test above has bounded both lengths, so these positions lie inside the record
        // and the cast loses nothing. For "first" the name's zero is at 8 + 5 = 13.
        if (pRecord[8 + nName] != 0 ||
            pRecord[8 + Padded(static_cast<unsigned int>(nName)) + 8 + nItems] != 0)
            return false;
    }
    return true;
}

// The member definitions live in this file and the header declares this instance extern, so
// another record type needs its own line here.
template class NFastPatternArray<NFastLattice>;
