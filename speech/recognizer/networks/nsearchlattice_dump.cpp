// The text dumps of a lattice: to a stream, and into a string with symbol names or numbers.
#include <ostream>
#include <string>

#include "base/nautostr.h"
#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"

namespace {

// Writes the dump lines to `out`, which takes text, unsigned numbers and floats through <<;
// `symbol(out, value, first)` writes one symbol, `first` telling whether it opens its chain.
template <class T, class Out, class Symbol>
void WriteDump(Out& out, NSearchLattice const& lattice, char const* method, Symbol symbol) {
    // Shared by both dumps; they differ in the sink and in how a symbol is written. The item view
    // is checked for being empty before its first item is read as the node count.
    const NLatticeItems<T> items(lattice.lattice());
    if (items.count() == 0)
        Error::chuck("NSearchLattice::%s - lattice not initialised", method);
    // T has to match the stored width, otherwise the items would be split at the wrong bytes.
    if (lattice.encoding() != sizeof(T))
        Error::chuck("NSearchLattice::%s - incorrect encoding for lattice", method);
    const unsigned int nNodes = items[0];
    out << "start NSearchLattice:\n"
        << "name=" << lattice.name() << "\n"
        << "encoding=" << lattice.encoding() << "\n"
        << "lpscale=" << lattice.logProbScale() << "\n"
        << "lpoffset=" << lattice.logProbOffset() << "\n"
        << nNodes << "\n";
    // Held in a named variable so that the pointer from c_str() stays valid for the whole chain
    // walk.
    const std::string owner = std::string("NSearchLattice::") + method;
    NLatticeChains<T> chains(items, nNodes, owner.c_str(), true);
    NLatticeChain chain;
    while (chains.next(chain)) {
        // One line per chain: first node, length, quoted symbols, arc count, then a pair for each
        // arc. A chain of nodes 2 to 4 without arcs reads 2 3 "s1 s2 NULL" 0.
        out << chain.first << " " << chain.length << " \"";
        for (unsigned int k = 0; k < chain.length; ++k)
            symbol(out, chains.symbol(chain, k), k == 0);
        out << "\" " << chain.arcCount;
        // Scores are turned back into log probabilities, so item 5 at -0.02 prints as -0.1. A zero
        // item times the negative scale is negative zero and prints with its minus sign. The
        // offset is shown in the header lines and is not added here.
        for (unsigned int a = 0; a < chain.arcCount; ++a)
            out << " [" << chains.destination(chain, a) << ","
                << static_cast<float>(chains.score(chain, a)) * lattice.logProbScale() << "]";
        out << "\n";
    }
    out << "end NSearchLattice:\n";
}

}  // namespace

template <class T>
void NSearchLattice::dumpToStreamItems(std::ostream& os) const {
    WriteDump<T>(os, *this, "dumpToStream", [](std::ostream& out, unsigned int value, bool first) {
        out << (first ? "" : " ") << value;
    });
}

template <class T>
void NSearchLattice::dumpToString(NString& out, NTokenMap const* tokenMap) const {
    // The dump is gathered in a local buffer and appended at the end, so an error thrown midway
    // leaves the caller's string as it was.
    NAutoString text(512, 512);
    // The reference makes the sink type deduce as NString, the type the symbol writer below takes.
    NString& sink = text;
    WriteDump<T>(sink, *this, "dumpToString", [tokenMap](NString& s, unsigned int value, bool first) {
        // Symbols are 16-bit values, so of a four-byte item the low half counts: 0x00010002 is
        // shown as 2.
        const unsigned int symbol = value & 0xFFFF;
        if (!first)
            s << " ";
        // The map pointer is tested before its size is read. With a map of 3 symbols, 0 to 2 print
        // as names, 3 as NULL and 7 as a plain number.
        if (tokenMap == nullptr)
            s << symbol;
        else if (symbol == tokenMap->size())
            s << "NULL";
        else if (symbol < tokenMap->size())
            s << (*tokenMap)[symbol];
        else
            s << symbol;
    });
    out += text;
}

// Appends to what out already holds and returns it, which lets the << operator below be chained.
NString& NSearchLattice::asString(NString& out, NTokenMap const* tokenMap) const {
    switch (m_nEncoding) {
        case 1:
            dumpToString<unsigned char>(out, tokenMap);
            break;
        case 2:
            dumpToString<unsigned short>(out, tokenMap);
            break;
        case 4:
            dumpToString<unsigned int>(out, tokenMap);
            break;
        default:
            Error::chuck("NSearchLattice::asString() - incorrect encoding for lattice");
    }
    return out;
}

std::ostream& NSearchLattice::dumpToStream(std::ostream& os) const {
    switch (m_nEncoding) {
        case 1:
            dumpToStreamItems<unsigned char>(os);
            break;
        case 2:
            dumpToStreamItems<unsigned short>(os);
            break;
        case 4:
            dumpToStreamItems<unsigned int>(os);
            break;
        default:
            Error::chuck("operator<< NSearchLattice - incorrect encoding for lattice");
    }
    return os;
}

// Without a token map the symbols appear as numbers, the null included.
NString& operator<<(NString& out, NSearchLattice const& lattice) {
    return lattice.asString(out, nullptr);
}

std::ostream& operator<<(std::ostream& os, NSearchLattice const& lattice) {
    return lattice.dumpToStream(os);
}
