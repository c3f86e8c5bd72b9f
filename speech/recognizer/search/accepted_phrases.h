#pragma once
// The phrases that a lexicon search network's current tree accepts, as words: every path from the
// current root to the leaf through words, lexicons, their exits and base grammars, a superword
// written out as the word sequences of its definition. For looking at a loaded grammar and for
// comparing it with the phrase list it was made from.
#include <cstddef>
#include <string>
#include <vector>

class SymbolNetwork;

// Up to maxPhrases distinct phrases (words joined by blanks; the empty phrase is ""), in the order
// of a depth-first walk in child order. A node appears at most twice on one path, so a lexicon
// that follows itself gives its phrases once and twice in a row and the walk always ends.
std::vector<std::string> acceptedPhrases(SymbolNetwork const& network, std::size_t maxPhrases);
