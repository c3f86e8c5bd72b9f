// The alignment side of the lexicon search: column steps against the confusion map, the word
// lattice walk and the suffix estimates that order and prune the queue.
#include <algorithm>
#include <vector>

#include "networks/nsearchlattice.h"
#include "networks/nsearchlattice_items.h"
#include "search/dictionary.h"
#include "search/phonomap.h"
#include "search/symbolnetwork.h"
#include "search/wnode.h"

// S[j] is the best score of the first j recognised symbols against the reference so far, and a
// higher score is better. The column is updated in place, so `start` must be at least 1 for the
// entry before it to exist.
void SymbolNetwork::alignStep(IDX_TYPE ref, float* S, int start, int end) {
    PhonoMap const& map = *m_pPhonoMap;
    const float fDelete = map(-1, ref);
    float fOld = S[start - 1];
    S[start - 1] = fOld + fDelete;
    for (int j = start; j <= end; ++j) {
        const IDX_TYPE rec = m_pRec[j - 1];
        const float fHere = S[j];
        // The three choices are an extra recognised symbol, a pairing, and a deleted reference
        // symbol. Take S = {0, -3}, a deletion of -4, an insertion of -3 and a pair score of 2:
        // S[0] becomes -4 and S[1] the best of -7, 2 and -7.
        S[j] = std::max({S[j - 1] + map(rec, -1), fOld + map(rec, ref), fHere + fDelete});
        // S[j] is overwritten by now, and the pairing of the next position needs its old value.
        fOld = fHere;
    }
}

void SymbolNetwork::DP1Align(IDX_TYPE ref, float* S, short start) {
    if (!searching())
        return;
    // Starts 0 and 1 mean the same, as entry 0 can only take the deletion. With an empty window
    // the result is 0 and the column is left alone.
    const int nStart = std::min<int>(std::max<int>(start, 1), m_K);
    if (nStart < 1)
        return;
    // Entry nStart - 1 is spared because the step reads it as its left border. For a start of 5,
    // entries 0 to 3 are cut off and entry 4 takes the deletion.
    std::fill(S, S + nStart - 1, kNoScore);
    alignStep(ref, S, nStart, m_K);
    // Entries behind the window would otherwise keep scores that lack this reference symbol.
    std::fill(S + m_K + 1, S + m_nRec + 1, kNoScore);
}

bool SymbolNetwork::DPAlign(IDX_TYPE const* pron, int length, float* S, short start) {
    if (length <= 0 || !searching())
        return true;
    // The start entry only takes the deletion; the steps proper begin one position further on.
    const int nStart = std::max<int>(start, 0);
    if (nStart > m_nRec)
        return true;
    // The count in pron[0] is not relied on beyond the array: {3, a, b, c} with length 4 gives 3
    // steps, with length 3 only 2.
    const int nCount = std::min<int>(pron[0], length - 1);
    for (int k = 1; k <= nCount; ++k)
        alignStep(pron[k], S, nStart + 1, m_nRec);
    return true;
}

void SymbolNetwork::ProcessPhoneme(char const* name, float* S, short start) {
    if (searching())
        DP1Align(m_pPhonoMap->RefSym2Index(name), S, start);
}

int SymbolNetwork::bestPosition(float const* S, int start, int end) const {
    int nBest = start;
    for (int p = start + 1; p <= end; ++p)
        if (S[p] + m_E[p] > S[nBest] + m_E[nBest])
            nBest = p;
    return nBest;
}

// Weighs the score so far plus the estimate m_E for the remaining symbols. At or behind the
// window's end there is no choice left and the start itself is the answer.
short SymbolNetwork::getBestExpPos(float const* S, short start) const {
    if (!searching() || start > m_nRec || start < 0)
        return -1;
    if (start >= m_K)
        return start;
    return static_cast<short>(bestPosition(S, start, m_K));
}

float SymbolNetwork::getExpScore(float const* S, short start) const {
    const short p = getBestExpPos(S, start);
    return p < 0 ? kNoScore : S[p] + m_E[p];
}

