/*
 * Lays a grammar list out as one byte string in memory and writes it to the file in a single call.
 * write() first settles the scale, the hints and the hash length and sorts the lattices into
 * buckets by name, refusing the list on the way if it cannot be stored. The blocks are then built
 * in file order, because the absolute offset of each one follows from the lengths of those before
 * it. Those offsets go into ten words behind the token maps, so both maps must be in the header
 * before the first offset is taken.
 */
#include "networks/ndiskgrammarwriter.h"

#include <cstring>

#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nhashfunc.h"
#include "models/nbytes.h"
#include "networks/ndiskgrammararray.h"
#include "networks/ngrammararray.h"

namespace {

constexpr unsigned int kHashAlgorithm = 1;
constexpr unsigned int kLastInChain = 0x80000000u;

// The length-prefixed form in which the file stores strings.
void AppendString(NString& bytes, NString const& text) {
    // Four bytes of length and no terminator: "go" takes 6 bytes.
    AppendLittleEndian(bytes, text.length());
    bytes += text;
}

}  // namespace

NDiskGrammarWriter::NDiskGrammarWriter() : m_nHashTableLength(0) {}

void NDiskGrammarWriter::write(NGrammarArray const& list, NString const& fileName) const {
    NArray<NSearchLattice> const& lattices = list;
    const unsigned int n = lattices.size();
    // A list without a negative scale of its own falls back on the one checkLogProbScale() gives.
    // The negated test below also refuses NaN, which compares false with everything.
    const float scale = list.logProbScale() < 0.0f ? list.logProbScale() : list.checkLogProbScale();
    if (!(scale < 0.0f))
        Error::chuck("NDiskGrammarWriter::write() - inconsistent or invalid log prob scale factors for %s",
                     fileName.pointer());
    for (unsigned int k = 0; k < m_hints.size(); ++k)
        if (m_hints[k] >= n)
            Error::chuck("NDiskGrammarWriter::write() - hint %u beyond the %u lattices for %s", m_hints[k], n,
                         fileName.pointer());
    // The length is a divisor below, so a stored zero must be replaced before any name is hashed.
    const unsigned int h = m_nHashTableLength != 0 ? m_nHashTableLength : gNextPrime(2 * n + 1);

    // Each bucket's names in index order; equal names would share a bucket and hide one another.
    NArray<NArray<unsigned int>> buckets(h);
    for (unsigned int i = 0; i < n; ++i) {
        NArray<unsigned int>& bucket = buckets[gHashValue(lattices[i].name()) % h];
        for (unsigned int k = 0; k < bucket.size(); ++k)
            if (lattices[bucket[k]].name() == lattices[i].name())
                Error::chuck("NDiskGrammarWriter::write() - duplicate entry found for %s",
                             lattices[i].name().pointer());
        bucket.resize(bucket.size() + 1);
        bucket[bucket.size() - 1] = i;
    }

    NString header;
    AppendLittleEndian(header, NDiskGrammarArray::kCookie);
    header += list.calcCheckSum();
    AppendLittleEndian(header, list.reversed() ? 1u : 0u);
    AppendString(header, list.firstTokenMap().asString(1));
    AppendString(header, list.secondTokenMap().asString(1));
    // The 40 bytes are the ten words of fields[], not yet appended here; adding a field means
    // changing this number too.
    const unsigned long long hashOffset = header.length() + 40ULL;

    NString chains;
    NArray<unsigned int> chainStart(h);
    const unsigned long long chainOffset = hashOffset + 4ULL * h;
    for (unsigned int b = 0; b < h; ++b) {
        // Zero marks an empty bucket. It cannot be mistaken for a chain, since the header always
        // lies before the chains.
        chainStart[b] = 0;
        if (buckets[b].size() == 0)
            continue;
        chainStart[b] = static_cast<unsigned int>(chainOffset + chains.length());
        for (unsigned int k = 0; k < buckets[b].size(); ++k) {
            AppendString(chains, lattices[buckets[b][k]].name());
            // The top bit shares the word with the lattice index: index 2 at the end of its chain
            // is stored as 0x80000002.
            AppendLittleEndian(chains, buckets[b][k] | (k + 1 == buckets[b].size() ? kLastInChain : 0u));
        }
    }
    const unsigned long long indexOffset = chainOffset + chains.length();
    const unsigned long long objectOffset = indexOffset + 4ULL * n;
    NString index;
    NString objects;
    for (unsigned int i = 0; i < n; ++i) {
        // Each index entry is the absolute position of the record's length word, not of its text.
        AppendLittleEndian(index, static_cast<unsigned int>(objectOffset + objects.length()));
        AppendString(objects, lattices[i].toString());
    }
    const unsigned long long hintOffset = objectOffset + objects.length();
    // The end of the hints is the highest position in the file, so this one test in 64 bits covers
    // the offsets already narrowed above.
    if (hintOffset + 4ULL * m_hints.size() > 0xFFFFFFFFULL)
        Error::chuck("NDiskGrammarWriter::write() - list too large for the disk form: %s",
                     fileName.pointer());

    unsigned int scaleBits = 0;
    // Copies the float's bit pattern; a cast would turn -0.5 into an integer.
    std::memcpy(&scaleBits, &scale, sizeof(scaleBits));
    const unsigned int fields[] = {n,
                                   h,
                                   m_hints.size(),
                                   kHashAlgorithm,
                                   scaleBits,
                                   static_cast<unsigned int>(hashOffset),
                                   static_cast<unsigned int>(chainOffset),
                                   static_cast<unsigned int>(indexOffset),
                                   static_cast<unsigned int>(objectOffset),
                                   static_cast<unsigned int>(hintOffset)};
    for (unsigned int field : fields)
        AppendLittleEndian(header, field);
    for (unsigned int b = 0; b < h; ++b)
        AppendLittleEndian(header, chainStart[b]);
    header += chains;
    header += index;
    header += objects;
    for (unsigned int k = 0; k < m_hints.size(); ++k)
        AppendLittleEndian(header, m_hints[k]);

    // Opened after the last check on the list, so a refusal leaves an existing file as it was.
    NFile file(fileName, "w");
    file.write(header);
    // Flushed before good() is asked, so that an error in writing out buffered bytes is seen too.
    file.flush();
    if (!file.good())
        Error::chuck("NDiskGrammarWriter::write() - cannot write %s", fileName.pointer());
}
