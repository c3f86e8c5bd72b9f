#pragma once
// NSymbolMap relates the symbols the decoder recognises to the reference symbols a grammar list is
// written in; "<del>" on the recognised side lets a reference symbol go unrealised. TSSymbolMap is
// the engine's holder, loaded once.
#include "base/nlinkedlist.h"
#include "base/nmap.h"
#include "base/nstring.h"

class NSymbolMap {
public:
    NSymbolMap();
    explicit NSymbolMap(NString const& fileName);
    NSymbolMap(NSymbolMap const&) = delete;
    NSymbolMap& operator=(NSymbolMap const&) = delete;

    // Adds every (recognised, reference) pair of the file; each call adds to what is held.
    void load(NString const& fileName);

    bool recMatch(NString const& symbol) const { return m_recMap.contains(symbol); }
    bool refMatch(NString const& symbol) const { return m_refMap.contains(symbol); }
    // The reference symbols a recognised symbol may stand for, in file order.
    NLinkedList<NString> const& getRecMatchList(NString const& symbol) const;
    // The recognised symbols that may stand for a reference symbol, in file order.
    NLinkedList<NString> const& getRefMatchList(NString const& symbol) const;
    NLinkedList<NString> getRecTkl() const { return m_recMap.keys(); }
    NLinkedList<NString> getRefTkl() const { return m_refMap.keys(); }
    bool isDeletionSymbol(NString const& symbol) const;

private:
    NMap<NString, NLinkedList<NString> > m_refMap;
    NMap<NString, NLinkedList<NString> > m_recMap;
};

class TSSymbolMap : public NSymbolMap {
public:
    TSSymbolMap() : m_bLoaded(false) {}

    void load(NString const& fileName);
    NSymbolMap const& mapP() const;

private:
    bool m_bLoaded;
};
