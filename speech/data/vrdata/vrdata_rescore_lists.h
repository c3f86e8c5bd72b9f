#pragma once
// The first-pass lists of the rescoring's held-out figures: the lexicon search's list of a first
// pass's phone string cut to three commands, the spoken one put second or third between the two
// commands the first pass ranks nearest to it, in the form the first-pass results processor gives
// the rescorer.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vrdata_search_figures.h"

namespace OSAC {

class CRescoreLists {
public:
    // The search and the first-pass results processor of OUT/cfg/engine.cfg; false with `error`
    // when either is refused.
    bool init(const std::string& set, std::string* error);

    // The list of three: `spoken` (a phrase of OUT/phrases.txt) at `place` (1 or 2, counted from 0)
    // and the first two other commands of the first pass's list of `phones` around it in their
    // order (where the list holds fewer, the commands whose phones lie fewest edits from the
    // recognised ones), with the first pass's three best scores in order (one lower each where
    // it found fewer). False with `error` for an unknown phrase or a search that throws.
    bool threeCommands(const std::vector<std::string>& phones, const std::string& spoken, size_t place,
                       std::string* list, std::string* error);
    // The list of `spoken` alone, with `score`.
    std::string alone(const std::string& spoken, float score) const;

private:
    // "key :: words" of each command as the first-pass processor writes it, by phrase.
    std::map<std::string, std::string> m_lines;
    std::vector<std::string> m_phrases;
    // The phones of each command, its words' first pronunciations of OUT/lex/words.dict.
    std::map<std::string, std::vector<std::string>> m_phones;
    CCommandSearch m_search;
};

}  // namespace OSAC
