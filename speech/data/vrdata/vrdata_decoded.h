#pragma once
// What `vrtool decode` prints: a "FILE<TAB>words" line per file, after it the file's "seg START END
// WORD" lines (frames; END the frame after the word's last) and "nbest RANK SCORE<TAB>WORDS" lines.
#include <string>
#include <vector>

namespace OSAC {

struct SDecodedSegment {
    unsigned int start = 0, end = 0;
    std::string word;
};

struct SDecodedHypothesis {
    unsigned int rank = 0;
    double score = 0.0;
    std::string words;
};

struct SDecodedFile {
    std::string file, words;
    std::vector<SDecodedSegment> segments;
    std::vector<SDecodedHypothesis> nbest;
};

// The files in the order printed; false, with the line, for a line of no such form.
bool ReadDecodeOutput(const std::string& output, std::vector<SDecodedFile>* files, std::string* error);

}  // namespace OSAC
