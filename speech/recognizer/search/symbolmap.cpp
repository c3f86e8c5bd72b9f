/*
 * Resolves symbols by name and by index through two maps, the index map borrowing the key strings
 * of the name map. Insertion therefore stores the name first, and deletion drops the borrowed
 * pointer before the string.
 */
#include "search/symbolmap.h"

bool SymbolMap::InsertSym(const char* symbol, IDX_TYPE index) {
    if (symbol == nullptr)
        return false;
    auto found = m_symbolToIndex.find(symbol);
    if (found != m_symbolToIndex.end())
        return found->second == index;
    auto inserted = m_symbolToIndex.emplace(symbol, index).first;
    // A second symbol with a used index takes over this entry, while the earlier name still
    // resolves to the index.
    m_indexToSymbol[index] = inserted->first.c_str();
    return true;
}

void SymbolMap::DeleteSym(const char* symbol) {
    if (symbol == nullptr)
        return;
    auto found = m_symbolToIndex.find(symbol);
    if (found == m_symbolToIndex.end())
        return;
    m_indexToSymbol.erase(found->second);
    m_symbolToIndex.erase(found);
}

IDX_TYPE SymbolMap::Sym2Idx(const char* symbol) const {
    if (symbol == nullptr)
        return kNoSymbol;
    auto found = m_symbolToIndex.find(symbol);
    return found == m_symbolToIndex.end() ? kNoSymbol : found->second;
}

const char* SymbolMap::Idx2Sym(IDX_TYPE index) const {
    auto found = m_indexToSymbol.find(index);
    return found == m_indexToSymbol.end() ? nullptr : found->second;
}

void SymbolMap::clear() {
    m_indexToSymbol.clear();
    m_symbolToIndex.clear();
}
