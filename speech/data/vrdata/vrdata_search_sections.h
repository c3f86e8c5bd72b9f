#pragma once
// The sections of OUT/cfg/engine.cfg for the search after the first pass: "search" (the word
// search's beam, and the phonetic lexicon search over the commands' lexicon database and phone
// confusion map of OUT/lex/) and "search_results", the results processor of the lexicon search's
// N-best text.
#include <string>

namespace OSAC {

// The lexicon database the search loads: the XML template of the commands with its dictionary.
// Each phrase comes out by its own words (the text template's superwords would name CLEAN for
// both of its commands and leave them to the second pass).
extern const char kSearchDatabase[];        // "lex/commands.xml"
extern const char kSearchResultsSection[];  // "search_results"

// Both sections, each ending in a blank line.
std::string SearchSections();

}  // namespace OSAC
