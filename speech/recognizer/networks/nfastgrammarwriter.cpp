/*
 * Serialises an in-memory grammar list: a header with the common scale, the two token maps, one
 * block of lattice records, then the optional offset and lookup tables. The records, their offsets
 * and the name hash are built before anything is written, because the header states the block
 * length and the slot count ahead of the data. A list whose lattices share no scale is refused
 * before the file is opened.
 */
#include "networks/nfastgrammarwriter.h"

#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nnamehasher.h"
#include "networks/nfastgrammararray.h"
#include "networks/nfastlattice.h"
#include "networks/nsearchlattice_items.h"

namespace {

NString Word(unsigned int n) {
    NString out;
    NLatticeItems<unsigned int>::append(out, n);
    return out;
}

}  // namespace

void WriteFastGrammarList(NGrammarArray const& list, NString const& fileName,
                          NFastGrammarLayout const& layout) {
    using Fast = NFastPatternArray<NFastLattice>;
    const unsigned int nLattices = list.size();
    // An empty list has no lattice to take a scale from, so its stored value is written, even if
    // that is 0.
    const float scale = nLattices == 0 ? list.logProbScale() : list.checkLogProbScale();
    if (nLattices > 0 && scale == 0.0f)
        Error::chuck("WriteFastGrammarList() - the lattices of %s share no log probability scale",
                     fileName.pointer());
    NString data;
    NArray<unsigned int> offsets(nLattices + 1);
    for (unsigned int i = 0; i < nLattices; ++i) {
        offsets[i] = data.length();
        data += NFastLattice::fromSearchLattice(list[i]);
    }
    // One offset more than there are records, so record i is offsets[i + 1] - offsets[i] bytes
    // long, the last one included.
    offsets[nLattices] = data.length();
    NNameHasher<NPatternArray<NSearchLattice>, NString> names(list);
    names.build();

    const unsigned int flags = (list.reversed() ? Fast::kReversedFlag : 0u) |
                               (layout.offsetTable ? Fast::kOffsetTableFlag : 0u) |
                               (layout.lookupTable ? Fast::kLookupTableFlag : 0u);
    NFile file(fileName, "w");
    file.write(Word(NFastGrammarArray::kMagic));
    file.write(Word(Fast::kVersion));
    file.write(Word(layout.reserved));
    file.write(Word(nLattices));
    file.write(Word(data.length()));
    // A 0 here goes with the layout that puts the name and slot counts directly before the lookup
    // table.
    file.write(Word(layout.lookupDimensionsInTable ? 0u : names.slots()));
    file.write(Word(Fast::kHashAlgorithm));
    file.write(list.calcCheckSum());
    file.write(Word(flags));
    file.write(NString(reinterpret_cast<char const*>(&scale), 4));
    file.writeString(list.firstTokenMap().asString(1));
    file.writeString(list.secondTokenMap().asString(1));
    file.write(data);
    if (layout.offsetTable)
        for (unsigned int i = 0; i <= nLattices; ++i)
            file.write(Word(offsets[i]));
    if (layout.lookupTable) {
        if (layout.lookupDimensionsInTable) {
            file.write(Word(names.count()));
            file.write(Word(names.slots()));
        }
        for (unsigned int s = 0; s < names.slots(); ++s)
            file.write(Word(names.slot(s)));
    }
}
