#pragma once
// The writer of the fast grammar-list file: the engineers' tools and the tests make fast lists
// from an in-memory list with it. The layout chooses which optional tables the file carries.
#include "base/nstring.h"
#include "networks/ngrammararray.h"

struct NFastGrammarLayout {
    bool offsetTable = true;
    bool lookupTable = true;
    // The lookup table's name and slot counts stored before it rather than in the header.
    bool lookupDimensionsInTable = false;
    // Header word 2, which no reader interprets.
    unsigned int reserved = 0;
};

// Writes `list` in the fast form with the list's common log-probability scale; a list without
// one (lattices of different scales) is refused.
void WriteFastGrammarList(NGrammarArray const& list, NString const& fileName,
                          NFastGrammarLayout const& layout = NFastGrammarLayout());