// Nothing is pruned before a first phrase is kept, and a score equal to the threshold survives.
bool SymbolNetwork::isPrun(float score) const {
    return !m_results.empty() && score < m_threshold;
}

// The position is chosen with the estimate m_E, but the test adds m_B, which search() sums from
// the best pair scores.
bool SymbolNetwork::isPrun(float const* S, short start) const {
    const short p = getBestExpPos(S, start);
    return p >= 0 && isPrun(S[p] + m_B[p]);
}

short SymbolNetwork::getBoundaryPos(float const* S, short start) const {
    if (!searching() || start < 0 || start > m_nRec)
        return -1;
    if (start >= m_K)
        return start;
    // Compares scores per recognised symbol: -6 at position 2 counts as -3 and loses to -8 at
    // position 4, which counts as -2. Position 0 can only occur as the start, where the division
    // is left out.
    auto value = [&](int p) { return p == start && p <= 1 ? S[p] : S[p] / static_cast<float>(p); };
    int nBest = start;
    for (int p = start + 1; p <= m_K; ++p)
        if (value(p) > value(nBest))
            nBest = p;
    return static_cast<short>(nBest);
}

template <class T>
bool SymbolNetwork::walkLattice(NString const& data, unsigned int nullSymbol, float* S, short start) {
    const NLatticeItems<T> items(data);
    if (items.count() == 0)
        return true;
    const unsigned int nNodes = items[0];
    // One column for each lattice node, holding the best entry per position over the arcs that
    // reach it. An empty vector means that no arc has arrived yet.
    std::vector<std::vector<float>> incoming(nNodes);
    NLatticeChains<T> chains(items, nNodes, "SymbolNetwork::SearchWord", false);
    NLatticeChain chain;
    while (chains.covered() < nNodes && chains.next(chain)) {
        for (unsigned int k = 0; k < chain.length; ++k) {
            std::vector<float> const& in = incoming[chain.first + k];
            if (!in.empty())
                for (int j = start; j <= m_K; ++j)
                    S[j] = std::max(S[j], in[j]);
            const unsigned int symbol = chains.symbol(chain, k);
            // The null symbol takes no alignment step; inside a chain it is the place where
            // pruning is tested. Units above it become kNoSymbol, since a large unit would not fit
            // IDX_TYPE: with 40 reference symbols, 40 is null and 41 is replaced.
            if (symbol != nullSymbol)
                DP1Align(symbol < nullSymbol ? static_cast<IDX_TYPE>(symbol) : kNoSymbol, S, start);
            else if (k + 1 < chain.length && isPrun(S, start))
                return false;
        }
        for (unsigned int a = 0; a < chain.arcCount; ++a) {
            std::vector<float>& in = incoming[chains.destination(chain, a)];
            // The first arc copies the whole column, which gives the vector its size; later arcs
            // merge only the window.
            if (in.empty())
                in.assign(S, S + m_nRec + 1);
            else
                for (int j = start; j <= m_K; ++j)
                    in[j] = std::max(in[j], S[j]);
        }
    }
    return true;
}

short SymbolNetwork::SearchWord(WNode* word, float* S, short start) {
    if (!searching())
        return -1;
    // The map's empty reference symbol is also the lattices' null symbol. It is read from the
    // current map on every call, so that a second map of another size is served right.
    const unsigned int nullSymbol = static_cast<unsigned int>(m_pPhonoMap->refSymbolCount());
    NSearchLattice const* lattice = word->entry() != nullptr ? word->entry()->lattice : nullptr;
    bool bKept = true;
    // A word without a lattice, or with another unit width, leaves the column as it was and still
    // gets a position.
    if (lattice != nullptr) {
        switch (lattice->encoding()) {
            case 1:
                bKept = walkLattice<unsigned char>(lattice->lattice(), nullSymbol, S, start);
                break;
            case 2:
                bKept = walkLattice<unsigned short>(lattice->lattice(), nullSymbol, S, start);
                break;
            case 4:
                bKept = walkLattice<unsigned int>(lattice->lattice(), nullSymbol, S, start);
                break;
            default:
                break;
        }
    }
    return bKept ? getBestExpPos(S, start) : -1;
}
