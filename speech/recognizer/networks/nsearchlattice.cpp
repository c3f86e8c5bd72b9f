/*
 * Moves a lattice between three forms: a serialised byte string, a symbol network and the packed
 * items in m_lattice. The item width in m_nEncoding decides how those bytes are read, so most
 * public entry points switch on it to reach a template for that width. Loading a string reads the
 * fields in the order toString writes them, then derives the node count from the first item and
 * the path lengths from the rest. Building from a network sorts it, picks the width, writes the
 * items and then measures the paths. The node count and lengths are derived state and are worked
 * out after the items are in place.
 */
#include "networks/nsearchlattice.h"

#include <cstdint>
#include <cstring>

#include "base/nautostr.h"
#include "base/nerror.h"
#include "networks/nsearchlattice_items.h"
#include "networks/nsymbolnetwork.h"

namespace {

void AppendWord(NString& out, std::uint32_t value) {
    NLatticeItems<std::uint32_t>::append(out, value);
}

void AppendFloat(NString& out, float value) {
    // The bit pattern is copied, not the number converted, so a float read back by ReadFloat is
    // bit for bit the one written.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    AppendWord(out, bits);
}

// Reads the 4-byte word at `position` and moves past it; a string that ends early throws the
// slice's range message.
NString ReadBytes(NString const& s, unsigned int& position, unsigned int n);

std::uint32_t ReadWord(NString const& s, unsigned int& position) {
    return NLatticeItems<std::uint32_t>(ReadBytes(s, position, 4))[0];
}

// The n bytes at `position`, moving past them; the end is summed in 64 bits so that a length
// near 2^32 cannot wrap round to a small one.
NString ReadBytes(NString const& s, unsigned int& position, unsigned int n) {
    const unsigned long long end = static_cast<unsigned long long>(position) + n;
    // With position 8 and n 0xFFFFFFFC the end is 2^32 + 4, which 32 bits would hold as 4; the
    // clamp passes 0xFFFFFFFF instead, so the slice sees a huge end and not a small one.
    const NString bytes =
        s.slice(position, end > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<unsigned int>(end));
    position += n;
    return bytes;
}

float ReadFloat(NString const& s, unsigned int& position) {
    const std::uint32_t bits = ReadWord(s, position);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

NSearchLattice::NSearchLattice()
    : m_nEncoding(1),
      m_fLogProbScale(-0.02f),
      m_fLogProbOffset(0.0f),
      m_nSize(0),
      m_nMinLen(0),
      m_nMaxLen(0) {}

// Delegating first matters because fromString leaves the path lengths untouched when the data is
// shorter than one item; they then keep the zeros set here.
NSearchLattice::NSearchLattice(NString const& string) : NSearchLattice() {
    fromString(string);
}

NSearchLattice::NSearchLattice(NFLogProbNetwork<unsigned short> const& network,
                               unsigned int const& symbolCount)
    : NSearchLattice() {
    setFromNetwork(network, symbolCount);
}

// The defaults must be in place before the assignment, which reads the encoding as its starting
// width and the scale as the unit for scores.
NSearchLattice::NSearchLattice(NSymbolNetwork const& network) : NSearchLattice() {
    operator=(network);
}

NSearchLattice& NSearchLattice::operator=(NSymbolNetwork const& network) {
    // The size of the symbol map becomes the symbol count, and with it the number under which null
    // nodes are stored, so a network without a map cannot be encoded.
    if (network.symbolMapP() == nullptr)
        Error::chuck("NSearchLattice::operator=() - tokenlist not set in network");
    setFromNetwork(network, network.symbolMapP()->size());
    return *this;
}

// Emptying m_lattice is what lets setLogProbScale and setEncoding be called again. A width that an
// earlier network had widened goes back to 1.
void NSearchLattice::reset() {
    m_sName = NString();
    m_lattice = NString();
    m_nEncoding = 1;
    m_fLogProbScale = -0.02f;
    m_fLogProbOffset = 0.0f;
    m_nSize = 0;
}

// Stored scores are whole multiples of the scale, so changing it under existing items would change
// what they mean: item 5 is -0.1 at -0.02 but -0.25 at -0.05.
void NSearchLattice::setLogProbScale(float const& scale) {
    if (m_lattice.length() != 0)
        Error::chuck("NSearchLattice::logProbScale() - lattice not empty");
    // Written as a negated comparison so that NaN is refused along with zero and positive values.
    // The encoder later divides by the scale.
    if (!(scale < 0.0f))
        Error::chuck("NSearchLattice::logProbScale() - scale must be a negative number");
    m_fLogProbScale = scale;
}

// Existing items would be cut at the wrong byte boundaries under another width, hence the
// empty-lattice rule. The width is a lower bound: setFromNetwork may widen it but does not narrow
// it.
void NSearchLattice::setEncoding(unsigned int const& width) {
    if (m_lattice.length() != 0)
        Error::chuck("NSearchLattice::setEncoding() - lattice not empty");
    if (width != 1 && width != 2 && width != 4)
        Error::chuck("NSearchLattice::setEncoding() - lattice encoding can be 1, 2 or 4 only");
    m_nEncoding = width;
}

NString NSearchLattice::toString() const {
    // The 20 bytes are the five 4-byte fields: name length, encoding, scale, offset and data
    // length.
    NAutoString out(20 + m_sName.length() + m_lattice.length(), 64);
    AppendWord(out, m_sName.length());
    out += m_sName;
    AppendWord(out, m_nEncoding);
    AppendFloat(out, m_fLogProbScale);
    AppendFloat(out, m_fLogProbOffset);
    AppendWord(out, m_lattice.length());
    out += m_lattice;
    return NString(out.pointer(), out.length());
}

void NSearchLattice::fromString(NString const& string) {
    unsigned int position = 0;
    const unsigned int nNameLength = ReadWord(string, position);
    m_sName = ReadBytes(string, position, nNameLength);
    m_nEncoding = ReadWord(string, position);
    m_fLogProbScale = ReadFloat(string, position);
    m_fLogProbOffset = ReadFloat(string, position);
    const unsigned int nDataLength = ReadWord(string, position);
    m_lattice = ReadBytes(string, position, nDataLength);
    // The fields must use up the string exactly: an empty name and 4 data bytes make 24 bytes, and
    // a 25th is an error.
    if (position != string.length())
        Error::chuck("NSearchLattice::fromString - string contains extra non-lattice data at end");
    // Data too short for one item has no node count to read, as when an empty lattice was saved.
    // The return comes before computeSize, so the width is not checked on this path.
    if (m_lattice.length() < m_nEncoding) {
        m_nSize = 0;
        return;
    }
    computeSize();
    if (m_nSize == 0)
        return;
    computeLengths();
}

// The default branch can stand for width 4 because both callers have already thrown on other
// widths, fromString through computeSize and setFromNetwork through its own switch.
void NSearchLattice::computeLengths() {
    switch (m_nEncoding) {
        case 1:
            calcMinMaxPathLength<unsigned char>();
            break;
        case 2:
            calcMinMaxPathLength<unsigned short>();
            break;
        default:
            calcMinMaxPathLength<unsigned int>();
            break;
    }
}

// The first item is the node count, so with two-byte items the bytes 05 00 give a size of 5.
void NSearchLattice::computeSize() {
    switch (m_nEncoding) {
        case 1:
            m_nSize = NLatticeItems<unsigned char>(m_lattice)[0];
            break;
        case 2:
            m_nSize = NLatticeItems<unsigned short>(m_lattice)[0];
            break;
        case 4:
            m_nSize = NLatticeItems<unsigned int>(m_lattice)[0];
            break;
        default:
            Error::chuck("NSearchLattice::fromString - invalid encoding for lattice");
    }
}

void NSearchLattice::setFromNetwork(NFLogProbNetwork<unsigned short> const& network,
                                    unsigned int const& symbolCount) {
    if (!network.scaleSet())
        Error::chuck("NSearchLattice::operator=() - no fixed-point conversion set");
    const NLinkedList<unsigned int> starts = network.startNodes();
    // A lattice has one entry point, node 0, and it carries the null symbol. The three tests make
    // sure the network can be laid out that way: a start exists, it is the only one, and its
    // content is the null mark 0xFFFF.
    if (starts.firstElement() == nullptr)
        Error::chuck("NSearchLattice::NSearchLattice() - network has no start node");
    if (starts.firstElement()->m_pNext != nullptr)
        Error::chuck("NSearchLattice::NSearchLattice() - network has more than one start node");
    if (network.node(starts.firstElement()->m_tValue).content != 0xFFFF)
        Error::chuck("NSearchLattice::NSearchLattice() - network start node is not a NULL node");
    NFLogProbNetwork<unsigned short> sorted;
    sorted.setScale(network.scale());
    int offset = 0;
    if (!sorted.stringySortAndMigrateScores(network, offset))
        Error::chuck("NSearchLattice::operator=() - network cannot be sorted");
    // The offset comes back in the network's fixed-point units; at a scale of 1000, -500 becomes
    // -0.5.
    m_fLogProbOffset = static_cast<float>(offset) * (1.0f / network.scale());
    // A byte can hold 255 as a node count, but the symbol count stops at 254 because it is itself
    // stored as the null symbol and 255 is kept as a placeholder for null.
    if (m_nEncoding == 1 && (sorted.numNodes() > 255 || symbolCount > 254))
        m_nEncoding = 2;
    // Tested after the first step and not instead of it, so 70000 nodes take the width from 1 to 2
    // and then to 4 in one call.
    if (m_nEncoding == 2 && (sorted.numNodes() > 65535 || symbolCount > 65534))
        m_nEncoding = 4;
    const unsigned short nullSymbol = static_cast<unsigned short>(symbolCount);
    switch (m_nEncoding) {
        case 1:
            setFromSortedNetwork<unsigned char>(sorted, nullSymbol);
            break;
        case 2:
            setFromSortedNetwork<unsigned short>(sorted, nullSymbol);
            break;
        case 4:
            setFromSortedNetwork<unsigned int>(sorted, nullSymbol);
            break;
        default:
            // An odd width can get this far, since fromString accepts one when its data is shorter
            // than an item.
            Error::chuck("NSearchLattice::operator[] - incorrect encoding for lattice");
    }
    // Must come last, as it reads the items, the size and the width settled above.
    computeLengths();
}

// An unknown width is answered with false here, while setNetwork throws for it.
bool NSearchLattice::checkValid(unsigned int const& symbolCount) const {
    switch (m_nEncoding) {
        case 1:
            return checkLatticeValid<unsigned char>(symbolCount);
        case 2:
            return checkLatticeValid<unsigned short>(symbolCount);
        case 4:
            return checkLatticeValid<unsigned int>(symbolCount);
        default:
            return false;
    }
}

void NSearchLattice::setNetwork(NFLogProbNetwork<unsigned short>& network) const {
    switch (m_nEncoding) {
        case 1:
            dumpToNetwork<unsigned char>(network);
            break;
        case 2:
            dumpToNetwork<unsigned short>(network);
            break;
        case 4:
            dumpToNetwork<unsigned int>(network);
            break;
        default:
            Error::chuck("NSearchLattice::setNetwork() - incorrect encoding for lattice");
    }
}
