#pragma once
// NFastLattice: a view on one lattice record of a fast grammar list's data block, used in place:
// name and data lengths, the NUL-padded name, encoding, offset and the NUL-padded items. It
// carries no scale; the list holds one for all its records. The list checks its records before
// any view is made on them.
#include "base/nstring.h"
#include "networks/nsearchlattice.h"

class NFastLattice {
public:
    explicit NFastLattice(char const* pRecord) : m_pRecord(pRecord) {}

    // The record bytes of `lattice`.
    static NString fromSearchLattice(NSearchLattice const& lattice);
    NSearchLattice toSearchLattice(float const& logProbScale) const;
    // Expands the record into the network; symbols above `symbolCount`, other than the null
    // symbol, are refused, and so is a chain or arc that would leave the record's items.
    void setNetwork(NFLogProbNetwork<unsigned short>& network, unsigned int const& symbolCount,
                    float const& logProbScale) const;

private:
    char const* m_pRecord;
};
