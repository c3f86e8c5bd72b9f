/*
 * Lowers the scores of hypotheses whose numbers break the limits marked beside them, then writes
 * the lines out best first. Each line is split into words and score, and its words are scanned
 * once, collecting the latest number and limits until an ordinary word triggers the check. The
 * reduced line goes into a heap, which is emptied into the output after the last line. Initialize
 * supplies the two penalty options.
 */
#include "results/nrrangefilter.h"

#include "base/nheap.h"
#include "base/nlinkedlist.h"
#include "results/nresultslist.h"

namespace {

const unsigned int kNoLimit = 0xFFFFFFFFu;

// One line in the heap: the best new score comes out first, equal scores in input order.
struct RankedLine {
    NString m_sWords;
    float m_fScore = 0.0f;
    unsigned int m_nOrder = 0;

    // The smallest element is popped first, so "less" here means a higher score; the input
    // position settles ties.
    bool operator<(RankedLine const& other) const {
        return m_fScore > other.m_fScore || (m_fScore == other.m_fScore && m_nOrder < other.m_nOrder);
    }
};

// The value of a "<min=..>" or "<max=..>" marker: the characters after its fifth up to the ">".
float MarkerValue(NString const& token) {
    // The token needs at least six characters: for "<min>" the slice would run from 5 to 4, which
    // is refused with an error. Text that is no number, as in "<min=abc>", counts as 0.
    return token.slice(5, token.length() - 1).tofloat();
}

bool IsMarker(NString const& token, char const* pcStart) {
    return token.startswith(pcStart) && token.endswith(">");
}

}  // namespace

NRRangeFilter::NRRangeFilter() : m_fOorDistScale(0.0f), m_fOorPenalty(0.0f) {}

void NRRangeFilter::initialize(NConfigSection const& section) {
    m_fOorDistScale = section.fOpt("oor_dist_scale");
    m_fOorPenalty = section.fOpt("oor_penalty");
}

NString NRRangeFilter::process(NString const& text) {
    NHeap<RankedLine> heap;
    const NLinkedList<NString> lines = text.split("\n", kNoLimit);
    unsigned int nOrder = 0;
    for (auto* pLine = lines.firstElement(); pLine != nullptr; pLine = pLine->m_pNext) {
        NString words;
        float fScore = 0.0f;
        NResultsList::splitHypothesisIgnoringKey(pLine->m_tValue, words, fScore);

        // A number is checked against the markers around it when the next ordinary word comes.
        NLinkedList<NString> kept;
        int nNumber = 0;
        bool bNumber = false;
        float fLower = 0.0f;
        float fUpper = 0.0f;
        bool bLower = false;
        bool bUpper = false;
        float fPenalty = 0.0f;
        const NLinkedList<NString> tokens = words.split(" ", kNoLimit);
        for (auto* pToken = tokens.firstElement(); pToken != nullptr; pToken = pToken->m_pNext) {
            NString const& token = pToken->m_tValue;
            // A number does not end the group, so markers may stand before or after it, and a
            // second number takes the place of the first in the check while both stay in the text.
            if (token.checkInt(10)) {
                nNumber = token.toint(10);
                bNumber = true;
                kept.append(token);
            } else if (IsMarker(token, "<min")) {
                fLower = MarkerValue(token);
                bLower = true;
            } else if (IsMarker(token, "<max")) {
                fUpper = MarkerValue(token);
                bUpper = true;
            } else {
                if (bNumber) {
                    const float fNumber = static_cast<float>(nNumber);
                    // With a penalty of 10 and a scale of 2, 15 against a maximum of 10 costs 10 +
                    // 5 * 2 = 20. Penalties of several numbers in a line add up.
                    if (bLower && fLower > fNumber)
                        fPenalty += m_fOorPenalty + (fLower - fNumber) * m_fOorDistScale;
                    if (bUpper && fNumber > fUpper)
                        fPenalty += m_fOorPenalty + (fNumber - fUpper) * m_fOorDistScale;
                }
                kept.append(token);
                bNumber = false;
                bLower = false;
                bUpper = false;
            }
        }
        RankedLine ranked;
        ranked.m_sWords = kept.join(" ");
        ranked.m_fScore = fScore - fPenalty;
        ranked.m_nOrder = nOrder++;
        heap.insert(ranked);
    }
    NString output;
    while (heap.size() > 0) {
        const RankedLine best = heap.pop();
        NString line;
        // A line that came without a score leaves with one, counted from 0.
        line.printf("%s [%.2f]\n", best.m_sWords.pointer(), static_cast<double>(best.m_fScore));
        output += line;
    }
    return output;
}
