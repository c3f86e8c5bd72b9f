/*
 * Sorts the output lines of one tts_lp run into sentences by field count and leading tag. Number
 * lines are kept in order of arrival without their tag, so a reader that picks an array by index
 * relies on the tool's print order.
 */
#include "tts_lp_output_testdata.h"

#include <sstream>

namespace {

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    for (int v; in >> v;)
        values.push_back(v);
    return values;
}

}  // namespace

// Word lines, then the `phones` line and the four array lines; an empty line ends a sentence.
std::vector<LpSentence> LpSentences(const ToolOutcome& run) {
    std::vector<LpSentence> sentences(1);
    for (const std::string& line : run.lines) {
        LpSentence& s = sentences.back();
        if (line.empty()) {
            sentences.emplace_back();
            continue;
        }
        std::vector<std::string> fields = ToolFields(line);
        if (fields.size() == 2 && fields[0] == "phones")
            s.phones = fields[1];
        else if (fields.size() == 2 &&
                 (fields[0] == "bnd" || fields[0] == "pit" || fields[0] == "ldur" || fields[0] == "rdur"))
            s.arrays.push_back(Numbers(fields[1]));
        else
            s.words.push_back(fields);
    }
    // Drops the entry opened after the last empty line. A run with no lines thus gives no
    // sentences, and a sentence without its closing empty line is lost.
    sentences.pop_back();
    return sentences;
}
