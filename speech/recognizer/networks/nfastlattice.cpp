/*
 * Converts a search lattice to a word-aligned record, converts it back, and expands a record
 * straight into a network. Both readers find the fields by the same arithmetic: two length words,
 * the padded name, encoding and offset, then the items. The record has no scale, so the caller
 * passes in the list's. Nothing here checks the lengths against the end of the data block.
 */
#include "networks/nfastlattice.h"

#include <cstring>

#include "base/nautostr.h"
#include "base/nerror.h"
#include "networks/nsearchlattice_expand.h"
#include "networks/nsearchlattice_items.h"

namespace {

unsigned int Padded(unsigned int n) {
    // At least one NUL follows the text, even when it already fills whole words: 3 gives 4, but 4
    // gives 8 and 0 gives 4.
    return (n + 4) & ~3u;
}

void PadToWord(NString& out) {
    const char zeros[4] = {0, 0, 0, 0};
    // Agrees with Padded() only because each padded field starts on a word boundary: after the 8
    // length bytes a name of 5 ends at 13, and 3 NULs bring it to 16, which is 8 + Padded(5).
    out.appendTo(zeros, 4 - out.length() % 4);
}

unsigned int WordAt(char const* p) {
    return NLatticeItems<unsigned int>(NString(p, 4))[0];
}

template <class T>
void DumpToNetwork(NFLogProbNetwork<unsigned short>& network, NString const& data, unsigned int symbolCount,
                   float logProbOffset, float logProbScale) {
    // Checked before the items are looked at, since the expansion stores fixed-point scores and
    // needs the network's own scale for that.
    if (!network.scaleSet())
        Error::chuck("NFastLattice::%s() - no fixed-point conversion set", "dumpToNetwork");
    const NLatticeItems<T> items(data);
    if (items.count() == 0)
        Error::chuck("NSearchLattice::dumpToNetwork - lattice not initialised");
    NLatticeExpansion how;
    how.logProbScale = logProbScale;
    how.logProbOffset = logProbOffset;
    how.symbolLimit = symbolCount;
    how.owner = "NFastLattice::dumpToNetwork";
    ExpandLatticeItems(items, how, network);
}

}  // namespace

NString NFastLattice::fromSearchLattice(NSearchLattice const& lattice) {
    const unsigned int nName = lattice.name().length();
    const unsigned int nData = lattice.lattice().length();
    // The 16 bytes are the four fixed words: name length, data length, encoding and offset.
    const unsigned int expected = 16 + Padded(nName) + Padded(nData);
    NAutoString out(expected, 64);
    NLatticeItems<unsigned int>::append(out, nName);
    NLatticeItems<unsigned int>::append(out, nData);
    out += lattice.name();
    PadToWord(out);
    NLatticeItems<unsigned int>::append(out, lattice.encoding());
    const float offset = lattice.logProbOffset();
    out.appendTo(&offset, 4);
    out += lattice.lattice();
    PadToWord(out);
    if (out.length() != expected)
        Error::chuck("length miscalculation (%d != %d)", static_cast<int>(out.length()),
                     static_cast<int>(expected));
    return NString(out.pointer(), out.length());
}

NSearchLattice NFastLattice::toSearchLattice(float const& logProbScale) const {
    const unsigned int nName = WordAt(m_pRecord);
    const unsigned int nData = WordAt(m_pRecord + 4);
    char const* pName = m_pRecord + 8;
    char const* pRest = pName + Padded(nName);
    NString string;
    NLatticeItems<unsigned int>::append(string, nName);
    string.appendTo(pName, nName);
    string.appendTo(pRest, 4);
    string.appendTo(&logProbScale, 4);
    // The list's scale has just gone in between encoding and offset, where the search lattice's
    // string form has it; the padding of name and items is left out.
    string.appendTo(pRest + 4, 4);
    NLatticeItems<unsigned int>::append(string, nData);
    string.appendTo(pRest + 8, nData);
    return NSearchLattice(string);
}

void NFastLattice::setNetwork(NFLogProbNetwork<unsigned short>& network, unsigned int const& symbolCount,
                              float const& logProbScale) const {
    const unsigned int nName = WordAt(m_pRecord);
    const unsigned int nData = WordAt(m_pRecord + 4);
    char const* pRest = m_pRecord + 8 + Padded(nName);
    const unsigned int encoding = WordAt(pRest);
    float offset = 0.0f;
    std::memcpy(&offset, pRest + 4, sizeof(offset));
    const NString data(pRest + 8, nData);
    // The encoding is the item width in bytes and picks the type the items are read as; other
    // values are refused.
    switch (encoding) {
        case 1:
            DumpToNetwork<unsigned char>(network, data, symbolCount, offset, logProbScale);
            break;
        case 2:
            DumpToNetwork<unsigned short>(network, data, symbolCount, offset, logProbScale);
            break;
        case 4:
            DumpToNetwork<unsigned int>(network, data, symbolCount, offset, logProbScale);
            break;
        default:
            Error::chuck("NFastLattice::setNetwork() - incorrect encoding for lattice");
    }
}
