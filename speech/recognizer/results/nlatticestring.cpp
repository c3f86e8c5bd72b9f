/*
 * Turns a word lattice into a byte string and back. The writer puts out a magic word, the header
 * table, the two scales and the word penalty, then the nodes and the arcs in index order. The
 * reader takes the same items in the same order, so a change on one side needs its match on the
 * other. Deleted nodes and arcs keep their place as a single marker word, because arcs name nodes
 * by index. One reader object carries the position through all the steps, and nodes are read
 * before the arcs that join them.
 */
#include "results/nlatticestring.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/nerror.h"

namespace {

// Stands where a live node has its index and a live arc its start node, so neither may have this
// value.
constexpr uint32_t kDeadSlot = 0xFFFFFFFFu;
// Only the room reserved at the start; the string grows past it when needed.
constexpr unsigned int kInitialRoom = 10000;

// The fixed-size records of the string; a live node's record is its index and time, the word,
// then its variant.
struct NLatticeArcRecord {
    uint32_t from;
    uint32_t to;
    int32_t acousticScore;
    int32_t lmScore;
};
static_assert(sizeof(NLatticeArcRecord) == 16, "an arc record is four words");
struct NLatticeNodeHead {
    uint32_t index;
    float time;
};
static_assert(sizeof(NLatticeNodeHead) == 8, "a node record starts with two words");
static_assert(sizeof(float) == 4, "floats travel as their 4-byte bit patterns");

class CStringWriter {
public:
    CStringWriter() { m_bytes.reserve(kInitialRoom); }

    // Puts the low byte first by shifting, so the bytes do not depend on the machine's byte order:
    // 0x01020304 is written as 04 03 02 01.
    void word(uint32_t value) {
        const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                               static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
        m_bytes.append(bytes, 4);
    }
    void number(int32_t value) { word(static_cast<uint32_t>(value)); }
    // Copies the bits instead of converting the value, so a float comes back exactly as it was.
    void real(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        word(bits);
    }
    // The length goes first and no terminator follows, so a text may hold zero bytes. An empty
    // text is just the word 0.
    void text(NString const& value) {
        word(value.length());
        m_bytes.append(value.pointer(), value.length());
    }
    NString bytes() const { return NString(m_bytes.data(), static_cast<unsigned int>(m_bytes.size())); }

private:
    std::string m_bytes;
};

// Every read names its item, so that a string cut short says where.
class CStringReader {
public:
    // Keeps a reference to the string, which must outlive the reader.
    explicit CStringReader(NString const& bytes) : m_bytes(bytes), m_nPosition(0) {}

    // The subtraction is unsigned and relies on the position never passing the end; word() tests
    // before it moves, and text() moves only after its slice is made.
    unsigned int remaining() const { return m_bytes.length() - m_nPosition; }
    bool atEnd() const { return m_nPosition == m_bytes.length(); }

    uint32_t word(char const* item) {
        if (remaining() < 4)
            Error::chuck("NHTKNetwork::fromString() - failed to unpack %s from string", item);
        // Read as unsigned bytes, because a plain char of 0x80 or more could be negative and fill
        // the upper bits of the result.
        auto const* p = reinterpret_cast<unsigned char const*>(m_bytes.pointer() + m_nPosition);
        m_nPosition += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t number(char const* item) { return static_cast<int32_t>(word(item)); }
    float real(char const* item) {
        const uint32_t bits = word(item);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length past the end raises the string's range error; one that overflows, its
    // conflicting-indices error.
    NString text(char const* lengthItem) {
        const unsigned int length = word(lengthItem);
        const NString value = m_bytes.slice(m_nPosition, m_nPosition + length);
        m_nPosition += length;
        return value;
    }

private:
    NString const& m_bytes;
    unsigned int m_nPosition;
};

// The counts are checked in 64 bits: a count of which four or eight times wraps round 32 bits
// would pass a 32-bit check and size a table or a loop from it.
bool Fits(uint64_t count, uint64_t bytesEach, uint64_t available) {
    // Two 32-bit factors cannot overflow 64 bits. As an example, 0x20000000 entries of 8 bytes
    // make 2^32, which would be 0 in 32 bits and pass.
    return count * bytesEach <= available;
}

void ReadHeader(CStringReader& reader, NString const& bytes, NHTKNetwork& lattice) {
    const uint32_t buckets = reader.word("size of header hash");
    const uint32_t entries = reader.word("num entries of header hash");
    // An entry needs at least its two length words, 8 bytes. Buckets have no bytes of their own,
    // so their number is only held in proportion to the string: 100 bytes allow up to 66 buckets
    // and 12 entries.
    if (!Fits(buckets, 2, uint64_t{bytes.length()} + 32) || !Fits(entries, 8, bytes.length()))
        Error::chuck("NHTKNetwork::fromString() - invalid header hash size in string");
    NStringHash<NString>& header = lattice.header();
    header.resize(buckets, true);
    std::vector<std::pair<NString, NString>> read;
    for (uint32_t i = 0; i < entries; ++i) {
        NString key = reader.text("key length");
        NString value = reader.text("value length");
        header[key] = value;
        read.emplace_back(std::move(key), std::move(value));
    }
    // The table puts each new entry first in its bucket; stored in reverse, the entries stand
    // in the order they were written, and the string comes out the same when written again.
    header.reset();
    // Going backwards, the first copy of a repeated key that is met is the last one written, and
    // the test skips the earlier ones, so the last value wins.
    for (auto p = read.rbegin(); p != read.rend(); ++p)
        if (!header.contains(p->first))
            header[p->first] = p->second;
}

void ReadNodes(CStringReader& reader, NHTKNetwork& lattice) {
    const uint32_t count = reader.word("number of nodes");
    // Even a deleted node takes one word, so a count above a quarter of the remaining bytes cannot
    // be true and is refused before the loop starts.
    if (!Fits(count, 4, reader.remaining()))
        Error::chuck("NHTKNetwork::fromString() - invalid number of nodes in string");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = reader.word("node ID");
        if (index == kDeadSlot) {
            // Adding a node and deleting it at once uses up its number. With node 1 deleted, node
            // 2 would otherwise be added as 1 and the arcs would point to the wrong nodes.
            lattice.deleteNode(lattice.addNode(NHTKNodeContent()));
            continue;
        }
        NHTKNodeContent content;
        content.time = reader.real("time");
        content.word = reader.text("label length");
        content.variant = reader.word("pron version");
        const unsigned int actual = lattice.addNode(content);
        // The stored index is not needed to place the node; it checks that the numbering still
        // agrees with the one the arcs were written with.
        if (actual != index)
            Error::chuck("NHTKNetwork::fromString() - node numbering problem with node ID=%d (%d)",
                         static_cast<int>(index), static_cast<int>(actual));
    }
}

void ReadArcs(CStringReader& reader, NHTKNetwork& lattice) {
    const uint32_t count = reader.word("number of arcs");
    // The same lower bound as for nodes: a deleted arc is one word, a live one four.
    if (!Fits(count, 4, reader.remaining()))
        Error::chuck(
            "NHTKNetwork::fromString() - invalid number of arcs in string (%u arcs need at least %llu bytes, "
            "%u remain)",
            count, static_cast<unsigned long long>(uint64_t{count} * 4), reader.remaining());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t from = reader.word("start node");
        if (from == kDeadSlot) {
            // Keeps the numbers of the arcs that follow the same as in the written lattice.
            lattice.addDeletedArc();
            continue;
        }
        NLatticeArcRecord record{};
        record.from = from;
        record.to = reader.word("end node");
        record.acousticScore = reader.number("acousticScore");
        record.lmScore = reader.number("lmScore");
        lattice.addArc(record.from, record.to, NHTKArcContent(record.acousticScore, record.lmScore));
    }
}

}  // namespace

