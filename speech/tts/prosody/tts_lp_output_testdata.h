#pragma once
// The sentences tts_lp prints, split into their parts for the checks that read them.
#include <string>
#include <vector>

#include "tts_tool_testdata.h"

struct LpSentence {
    std::vector<std::vector<std::string>> words;  // written form, pronounced form, break index
    std::string phones;
    std::vector<std::vector<int>> arrays;  // bnd, pit, ldur, rdur
};

std::vector<LpSentence> LpSentences(const ToolOutcome& run);
