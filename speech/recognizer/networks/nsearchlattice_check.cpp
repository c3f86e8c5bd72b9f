// The structural check of a lattice's items, which also turns a null symbol stored as 255 into
// the symbol count it is given.
#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"

template <class T>
bool NSearchLattice::checkLatticeValid(unsigned int const& symbolCount) const {
    if (m_lattice.length() == 0 || m_lattice.length() % sizeof(T) != 0)
        return false;
    const NLatticeItems<T> items(m_lattice);
    if (items.count() < m_nEncoding || m_nEncoding != sizeof(T) || items[0] != m_nSize)
        return false;
    unsigned int count = 0;
    unsigned int next = 1;
    while (next < items.count()) {
        const unsigned int n = items[next++];
        // Compared with the items left instead of adding n to next, since a four-byte count near
        // 2^32 would wrap the sum.
        if (n > items.count() - next)
            return false;
        for (unsigned int k = 0; k < n; ++k, ++next) {
            const unsigned int symbol = items[next];
            if (symbolCount <= 254 && symbol == 255)
                NLatticeItems<T>::put(m_lattice, next, symbolCount);
            else if (symbolCount != 0 && symbol > symbolCount)
                return false;
        }
        count += n;
        if (next >= items.count())
            return false;
        const unsigned int arcs = items[next++];
        // Each arc takes two items, so the rest is halved rather than arcs doubled, which could
        // wrap.
        if (arcs > (items.count() - next) / 2)
            return false;
        for (unsigned int a = 0; a < arcs; ++a, next += 2) {
            const unsigned int to = items[next];
            // count already includes this chain, so arcs must lead past its last node, which rules
            // out cycles.
            if (to < count || to >= m_nSize)
                return false;
        }
    }
    // Chain lengths must add up to the node count, such as 1 + 1 + 3 for 5.
    return count == m_nSize;
}

#define N_DECLARE(T) template bool NSearchLattice::checkLatticeValid<T>(unsigned int const&) const;
N_LATTICE_FOR_WIDTHS(N_DECLARE)
#undef N_DECLARE
