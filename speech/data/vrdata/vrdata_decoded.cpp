/*
 * Reads decode's printed text line by line into records. A file line opens a record, and the seg
 * and nbest lines after it join the last one opened, so line order decides ownership.
 */
#include "vrdata_decoded.h"

#include <sstream>

namespace OSAC {

bool ReadDecodeOutput(const std::string& output, std::vector<SDecodedFile>* files, std::string* error) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        const size_t tab = line.find('\t');
        bool read = true;
        // With no file line read yet there is no record to join, so a seg line without a tab is
        // refused.
        if (kind == "seg" && !files->empty()) {
            SDecodedSegment s;
            read = static_cast<bool>(fields >> s.start >> s.end >> s.word) && s.start <= s.end;
            files->back().segments.push_back(s);
        } else if (kind == "nbest" && !files->empty()) {
            SDecodedHypothesis h;
            read = static_cast<bool>(fields >> h.rank >> h.score) && tab != std::string::npos;
            h.words = read ? line.substr(tab + 1) : "";
            files->back().nbest.push_back(h);
        } else if (tab != std::string::npos) {
            files->push_back({line.substr(0, tab), line.substr(tab + 1), {}, {}});
        } else {
            read = false;
        }
        // Reading stops here, but files keeps what was read before the bad line.
        if (!read) {
            *error = "not a line of decode's output: " + line;
            return false;
        }
    }
    return true;
}

}  // namespace OSAC
