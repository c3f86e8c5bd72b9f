#pragma once
// A dictionary as a grammar list: one search lattice per word, named after it, holding the
// word's pronunciations between a null start and a null end node.
#include "networks/ndict.h"
#include "networks/ngrammararray.h"
#include "networks/nsymbolnetwork.h"

// The word's pronunciations as a symbol network; `network` is over the dictionary's phone set.
void WordPronNetwork(NPronDict const& dict, unsigned int const& word, NSymbolNetwork& network);
// Appends one lattice per word of the dictionary, in dictionary order, each at the narrowest
// width that holds it.
void AppendWordLattices(NPronDict const& dict, NGrammarArray& array);
