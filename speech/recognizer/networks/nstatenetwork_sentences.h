#pragma once
// The word sequences a state network accepts, read off its result markers as the search records
// them: a path that leaves a marked state for another state passes that state's word. Words are
// the dictionary's when the network has word results and a dictionary is given, else the result
// texts; a marker without a word (a convergent point) passes nothing.
#include <string>
#include <vector>

#include "networks/ndict.h"
#include "networks/nstatenetwork.h"

// The word a result marker stands for, empty for none (no marker, or one without a word).
std::string ResultWord(NStateNetwork const& network, NPronDict const* dict, unsigned int const& marker);

// At most maxCount sequences, words joined by blanks, the fewest words first and, among equally
// many, in byte order; duplicates once. Refuses a grammar that would need more than `maxLevel`
// partial sequences of one length to answer.
std::vector<std::string> AcceptedWordSequences(NStateNetwork const& network, NPronDict const* dict,
                                               unsigned int const& maxCount,
                                               unsigned int const& maxLevel = 100000);
