/*
 * Looks names up and restores patterns straight from a grammar list file, holding only the header
 * and two bounded caches in memory. open() validates the header and table extents before raising
 * the open flag, then loads the hinted records. A name goes through hash bucket, chain and index;
 * an index goes through the index table to a record position and the record itself. The single and
 * batch paths both enter lattices through enter(), which undoes an entry whose read failed. All
 * reads share one file position, so each lookup positions the file before it reads. The cache size
 * has to be set before open() for hints to load.
 */
#include "networks/ndiskgrammararray.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "base/nautoarray.h"
#include "base/nerror.h"
#include "base/nhashfunc.h"
#include "base/nheap.h"
#include "models/nbytes.h"

namespace {

// A chain entry's word packs both values: 0x80000005 means index 5 and the end of the chain, while
// 0x00000005 means index 5 with more entries behind it.
constexpr unsigned int kLastInChain = 0x80000000u;
constexpr unsigned int kIndexBits = 0x7FFFFFFFu;

// (file position, item) pairs taken out in ascending position, so that one batch reads the file
// front to back.
using PositionHeap = NHeap<std::pair<unsigned int, unsigned int>>;

}  // namespace

// With no lattices counted yet, checkBounds refuses every index before open(), and a cache size of
// 0 keeps both caches out of use until setCacheSize.
template <class T>
NDiskPatternArray<T>::NDiskPatternArray()
    : m_checkSum(4, '\0'),
      m_bReversed(false),
      m_bOpen(false),
      m_nHashTableOffset(0),
      m_nChainTableOffset(0),
      m_nIndexTableOffset(0),
      m_nObjectTableOffset(0),
      m_nHintTableOffset(0),
      m_nHashAlgorithm(1),
      m_nHashTableLength(0),
      m_nLattices(0),
      m_nHints(0),
      m_fLogProbScaling(-0.01f),
      m_nCacheSize(0),
      m_nFileSize(0),
      m_nRecordReads(0) {}

template <class T>
NDiskPatternArray<T>::~NDiskPatternArray() {}

// Has to run before open() if hints are to be loaded. The size is stored last, so a refusal by
// either cache leaves m_nCacheSize as it was.
template <class T>
void NDiskPatternArray<T>::setCacheSize(unsigned int const& size) {
    m_latticeCache.setMaxSize(size);
    m_nameCache.setMaxSize(size);
    m_nCacheSize = size;
}

// Takes the next four bytes at the current position, so calls must follow the order of the fields
// in the file. Fewer than four bytes left makes the unpacking fail, and the message carries the
// field's name.
template <class T>
unsigned int NDiskPatternArray<T>::headerWord(char const* field) {
    unsigned int value = 0;
    if (!m_file.read(4).binaryUnpack(value))
        Error::chuck("NDiskPatternArray<TYPE>::open() - cannot read \"%s\" from grammar list file %s", field,
                     m_file.fileName().pointer());
    return value;
}

// Reads the header strictly in file order; moving one read shifts every field after it.
template <class T>
void NDiskPatternArray<T>::open(NString const& fileName) {
    if (m_bOpen)
        Error::chuck("NDiskPatternArray<TYPE>::open() - gml already open");
    m_file.open(fileName, "r");
    struct stat status;
    // The size is kept for all later range checks. A failed stat gives 0, against which
    // checkTables refuses any table with a nonzero offset.
    m_nFileSize =
        ::stat(fileName.pointer(), &status) == 0 ? static_cast<unsigned long long>(status.st_size) : 0;
    if (m_file.read(4) != m_expectedCookie)
        Error::chuck("NDiskPatternArray<TYPE>::open() - file %s is not a disk-based grammar list",
                     fileName.pointer());
    const NString sum = m_file.read(4);
    // A short read returns fewer bytes instead of failing, so the length has to be tested before
    // the sum is taken over.
    if (sum.length() != 4)
        Error::chuck("NDiskPatternArray<TYPE>::open() - cannot read \"checksum\" from grammar list file %s",
                     fileName.pointer());
    m_checkSum = sum;
    m_bReversed = headerWord("reversed flag") != 0;
    m_firstMap.setFromString(m_file.readString());
    m_secondMap.setFromString(m_file.readString());
    m_nLattices = headerWord("number of lattices");
    m_nHashTableLength = headerWord("hash table length");
    m_nHints = headerWord("number of hints");
    m_nHashAlgorithm = headerWord("hash algorithm spec");
    // chainOf works out buckets with gHashValue alone, so a list hashed another way would miss
    // names it holds; it is refused here instead.
    if (m_nHashAlgorithm != 1)
        Error::chuck("NDiskPatternArray<TYPE>::open() - cannot use hash algorithm %d in %s",
                     static_cast<int>(m_nHashAlgorithm), fileName.pointer());
    const unsigned int scaleBits = headerWord("log prob scaling");
    // The word holds the bits of a float, so they are copied over unchanged; an ordinary
    // conversion would turn the bit pattern into a large number.
    std::memcpy(&m_fLogProbScaling, &scaleBits, sizeof(m_fLogProbScaling));
    m_nHashTableOffset = headerWord("hashtable offset");
    m_nChainTableOffset = headerWord("chaintable offset");
    m_nIndexTableOffset = headerWord("indextable offset");
    m_nObjectTableOffset = headerWord("objecttable offset");
    m_nHintTableOffset = headerWord("hinttable offset");
    checkTables();
    // Raised only after the tables are checked, and before preCache, because fillCache refuses a
    // list that is not open.
    m_bOpen = true;
    preCache(fileName);
}

