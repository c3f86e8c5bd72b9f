#pragma once
// The second pass of the data set: the word grammar list OUT/lex/words.gml again in the disk and
// the fast form, the identity symbol map of the phones, one superword of the commands precompiled,
// the map that makes the first pass's keys expandable, and the sections of OUT/cfg/engine.cfg
// that configure the N-best rescorer over them.
#include <string>

namespace OSAC {

extern const char kRescoreSection[];         // "rescore"
extern const char kRescoreGmlSection[];      // "rescore_gml": the grammar list the rescorer opens
extern const char kRescoreSymmapSection[];   // "rescore_symmap"
extern const char kRescoreResultsSection[];  // "rescore_results": the verification processor
extern const char kDiskGml[];                // "lex/words_disk.gml"
extern const char kFastGml[];                // "lex/words_fast.gml"
extern const char kSymbolMapFile[];          // "lex/symmap.txt"
extern const char kSuperWord[];              // "CHARGE", of lex/commands.wprn
extern const char kSuperWordFile[];          // "lex/charge.snet"
extern const char kKeyMapFile[];             // "lex/keys.map", the first pass's map filter
// The disk form's lattice cache: every lattice of a rescoring stays read once.
extern const unsigned int kDiskGmlCache;

// The map filter's entries, find and replacement, in order: what the first-pass results processor
// rewrites in each key so that the rescorer can expand it (see the file for why).
struct SKeyMapEntry {
    const char* find;
    const char* replace;
};
extern const SKeyMapEntry kKeyMap[];
extern const unsigned int kKeyMapEntries;

// Writes the files above from OUT/lex/ (words.gml, phones.lst, commands.wprn); false with `error`
// when the recogniser refuses them or a file cannot be written.
bool WriteRescoreFiles(const std::string& out, std::string* error);

// The rescorer's section and the three it names, each ending in a blank line.
std::string RescoreSections();

}  // namespace OSAC
