#pragma once
// The recogniser's dictionaries and grammars in OUT/lex/, made from the committed vocabulary and
// the command phrases: the word dictionary in the library's own text format and in HTK text, the
// phone set, the phone dictionary, the grammars as texts and the word grammar list.
#include <string>

#include "vrdata_corpus.h"
#include "vrdata_vocabulary.h"

namespace OSAC {

// Writes OUT/lex/; false with `error` set when an input is refused or a file cannot be written.
bool WriteLexicon(const std::string& out, const CorpusSources& sources, std::string* error);

// The sections of OUT/cfg/engine.cfg that name the grammars of OUT/lex/ with their dictionaries
// and the models of the section "am": "grammar_commands" (the command grammar), "grammar_words"
// (the free loop over the vocabulary) and "grammar_phones" (the loop over the phones), with
// "dict_words" and "dict_phones". Read from the OUT/lex/ that WriteLexicon wrote.
bool GrammarSections(const std::string& out, std::string* sections, std::string* error);

// The command grammar and the free loop of OUT/cfg/engine.cfg built over OUT/am/ and saved as
// precompiled grammars, OUT/am/commands.pcg and OUT/am/words.pcg (they hold the models' counts
// and scale, so they belong with the models).
bool WritePrecompiledGrammars(const std::string& out, std::string* error);

}  // namespace OSAC
