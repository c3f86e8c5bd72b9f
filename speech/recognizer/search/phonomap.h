#pragma once
// The phone confusion map of the lexicon search: log-probability scores of every recognised phone
// against every reference (lexicon) phone, with a deletion symbol "_" on both sides, the reference
// phones' prior scores and the best and expected scores the search uses as heuristics.
#include <vector>

#include "search/symbolmap.h"

class PhonoMap {
public:
    PhonoMap() = default;
    PhonoMap(PhonoMap const&) = delete;
    PhonoMap& operator=(PhonoMap const&) = delete;

    // False when the file cannot be opened or ends early (the map holds what was read).
    bool read(const char* file);

    // An index of -1 is the deletion symbol. Indices outside the table (127 among them) and a
    // map never read answer kWorstScore without reading the table.
    static constexpr float kWorstScore = -3.4028235e38f;
    float GetPr(IDX_TYPE rec, IDX_TYPE ref) const;
    float operator()(IDX_TYPE rec, IDX_TYPE ref) const { return GetPr(rec, ref); }
    void GetPrBoth(IDX_TYPE rec, IDX_TYPE a, IDX_TYPE b, float* out) const;
    float GetZeroCountPr(IDX_TYPE ref) const;
    // The best score of rec against a named reference symbol (the deletion column does not count).
    float BestRefPairScore(IDX_TYPE rec) const;
    // The score of rec against an unknown reference: the "~" column, else the expected score.
    float ExptRefPairScore(IDX_TYPE rec);

    const char* Index2RecSym(IDX_TYPE index) const { return m_recSymbols.Idx2Sym(index); }
    const char* Index2RefSym(IDX_TYPE index) const { return m_refSymbols.Idx2Sym(index); }
    // 127, with a message, for a symbol the map lacks.
    IDX_TYPE RecSym2Index(const char* symbol) const;
    IDX_TYPE RefSym2Index(const char* symbol) const;
    SymbolMap* getRefSymbolMap() { return &m_refSymbols; }
    SymbolMap* getRecSymbolMap() { return &m_recSymbols; }
    short refSymbolCount() const { return m_nRefSym; }
    short recSymbolCount() const { return m_nRecSym; }

private:
    // Row or column of an index (-1: deletion), or -1 when it lies outside the table.
    int row(IDX_TYPE rec) const;
    int column(IDX_TYPE ref) const;
    float cell(int r, int c) const { return m_table[static_cast<size_t>(r) * (m_nRefSym + 1) + c]; }
    void computeExpectedScores();

    std::vector<float> m_table;  // (m_nRecSym + 1) rows of m_nRefSym + 1 scores
    IDX_TYPE m_wildcard = -1;
    std::vector<float> m_expected;
    std::vector<float> m_Dist;
    float m_logTotal = 0.0f;
    float m_logNonDeletion = 0.0f;
    bool m_bLoaded = false;  // set once a whole file was read
    short m_nRefSym = 0;
    short m_nRecSym = 0;
    SymbolMap m_refSymbols;
    SymbolMap m_recSymbols;
};