// A table that would reach past the end refuses the whole file, before any of it is used.
template <class T>
void NDiskPatternArray<T>::checkTables() const {
    // The header gives no length for the chain and object tables, so only their start is checked,
    // and single positions are checked when used. The sizes are computed in 64 bits: 0x40000000
    // lattices need 4294967296 bytes, which would wrap to 0 in 32 bits and pass.
    const struct {
        char const* name;
        unsigned int offset;
        unsigned long long bytes;
    } tables[] = {{"hashtable offset", m_nHashTableOffset, 4ULL * m_nHashTableLength},
                  {"chaintable offset", m_nChainTableOffset, 0},
                  {"indextable offset", m_nIndexTableOffset, 4ULL * m_nLattices},
                  {"objecttable offset", m_nObjectTableOffset, 0},
                  {"hinttable offset", m_nHintTableOffset, 4ULL * m_nHints}};
    for (auto const& table : tables)
        if (table.offset + table.bytes > m_nFileSize)
            Error::chuck(
                "NDiskPatternArray<TYPE>::open() - table at \"%s\" %u (%llu bytes) lies beyond the end of "
                "grammar list file %s (%llu bytes)",
                table.name, table.offset, table.bytes, m_file.fileName().pointer(), m_nFileSize);
}

// Takes hints from the front of the table, so their order decides which are loaded: with hints 5,
// 3, 7 and a cache size of 2, lattices 5 and 3 are read. Their names are cached as well, so a
// later lookup by name needs no file access.
template <class T>
void NDiskPatternArray<T>::preCache(NString const& fileName) {
    if (m_nCacheSize == 0 || m_nHints == 0)
        return;
    const unsigned int n = m_nHints < m_nCacheSize ? m_nHints : m_nCacheSize;
    m_file.setPosition(m_nHintTableOffset);
    const NString bytes = m_file.read(4 * n);
    if (bytes.length() != 4 * n)
        Error::chuck("NDiskPatternArray<TYPE>::open() - cannot read \"hint\" from grammar list file %s",
                     fileName.pointer());
    NArray<unsigned int> indices(n);
    for (unsigned int i = 0; i < n; ++i)
        indices[i] = LittleEndianAt(bytes, 4 * i);
    fillCache(indices, true);
}

template <class T>
void NDiskPatternArray<T>::checkOpen(char const* operation) const {
    if (!m_bOpen)
        Error::chuck("NDiskPatternArray<TYPE>::%s() - disk grammar not open", operation);
}

template <class T>
bool NDiskPatternArray<T>::reversed() const {
    checkOpen("reversed");
    return m_bReversed;
}

// Leaves the file just past the word. Callers rely on nothing but the position they pass, since
// any other operation may have moved the file.
template <class T>
unsigned int NDiskPatternArray<T>::wordAt(unsigned int const& position, char const* what) const {
    m_file.setPosition(position);
    unsigned int value = 0;
    if (!m_file.read(4).binaryUnpack(value))
        Error::chuck("NDiskPatternArray<TYPE>::read() - cannot read %s at %u from grammar list file %s", what,
                     position, m_file.fileName().pointer());
    return value;
}

template <class T>
NString NDiskPatternArray<T>::recordAt(unsigned int const& position, char const* what) const {
    // Position 0 is the start of the header and can't be a record. The sum is taken in 64 bits so
    // that a position near 0xFFFFFFFF can't wrap round and pass.
    if (position == 0 || position + 4ULL > m_nFileSize)
        Error::chuck("NDiskPatternArray<TYPE>::read() - %s position %u lies outside grammar list file %s",
                     what, position, m_file.fileName().pointer());
    m_file.setPosition(position);
    return m_file.readString();
}

