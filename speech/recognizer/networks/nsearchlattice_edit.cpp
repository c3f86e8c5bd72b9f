// Questions and symbol edits on a filled lattice that need no re-encoding.
#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"

namespace {

// Besides counting, this throws on an unknown width, which is why the switch in isAString can
// treat its default as width 4.
unsigned int ItemCount(NString const& data, unsigned int encoding) {
    switch (encoding) {
        case 1:
            return NLatticeItems<unsigned char>(data).count();
        case 2:
            return NLatticeItems<unsigned short>(data).count();
        case 4:
            return NLatticeItems<unsigned int>(data).count();
        default:
            Error::chuck("NSearchLattice::isAString() - incorrect encoding for lattice");
    }
}

template <class T>
bool IsOneChain(NString const& data) {
    const NLatticeItems<T> items(data);
    // Item 0 is the node count and item 1 the length of the first chain. When they agree, one
    // chain covers the whole lattice and there is no branching: 3 and 3 is a string, 5 and 1 is
    // not. The caller makes sure that both items exist.
    return items[0] == items[1];
}

}  // namespace

bool NSearchLattice::isAString() const {
    if (ItemCount(m_lattice, m_nEncoding) < 2)
        Error::chuck("NSearchLattice::isAString() - lattice is uninitialised or empty");
    switch (m_nEncoding) {
        case 1:
            return IsOneChain<unsigned char>(m_lattice);
        case 2:
            return IsOneChain<unsigned short>(m_lattice);
        default:
            return IsOneChain<unsigned int>(m_lattice);
    }
}

void NSearchLattice::setToSingleNull(unsigned short const& nullSymbol) {
    NString data;
    // One node, in a chain of length one, holding the null symbol, with no arcs. At width 2 and
    // null symbol 3 this becomes 01 00 01 00 03 00 00 00.
    const unsigned int cells[] = {1, 1, nullSymbol, 0};
    for (unsigned int value : cells) {
        switch (m_nEncoding) {
            case 1:
                NLatticeItems<unsigned char>::append(data, value);
                break;
            case 2:
                NLatticeItems<unsigned short>::append(data, value);
                break;
            case 4:
                NLatticeItems<unsigned int>::append(data, value);
                break;
            default:
                // The items are built in a local string, so an unknown width returns with the
                // lattice unchanged.
                return;
        }
    }
    m_lattice = data;
    m_nSize = 1;
    m_fLogProbOffset = 0.0f;
    // A null adds nothing to a path's length, so both lengths are zero. Name, width and scale are
    // kept.
    m_nMinLen = 0;
    m_nMaxLen = 0;
}

// Walks chain by chain, skipping arc pairs; data that ends inside a chain's symbols, or whose
// arc count runs past the end, stops the walk with what was replaced so far kept.
template <class T>
bool NSearchLattice::changeSymbols(unsigned short from, unsigned short to) {
    const NLatticeItems<T> items(m_lattice);
    if (items.count() == 0)
        Error::chuck("NSearchLattice::changeSymbols - lattice not initialised");
    if (m_nEncoding != sizeof(T))
        Error::chuck("NSearchLattice::changeSymbols - incorrect encoding for lattice");
    bool bReplaced = false;
    // Kept in 64 bits because the skip over arcs can exceed 32: a count of 0x80000000 gives a step
    // of 2^32 + 1, which would wrap to 1.
    unsigned long long next = 1;
    while (next < items.count()) {
        const unsigned int n = items[static_cast<unsigned int>(next++)];
        if (n > items.count() - next)
            return false;
        for (unsigned int k = 0; k < n; ++k, ++next)
            if ((items[static_cast<unsigned int>(next)] & 0xFFFF) == from) {
                NLatticeItems<T>::put(m_lattice, static_cast<unsigned int>(next), to);
                bReplaced = true;
            }
        if (next >= items.count())
            break;
        // Steps over the arc count and two items per arc, so destinations and scores are not
        // mistaken for symbols. With the arc count 2 at item 3, the next chain starts at item 8.
        next += 1 + 2ULL * items[static_cast<unsigned int>(next)];
    }
    return bReplaced;
}

bool NSearchLattice::replaceSymbol(unsigned short const& from, unsigned short const& to) {
    switch (m_nEncoding) {
        case 1:
            return changeSymbols<unsigned char>(from, to);
        case 2:
            return changeSymbols<unsigned short>(from, to);
        case 4:
            return changeSymbols<unsigned int>(from, to);
        default:
            Error::chuck("NSearchLattice::changeSymbols() - incorrect encoding for lattice");
    }
}
