/*
 * Reads files of tab-separated symbol pairs into two maps that mirror each other, recognised to
 * reference and reference to recognised, and answers lookups from them. Each combination of the
 * symbols in a line's two fields goes into both maps. The match lists are returned by reference to
 * what the maps hold, and an absent symbol throws, so callers unsure of one ask recMatch or
 * refMatch first. TSSymbolMap hides load with a version that succeeds once, and mapP throws until
 * then.
 */
#include "networks/nsymbolmap.h"

#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nhashfunc.h"

namespace {

const char* const kDeletionSymbol = "<del>";
// Symbols within a field are separated by any white space a file may carry.
const char* const kSymbolSeparators = " \t\r\n";
const unsigned int kNoLimit = 4294967295u;

}  // namespace

NSymbolMap::NSymbolMap() : m_refMap(gNextPrime(150)), m_recMap(gNextPrime(150)) {}

NSymbolMap::NSymbolMap(NString const& fileName) : NSymbolMap() {
    load(fileName);
}

void NSymbolMap::load(NString const& fileName) {
    NFile file(fileName, "r");
    while (file.good()) {
        const NString line = file.readLine('#');
        NArray<NString> fields;
        line.split(fields, '\t', kNoLimit);
        if (fields.size() == 0)
            continue;
        // Throws in the middle of the file; pairs from earlier lines stay in the maps.
        if (fields.size() != 2)
            Error::chuck("NSymbolMap::load - wrong number of fields in %s: %d,                     not %d",
                         fileName.pointer(), static_cast<int>(fields.size()), 2);
        const NLinkedList<NString> recognised = fields[0].split(kSymbolSeparators, kNoLimit);
        const NLinkedList<NString> reference = fields[1].split(kSymbolSeparators, kNoLimit);
        for (NLinkedList<NString>::NIterator r(recognised); r.valid(); r++) {
            for (NLinkedList<NString>::NIterator f(reference); f.valid(); f++) {
                // Repeated pairs are appended again, not merged.
                m_recMap[*r].append(*f);
                m_refMap[*f].append(*r);
            }
        }
    }
    file.close();
}

NLinkedList<NString> const& NSymbolMap::getRecMatchList(NString const& symbol) const {
    if (!m_recMap.contains(symbol))
        Error::chuck("NSymbolMap::getRecMap() - symbol not in map (%s)", symbol.pointer());
    return m_recMap[symbol];
}

NLinkedList<NString> const& NSymbolMap::getRefMatchList(NString const& symbol) const {
    if (!m_refMap.contains(symbol))
        Error::chuck("NSymbolMap::getRefMap() - symbol not in map (%s)", symbol.pointer());
    return m_refMap[symbol];
}

bool NSymbolMap::isDeletionSymbol(NString const& symbol) const {
    return symbol == NString(kDeletionSymbol);
}

void TSSymbolMap::load(NString const& fileName) {
    if (m_bLoaded)
        Error::chuck("TSSymbolMap::load() - Symbol map already loaded");
    NSymbolMap::load(fileName);
    // Set only once the base load has returned, so after a failed load another attempt is allowed
    // and adds to the pairs already read.
    m_bLoaded = true;
}

NSymbolMap const& TSSymbolMap::mapP() const {
    if (!m_bLoaded)
        Error::chuck("TSSymbolMap::mapP() - Symbol map not set");
    return *this;
}