// The hash table length must not be 0, since it is the divisor here; getIndex and the batch load
// test for that first. With a length of 5, a hash of 17 falls in bucket 2, whose word lies 8 bytes
// into the table. The word found is an absolute file position, not one relative to the chain
// table.
template <class T>
unsigned int NDiskPatternArray<T>::chainOf(NString const& name) const {
    const unsigned int slot = m_nHashTableOffset + 4 * (gHashValue(name) % m_nHashTableLength);
    const unsigned int chain = wordAt(slot, "chain position");
    if (chain != 0 && chain + 4ULL > m_nFileSize)
        Error::chuck("NDiskPatternArray<TYPE>::read() - chain position %u lies outside grammar list file %s",
                     chain, m_file.fileName().pointer());
    return chain;
}

// Each entry takes at least 8 bytes and the file's reads are bounded by its end, so a chain
// without its last-entry bit ends with the file layer's error rather than a long walk.
template <class T>
unsigned int NDiskPatternArray<T>::searchChain(unsigned int const& chain, NString const& name) const {
    m_file.setPosition(chain);
    for (;;) {
        const NString entry = m_file.readString();
        unsigned int word = 0;
        if (!m_file.read(4).binaryUnpack(word))
            Error::chuck(
                "NDiskPatternArray<TYPE>::read() - cannot read index of %s from grammar list file %s",
                entry.pointer(), m_file.fileName().pointer());
        // The name is compared before the last-entry bit is tested, since the last entry may be
        // the one wanted. The bit is masked off so that it does not end up in the index.
        if (entry == name)
            return word & kIndexBits;
        if ((word & kLastInChain) != 0)
            return kAbsent;
    }
}

template <class T>
unsigned int NDiskPatternArray<T>::getIndex(NString const& name) const {
    checkOpen("operator()");
    if (m_nHashTableLength == 0)
        return kAbsent;
    const unsigned int chain = chainOf(name);
    return chain == 0 ? kAbsent : searchChain(chain, name);
}

// Absent names are cached too: kAbsent is stored as -1 and turns back into 0xFFFFFFFF on return,
// so asking again for an unknown word costs no read.
template <class T>
unsigned int NDiskPatternArray<T>::operator()(NString const& name) const {
    if (m_nCacheSize == 0)
        return getIndex(name);
    bool found = false;
    int& index = m_nameCache.lookup(name, found);
    if (!found) {
        try {
            index = static_cast<int>(getIndex(name));
        } catch (...) {
            // lookup has already made the entry, so without the removal the next call would find
            // it and return a value that was never read.
            m_nameCache.remove(name);
            throw;
        }
    }
    return static_cast<unsigned int>(index);
}

template <class T>
void NDiskPatternArray<T>::checkBounds(unsigned int const& i) const {
    if (i >= m_nLattices)
        Error::chuck("NDiskPatternArray::operator[] - out-of-bounds (size = %d, [] = %d)",
                     static_cast<int>(m_nLattices), static_cast<int>(i));
}

// Checks that the list is open before the bounds, so an unopened list gives the clearer message.
// The read counter goes up only once the record has been restored.
template <class T>
T const& NDiskPatternArray<T>::getLattice(unsigned int const& i) const {
    checkOpen("operator[]");
    checkBounds(i);
    m_scratch.fromString(recordAt(wordAt(m_nIndexTableOffset + 4 * i, "lattice position"), "lattice"));
    ++m_nRecordReads;
    return m_scratch;
}

// A null record means the lattice still has to be fetched, which goes through the scratch lattice
// and overwrites it. The batch load passes the bytes it has already read, which are restored
// directly into the entry.
template <class T>
T& NDiskPatternArray<T>::enter(unsigned int const& i, NString const* record) const {
    bool found = false;
    T& entry = m_latticeCache.lookup(i, found);
    if (found)
        return entry;
    // An entry whose read failed would later pass for the lattice: it goes with the failure.
    try {
        if (record == nullptr) {
            entry = getLattice(i);
        } else {
            entry.fromString(*record);
            ++m_nRecordReads;
        }
    } catch (...) {
        m_latticeCache.remove(i);
        throw;
    }
    return entry;
}

template <class T>
T const& NDiskPatternArray<T>::operator[](unsigned int const& i) const {
    checkBounds(i);
    if (m_nCacheSize == 0)
        return getLattice(i);
    return enter(i, nullptr);
}

