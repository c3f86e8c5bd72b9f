#pragma once
// Dictionary: every word, superword and named symbol that the lexicon trees can hold, each with a
// small phone lattice (from the ".dic" file, the grapheme-to-phoneme converter or a superword
// expression). Every lattice is also appended to the grammar list that the rescorer borrows.
// Bad input never throws: a message is printed and the call fails.
#include <cstdint>
#include <string>

#include "search/stringhasher.h"
#include "search/symbolmap.h"

class NGrammarArray;
class NSearchLattice;
class NSymbolNetwork;
class NTokenMap;
class TSPattern;
struct _Word;

struct dic_entry {
    char* name;               // owned; the key text of the name table and of the lexicon maps
    NSearchLattice* lattice;  // owned; null for a symbol-only entry
    int32_t index;            // creation order, the ordering key of lexicon-tree nodes
};

class Dictionary {
public:
    // The buffers the converter and the file reader share.
    static constexpr int kMaxLine = 1023;
    static constexpr int kMaxWord = 49;
    static constexpr int kMaxPronunciation = 399;
    static constexpr int kConverterRecords = 15;

    Dictionary();
    ~Dictionary();
    Dictionary(Dictionary const&) = delete;
    Dictionary& operator=(Dictionary const&) = delete;

    bool init(SymbolMap* symbols, const char* language, const char* g2pRoot);  // false: converter refused
    bool read(const char* file);                                 // false: not opened (message printed)
    dic_entry* add(const char* word);                            // nullptr: converter error or too long
    dic_entry* addSW(const char* name, const char* expression);  // nullptr: a refused expression
    dic_entry* lookup(const char* name) const;
    void remove(const char* name);
    void clear();
    NSearchLattice* makeLattice(const char* name, int count, _Word* words);
    bool makeGML();
    bool saveGML(const char* file);
    IDX_TYPE* Phonemes2index(const char* text, int& count);
    bool write(const char*);
    void print();
    NGrammarArray* grammarList() const;                // the list every lattice is appended to
    TSPattern* pattern() const { return m_pPattern; }  // the holder of that list, for the rescorer
    SymbolMap* symbolMap() const { return m_pSymbols; }

private:
    // False, after a message naming the operation, before a successful init().
    bool ready(const char* operation) const;
    // Null symbols of the dictionary's lattices: the last index of the symbol map.
    unsigned int nullCode() const;
    // An empty network of the dictionary's symbols and fixed-point scale.
    void prepareNetwork(NSymbolNetwork& network) const;
    // A copy of the lattice's nodes and arcs appended to `network`; its start and end node.
    void appendLattice(NSymbolNetwork& network, NSearchLattice const& lattice, unsigned int& start,
                       unsigned int& end) const;
    // The lattice of `network` named `name`; word lattices are reduced first. Null, after a
    // message, when the network cannot be encoded.
    NSearchLattice* encode(NSymbolNetwork& network, const char* name, bool reduce) const;
    // Takes `lattice` under `name`: a new entry, or its pronunciations added to the one held.
    dic_entry* store(const char* name, NSearchLattice* lattice);
    dic_entry* insertEntry(const char* name, NSearchLattice* lattice);
    // Replaces the grammar-list lattice of that name, or appends the lattice when there is none.
    void enterInGrammarList(NSearchLattice const& lattice);
    void deleteEntry(dic_entry* entry);
    void releaseConverterBuffer();
    void emptyRecord(_Word& record) const;
    // One ".dic" line into the pending record (refused lines: a message, nothing changed).
    void takeLine(std::string& line, const char* file, int lineNumber);
    void storePending();
    // The entry of one word of a superword expression, or null (message) when it cannot be used.
    dic_entry* superwordPart(const char* name, const char* word);

    SymbolMap* m_pSymbols;
    StringHasher m_names;
    int32_t m_nNextIndex;
    TSPattern* m_pPattern;
    _Word* m_pWords;
    NTokenMap* m_pTokenMap;
    bool m_bConverterOpen;  // opened by this dictionary, so closed by it
};
