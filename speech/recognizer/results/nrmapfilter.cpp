/*
 * Rewrites N-best text line by line with find and replace pairs read from a file. Loading fills
 * two parallel lists, and processing walks them in step, so the n-th find string belongs to the
 * n-th replacement. Pairs run in file order on the text the earlier pairs left, so a later pair
 * can match what an earlier one produced.
 */
#include "results/nrmapfilter.h"

#include "base/narray.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "results/nresultslist.h"

namespace {

const unsigned int kNoLimit = 0xFFFFFFFFu;

}  // namespace

NRMapFilter::~NRMapFilter() {
    m_replace.reset();
    m_find.reset();
}

void NRMapFilter::initialize(NConfigSection const& section) {
    loadMap(section.sOpt("map_file"));
}

void NRMapFilter::loadMap(NString const& fileName) {
    NFile file(fileName, "r");
    const NString content = file.read();
    // A last line without a line end is a map entry like any other.
    const NLinkedList<NString> lines = content.split("\n", kNoLimit);
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext) {
        NString line = p->m_tValue;
        if (line.length() != 0 && line[line.length() - 1] == '\r')
            line = line.head(line.length() - 1);
        NArray<NString> fields;
        line.split(fields, '\t', kNoLimit);
        // Empty fields are not stored by the split, so a line of nothing but tabs counts as blank.
        if (fields.size() == 0)
            continue;
        if (fields.size() > 2)
            Error::chuck("%d items on line '%s' when expecting 1 or 2", static_cast<int>(fields.size()),
                         line.pointer());
        m_find.append(fields[0]);
        // A one-field line still stores an empty replacement; process steps through both lists
        // without checking the second for its end.
        m_replace.append(fields.size() == 2 ? fields[1] : NString());
    }
}

NString NRMapFilter::process(NString const& text) {
    NString output;
    unsigned int nStart = 0;
    while (nStart < text.length()) {
        unsigned int nEnd = nStart;
        while (nEnd < text.length() && text[nEnd] != '\n')
            ++nEnd;
        const NString line = text.slice(nStart, nEnd);
        // The score bracket is left alone, so that no map entry can change a score.
        const unsigned int nBracket = NResultsList::scoreBracket(line);
        const unsigned int nWords = nBracket == 0xFFFFFFFFu ? line.length() : nBracket;
        NString words = line.head(nWords);
        auto* pReplace = m_replace.firstElement();
        for (auto* pFind = m_find.firstElement(); pFind != nullptr; pFind = pFind->m_pNext) {
            words.replace(pFind->m_tValue, pReplace->m_tValue);
            pReplace = pReplace->m_pNext;
        }
        output += words;
        output += line.tail(nWords);
        // An unterminated last line stays unterminated.
        if (nEnd < text.length())
            output += NString("\n");
        nStart = nEnd + 1;
    }
    return output;
}