// Works in passes, each in ascending file position: first the hash table words, then the chains,
// then the lattices through the index overload. Names the list lacks drop out on the way and are
// not cached as absent.
template <class T>
void NDiskPatternArray<T>::fillCache(NArray<NString> const& names) const {
    if (m_nCacheSize == 0)
        return;
    checkOpen("fillCache");
    NArray<unsigned int> indices;
    if (m_nHashTableLength == 0) {
        fillCache(indices, false);
        return;
    }
    PositionHeap slots;
    for (unsigned int n = 0; n < names.size(); ++n)
        if (!m_nameCache.contains(names[n]))
            slots.insert({m_nHashTableOffset + 4 * (gHashValue(names[n]) % m_nHashTableLength), n});
    PositionHeap chains;
    while (slots.size() > 0) {
        const unsigned int n = slots.pop().second;
        const unsigned int chain = chainOf(names[n]);
        if (chain != 0)
            chains.insert({chain, n});
    }
    NAutoArray<unsigned int> found;
    while (chains.size() > 0) {
        const auto item = chains.pop();
        const unsigned int index = searchChain(item.first, names[item.second]);
        if (index == kAbsent)
            continue;
        bool cached = false;
        int& value = m_nameCache.lookup(names[item.second], cached);
        if (!cached)
            value = static_cast<int>(index);
        // Writing at the current size appends. A name given twice puts its index in twice, and the
        // index overload reduces that to one read.
        found[found.size()] = index;
    }
    fillCache(found, false);
}

// Every index is checked before the first read, so one bad index stops the batch with nothing
// loaded. A batch larger than the cache pushes out its own earlier lattices.
template <class T>
void NDiskPatternArray<T>::fillCache(NArray<unsigned int> const& indices, bool const& withNames) const {
    if (m_nCacheSize == 0)
        return;
    checkOpen("fillCache");
    PositionHeap wanted;
    for (unsigned int n = 0; n < indices.size(); ++n) {
        if (indices[n] >= m_nLattices)
            Error::chuck("NDiskPatternArray::getLattices() - index %d to large for gml file %s (size %d)",
                         static_cast<int>(indices[n]), m_file.fileName().pointer(),
                         static_cast<int>(m_nLattices));
        if (!m_latticeCache.contains(indices[n]))
            wanted.insert({indices[n], n});
    }
    PositionHeap records;
    bool havePrevious = false;
    unsigned int previousIndex = 0;
    unsigned int position = 0;
    // Indices come out ascending, so the index table is read forwards and duplicates are
    // neighbours. For 9, 3, 9, 2 the order is 2, 3, 9, 9, and the second 9 reuses the position
    // just read.
    while (wanted.size() > 0) {
        const unsigned int index = wanted.pop().first;
        if (!havePrevious || index != previousIndex) {
            m_file.setPosition(m_nIndexTableOffset + 4 * index);
            if (!m_file.read(4).binaryUnpack(position))
                Error::chuck(
                    "NDiskPatternArray::fillCache() - failed to read string location for index %d in file %s",
                    static_cast<int>(index), m_file.fileName().pointer());
        }
        havePrevious = true;
        previousIndex = index;
        records.insert({position, index});
    }
    havePrevious = false;
    unsigned int previousPosition = 0;
    while (records.size() > 0) {
        const auto item = records.pop();
        // Equal positions are neighbours in the heap, so comparing with the previous one is enough
        // to read a record once. The flag is needed because a position of 0 would otherwise equal
        // the initial value and be skipped instead of refused by recordAt.
        if (havePrevious && item.first == previousPosition)
            continue;
        havePrevious = true;
        previousPosition = item.first;
        const NString record = recordAt(item.first, "lattice");
        T const& lattice = enter(item.second, &record);
        if (withNames) {
            bool cached = false;
            // Only the index is known at this point, so the name is taken from the restored
            // lattice. The name cache is separate, so this lookup can't drop the lattice being
            // referred to.
            int& value = m_nameCache.lookup(lattice.name(), cached);
            if (!cached)
                value = static_cast<int>(item.second);
        }
    }
}

// The member definitions are in this source file and the header declares this instantiation
// extern, so a list of another pattern type needs its own line here.
template class NDiskPatternArray<NSearchLattice>;

// open() compares the first four bytes with this string. 0x1A57 in little-endian order is 57 1A 00
// 00.
NDiskGrammarArray::NDiskGrammarArray() {
    AppendLittleEndian(m_expectedCookie, kCookie);
}

NDiskGrammarArray::~NDiskGrammarArray() {}
