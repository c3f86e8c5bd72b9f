#pragma once
// For the data-set tests: `vrtool decode` over files, and how many decoded utterances are right and
// how many word errors they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"

// Right when the words, blanks removed, equal the phrase; word errors by edit distance.
struct Tally {
    unsigned int utterances = 0, right = 0, errors = 0, words = 0;
    void add(std::string const& reference, std::string const& decoded) {
        auto joined = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            return text;
        };
        auto split = [](std::string const& text) {
            std::vector<std::string> list;
            std::istringstream in(text);
            for (std::string w; in >> w;)
                list.push_back(w);
            return list;
        };
        ++utterances;
        right += joined(reference) == joined(decoded) ? 1u : 0u;
        const std::vector<std::string> r = split(reference), d = split(decoded);
        std::vector<unsigned int> row(d.size() + 1);
        for (unsigned int j = 0; j <= d.size(); ++j)
            row[j] = j;
        for (unsigned int i = 1; i <= r.size(); ++i) {
            unsigned int diagonal = row[0];
            row[0] = i;
            for (unsigned int j = 1; j <= d.size(); ++j) {
                const unsigned int up = row[j];
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (r[i - 1] == d[j - 1] ? 0u : 1u)});
                diagonal = up;
            }
        }
        errors += row[d.size()];
        words += static_cast<unsigned int>(r.size());
    }
    double accuracy() const { return utterances == 0 ? 0.0 : 100.0 * right / utterances; }
    double wer() const { return words == 0 ? 0.0 : 100.0 * errors / words; }
};

// Decodes the files in one call of `vrtool decode` with the engine configuration `config`; the
// words per file, in order.
inline std::vector<std::string> DecodeFiles(std::string const& vrtool, std::string const& config,
                                            std::string const& section,
                                            std::vector<std::string> const& files) {
    std::vector<std::string> arguments{vrtool, "decode", "--config", config, "--grammar-section", section};
    arguments.insert(arguments.end(), files.begin(), files.end());
    int status = -1;
    const std::string output = ProgramOutput(arguments, status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> words;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        EXPECT_EQ(line.substr(0, tab), words.size() < files.size() ? files[words.size()] : "");
        words.push_back(tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    EXPECT_EQ(words.size(), files.size());
    words.resize(files.size());
    return words;
}
