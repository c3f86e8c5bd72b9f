#pragma once
// Phone names and the small indices in which phones travel through the lexicon search. The text
// map owns one copy of every name; the index map points at those copies.
#include <map>
#include <string>

// Signed 8 bits: 127 is "no such symbol", -1 in scoring calls stands for the deletion symbol.
typedef signed char IDX_TYPE;

constexpr IDX_TYPE kNoSymbol = 127;

class SymbolMap {
public:
    SymbolMap() = default;
    SymbolMap(SymbolMap const&) = delete;
    SymbolMap& operator=(SymbolMap const&) = delete;

    // False when the symbol is already there with another index (nothing changes then).
    bool InsertSym(const char* symbol, IDX_TYPE index);
    void DeleteSym(const char* symbol);
    IDX_TYPE Sym2Idx(const char* symbol) const;
    IDX_TYPE operator[](const char* symbol) const { return Sym2Idx(symbol); }
    const char* Idx2Sym(IDX_TYPE index) const;
    const char* operator[](IDX_TYPE index) const { return Idx2Sym(index); }
    // The number of indices held.
    int size() const { return static_cast<int>(m_indexToSymbol.size()); }
    void clear();

private:
    // std::map nodes never move, so the index map may point at the key strings.
    std::map<std::string, IDX_TYPE> m_symbolToIndex;
    std::map<IDX_TYPE, const char*> m_indexToSymbol;
};
