// NStringNetwork: the "#SNET v1.0" binary file. Little-endian words; node contents are stored
// once each, in order of first use, so a compact network keeps its numbering.
#include <cstdint>
#include <cstring>

#include "base/nautoarray.h"
#include "base/nfile.h"
#include "base/nhashfunc.h"
#include "base/nstrblk.h"
#include "base/nstringhash.h"
#include "networks/nstringnetwork.h"

namespace {

// The text stays on one line of source, while the array holds thirteen bytes: the twelve that go
// into the file and the closing zero, which does not. The length is therefore passed explicitly
// wherever the magic is written or compared.
constexpr char kMagic[] = "#SNET v1.0\n\n";
constexpr unsigned int kMagicLength = 12;
static_assert(sizeof(kMagic) == kMagicLength + 1, "the magic text is twelve bytes");
// An arc record: source, destination, score.
constexpr unsigned int kArcRecordBytes = 12;

// Shifting the value instead of copying its memory fixes the byte order on any host: 34 is
// appended as the bytes 34, 0, 0, 0.
void AppendWord(NString& out, uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    out.appendTo(bytes, 4);
}

// The caller must have checked that offset + 4 bytes are present, as nothing is checked here.
// Reading through unsigned char keeps bytes of 0x80 and above from being sign-extended into the
// higher bytes of the word.
uint32_t WordAt(NString const& bytes, unsigned int offset) {
    unsigned char const* p = reinterpret_cast<unsigned char const*>(bytes.pointer()) + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Closes the file however the read or write ends.
struct CloseOnExit {
    // A reference, so the file must outlive this object. Both functions below declare the file
    // first and the closer second, and destruction runs in reverse order, also when Error::chuck
    // leaves the function.
    NFile& file;
    ~CloseOnExit() {
        if (file.isOpen())
            file.close();
    }
};

}  // namespace

// Writes the magic, the scale, the two counts, the string block, one string number per node and
// one record per arc, in the order in which readBinary takes them. Both sides must change
// together, since no field carries a tag.
void NStringNetwork::writeBinary(NString const& fileName, float const&) const {
    NFile file(fileName, NString("w"));
    CloseOnExit closer{file};
    file.write(NString(kMagic, kMagicLength));
    checkScale();
    // The bits of the float are copied unchanged, so the reader gets back exactly the same scale
    // with no rounding through text.
    const float value = scale();
    uint32_t scaleBits = 0;
    std::memcpy(&scaleBits, &value, 4);
    NString counts;
    AppendWord(counts, scaleBits);
    AppendWord(counts, numNodes());
    AppendWord(counts, numArcs());
    file.write(counts);

    NStringHash<unsigned int> numbers;
    numbers.resize(gNextPrime(2 * numNodes()), true);
    NAutoArray<NString> strings;
    // There can be no more distinct strings than nodes, so the node count bounds the room that the
    // table and this array need.
    strings.resize(0, 2 * (numNodes() + 1));
    NString nodeNumbers;
    for (unsigned int i = 0; i < numNodes(); ++i) {
        // Arcs name their nodes by index and the reader numbers nodes in the order it adds them. A
        // deleted slot would shift every later number, so a network with gaps is refused.
        if (!node(i).ok)
            Error::chuck("NStringNetwork::writeBinary() - attempt to write non-compact network");
        NString const& content = node(i).content;
        unsigned int const* pFound = numbers.find(content);
        // A content not met before gets the current size of the array as its number, and storing
        // it at that index makes the array one longer. The contents call, home, call thus give the
        // node numbers 0, 1, 0 and a block of two strings.
        unsigned int number = pFound != nullptr ? *pFound : strings.size();
        if (pFound == nullptr) {
            numbers[content] = number;
            strings[number] = content;
        }
        AppendWord(nodeNumbers, number);
    }
    NStringBlock block;
    block.build(strings);
    block.write(file);
    file.write(nodeNumbers);
    NString arcs;
    for (unsigned int a = 0; a < numArcs(); ++a) {
        if (!arc(a).ok)
            Error::chuck("NStringNetwork::writeBinary() - attempt to write non-compact network");
        AppendWord(arcs, arc(a).from);
        AppendWord(arcs, arc(a).to);
        // A negative score goes out as its two's complement word: -5 becomes 0xFFFFFFFB, which the
        // cast in readBinary turns back into -5.
        AppendWord(arcs, static_cast<uint32_t>(arc(a).content));
    }
    file.write(arcs);
}

// The network is emptied before the file is opened, so its former nodes are gone even when the
// file is refused. Each field is checked for its full length before WordAt looks into it.
void NStringNetwork::readBinary(NString const& fileName) {
    reset();
    NFile file(fileName, NString("r"));
    CloseOnExit closer{file};
    char const* const name = fileName.pointer();
    if (file.read(kMagicLength) != NString(kMagic, kMagicLength))
        Error::chuck("NStringNetwork::readBinary() - Problem reading %s - Cannot read network file cookie",
                     name);
    const NString scaleBytes = file.read(4);
    if (scaleBytes.length() != 4)
        Error::chuck("NStringNetwork::readBinary() - Problem reading %s - Cannot read scale", name);
    const uint32_t scaleBits = WordAt(scaleBytes, 0);
    float value = 0.0f;
    std::memcpy(&value, &scaleBits, 4);
    // Zero is refused before setScale sees it, so a scale taken from a file is never zero.
    if (value == 0.0f)
        Error::chuck(
            "NStringNetwork::readBinary() - Problem reading %s - Floating-point network not compatible "
            "with fixed-point build",
            name);
    setScale(value);
    const NString nodeCount = file.read(4);
    if (nodeCount.length() != 4)
        Error::chuck("NStringNetwork::readBinary() - Problem reading %s - Cannot read number of nodes", name);
    const NString arcCount = file.read(4);
    if (arcCount.length() != 4)
        Error::chuck("NStringNetwork::readBinary() - Problem reading %s - Cannot read number of arcs", name);
    const uint32_t nodes = WordAt(nodeCount, 0);
    const uint32_t arcs = WordAt(arcCount, 0);
    NStringBlock block;
    block.read(file);
    // The file read gives no more than the file holds, so a damaged count cannot make room for
    // more than that.
    const unsigned long long wanted = 4ULL * nodes;
    // The product is formed in 64 bits because 4 * 0x40000000 would wrap to 0 in 32 bits and an
    // empty read would then seem complete. A count that large gets an empty string instead, whose
    // length cannot equal the wanted one.
    const NString numbers = wanted > 0xFFFFFFFFULL ? NString() : file.read(static_cast<unsigned int>(wanted));
    if (numbers.length() != wanted)
        Error::chuck("NStringNetwork::readBinary() - Problem reading %s - Cannot read node indices", name);
    for (uint32_t i = 0; i < nodes; ++i) {
        const uint32_t number = WordAt(numbers, 4 * i);
        // The block is indexed only after this test. With two strings, the numbers 0 and 1 pass
        // and 2 is refused.
        if (number >= block.size())
            Error::chuck(
                "NStringNetwork::readBinary() - Problem reading %s - node %d nonexistent or references "
                "invalid string",
                name, static_cast<int>(i));
        // After the reset the nodes are numbered from 0 in the order they are added, so node i of
        // the file becomes node i here and the arc records can be used as they stand.
        addNode(block[number]);
    }
    // Records are read one at a time, so an arc count that is too high ends at the first record
    // that comes up short, with nothing reserved for it beforehand.
    for (uint32_t j = 0; j < arcs; ++j) {
        const NString record = file.read(kArcRecordBytes);
        if (record.length() != kArcRecordBytes)
            Error::chuck("NStringNetwork::readBinary() - Problem reading %s - Failed to read arc %d", name,
                         static_cast<int>(j));
        const uint32_t from = WordAt(record, 0);
        const uint32_t to = WordAt(record, 4);
        // Both ends must name nodes already added; with three nodes, 2 is the highest index
        // accepted.
        if (from >= nodes || to >= nodes)
            Error::chuck(
                "NStringNetwork::readBinary() - Problem reading %s - arc %d nonexistent or references "
                "invalid string",
                name, static_cast<int>(j));
        addArc(from, to, static_cast<int>(WordAt(record, 8)));
    }
}
