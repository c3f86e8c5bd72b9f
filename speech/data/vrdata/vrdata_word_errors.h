#pragma once
// Word errors of a decoded word sequence against its reference, by the edit distance's alignment.
#include <string>
#include <utility>
#include <vector>

namespace OSAC {

struct SWordAlignment {
    unsigned int substitutions = 0, insertions = 0, deletions = 0;
    // Reference and decoded word of every step, the last first ("" where a side has none).
    std::vector<std::pair<std::string, std::string>> pairs;
    unsigned int errors() const { return substitutions + insertions + deletions; }
};

// The blank-separated words of a text.
std::vector<std::string> SplitWords(const std::string& text);

// One alignment of least edits (a substitution, insertion or deletion costs one each).
SWordAlignment AlignWords(const std::vector<std::string>& reference, const std::vector<std::string>& decoded);

}  // namespace OSAC
