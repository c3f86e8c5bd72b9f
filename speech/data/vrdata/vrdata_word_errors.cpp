/*
 * Counts the edits between a reference and a decoded word sequence by filling a table of least
 * costs and walking it back from the far corner. Both sequences come as separate words, which
 * SplitWords can supply.
 */
#include "vrdata_word_errors.h"

#include <algorithm>
#include <sstream>

namespace OSAC {

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

SWordAlignment AlignWords(const std::vector<std::string>& r, const std::vector<std::string>& d) {
    // cost[i][j] is the least number of edits between the first i reference words and the first j
    // decoded ones.
    std::vector<std::vector<unsigned int>> cost(r.size() + 1, std::vector<unsigned int>(d.size() + 1));
    for (size_t i = 0; i <= r.size(); ++i)
        cost[i][0] = static_cast<unsigned int>(i);
    for (size_t j = 0; j <= d.size(); ++j)
        cost[0][j] = static_cast<unsigned int>(j);
    for (size_t i = 1; i <= r.size(); ++i)
        for (size_t j = 1; j <= d.size(); ++j)
            cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                                   cost[i - 1][j - 1] + (r[i - 1] == d[j - 1] ? 0u : 1u)});
    SWordAlignment a;
    for (size_t i = r.size(), j = d.size(); i > 0 || j > 0;) {
        // Ties go to the diagonal step. For "a b c" against "a c" the walk pairs c, deletes b,
        // then pairs a: one error.
        if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (r[i - 1] == d[j - 1] ? 0u : 1u)) {
            if (r[i - 1] != d[j - 1])
                ++a.substitutions;
            a.pairs.push_back({r[i - 1], d[j - 1]});
            --i, --j;
        } else if (j > 0 && cost[i][j] == cost[i][j - 1] + 1) {
            ++a.insertions;
            a.pairs.push_back({"", d[--j]});
        } else {
            ++a.deletions;
            a.pairs.push_back({r[--i], ""});
        }
    }
    return a;
}

}  // namespace OSAC