NString LatticeToString(NHTKNetwork const& lattice) {
    lattice.checkScale();
    CStringWriter out;
    out.word(kLatticeStringMagic);
    NStringHash<NString> const& header = lattice.header();
    out.word(header.numBuckets());
    out.word(header.numItems());
    // A table without buckets is never asked for its keys; it is written as two zero counts with
    // no entries.
    const NLinkedList<NString> keys = header.numBuckets() == 0 ? NLinkedList<NString>() : header.keys();
    for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext) {
        out.text(p->m_tValue);
        out.text(header[p->m_tValue]);
    }
    out.real(lattice.scale());
    out.real(lattice.LMScale());
    out.number(lattice.wordPenalty());
    out.word(lattice.numNodes());
    // Walks all slots, the deleted ones included, so the count written above matches the number of
    // records that follow.
    for (unsigned int n = 0; n < lattice.numNodes(); ++n) {
        auto const& node = lattice.node(n);
        if (!node.ok) {
            out.word(kDeadSlot);
            continue;
        }
        const NLatticeNodeHead head{n, node.content.time};
        out.word(head.index);
        out.real(head.time);
        out.text(node.content.word);
        out.word(node.content.variant);
    }
    out.word(lattice.numArcs());
    for (unsigned int a = 0; a < lattice.numArcs(); ++a) {
        auto const& arc = lattice.arc(a);
        if (!arc.ok) {
            out.word(kDeadSlot);
            continue;
        }
        const NLatticeArcRecord record{arc.from, arc.to, arc.content.acousticScore, arc.content.lmScore};
        out.word(record.from);
        out.word(record.to);
        out.number(record.acousticScore);
        out.number(record.lmScore);
    }
    return out.bytes();
}

// The lattice needs a scale before the call, although the string brings its own, which replaces
// it. The old contents are dropped before anything is read, so they are gone even when the string
// is refused.
void LatticeFromString(NHTKNetwork& lattice, NString const& bytes) {
    if (!lattice.scaleSet())
        Error::chuck("NHTKNetwork::%s() - no fixed-point conversion set", "fromString");
    lattice.reset();
    CStringReader reader(bytes);
    // Testing the length first gives a string of under 4 bytes the same message as one with a
    // wrong magic word, not the unpacking error of word().
    if (reader.remaining() < 4 || reader.word("magic") != kLatticeStringMagic)
        Error::chuck("NHTKNetwork::fromString() - string does not contain encoded lattice");
    ReadHeader(reader, bytes, lattice);
    lattice.setScale(reader.real("fixed-point scale"));
    lattice.LMScale() = reader.real("lmscale");
    lattice.wordPenalty() = reader.number("wdpenalty");
    ReadNodes(reader, lattice);
    ReadArcs(reader, lattice);
    // The counts in the string decide where it ends, so leftover bytes mean that the data and its
    // counts disagree.
    if (!reader.atEnd())
        Error::chuck("NHTKNetwork::fromString() - unidentified data at end of string");
}
