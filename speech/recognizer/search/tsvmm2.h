#pragma once
// The front object of the phonetic lexicon search: owns the phone confusion map, the lexicon
// dictionary and the search network, connects them, loads a lexicon database (a ".dic" lexicon
// with a text or XML grammar template) and turns a recognised phone string into symbol indices.
// Every failure is printed by the part that met it and answered with false; nothing here ends
// the process.
#include <vector>

#include "base/nstring.h"
#include "search/dictionary.h"
#include "search/phonomap.h"
#include "search/symbolnetwork.h"

class TSVMM2 {
public:
    TSVMM2() = default;
    TSVMM2(TSVMM2 const&) = delete;
    TSVMM2& operator=(TSVMM2 const&) = delete;

    // False when the map does not load or the converter refuses the language.
    bool init(NString const& phonoMapFile, NString const& g2pLanguage, NString const& g2pRoot);
    // "NAME.xml" (any case) loads NAME.dic and the XML template; any other name loads NAME.dic,
    // the superwords of NAME.wprn and the text template. False when a file fails to load.
    bool loadDatabase(NString const& name);
    // As loadDatabase, saying on standard output which kind of template it builds from.
    bool createDatabase(NString const& name);
    // Blanks, tabs, CR and LF separate the phones; an unknown phone becomes 127, with a message,
    // and makes the next match find nothing.
    void setRecognitionString(NString const& phones);
    // Searches the current string keeping nbest phrases: the best score, or
    // SymbolNetwork::kNoScore when there is none.
    float match(int nbest);
    // The N-best text of the last match.
    NString getResult();

    bool initialised() const { return m_bInitialised; }
    PhonoMap* getPhonoMap() { return &m_phonoMap; }
    Dictionary* dictionary() { return &m_dictionary; }
    SymbolNetwork* network() { return &m_network; }
    IDX_TYPE const* recognitionSymbols() const { return m_symbols.data(); }
    int symbolCount() const { return static_cast<int>(m_symbols.size()); }

private:
    bool load(NString const& name, char const* caller, bool announce);

    bool m_bInitialised = false;
    // Destroyed in reverse: the network before the lexicon it points into, the map last.
    PhonoMap m_phonoMap;
    Dictionary m_dictionary;
    SymbolNetwork m_network;
    std::vector<IDX_TYPE> m_symbols;
};
