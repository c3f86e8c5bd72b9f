#pragma once
// For the data-set tests: `vrtool decode` over files, and how many decoded utterances are right and
// how many word errors they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "vrdata_decoded.h"
#include "vrdata_word_errors.h"

// Right when the words, blanks removed, equal the phrase; word errors by edit distance.
struct Tally {
    unsigned int utterances = 0, right = 0, errors = 0, words = 0;
    void add(std::string const& reference, std::string const& decoded) {
        auto joined = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            return text;
        };
        ++utterances;
        right += joined(reference) == joined(decoded) ? 1u : 0u;
        const std::vector<std::string> r = OSAC::SplitWords(reference);
        errors += OSAC::AlignWords(r, OSAC::SplitWords(decoded)).errors();
        words += static_cast<unsigned int>(r.size());
    }
    double accuracy() const { return utterances == 0 ? 0.0 : 100.0 * right / utterances; }
    double wer() const { return words == 0 ? 0.0 : 100.0 * errors / words; }
};

// Decodes the files in one call of `vrtool decode` with the engine configuration `config`, the
// section's arguments ("--grammar-section NAME" or "--section NAME [--set KEY=VALUE]...") and the
// further options; what it printed per file, in order.
inline std::vector<OSAC::SDecodedFile> DecodeOutputs(std::string const& vrtool, std::string const& config,
                                                     std::vector<std::string> const& section,
                                                     std::vector<std::string> const& files,
                                                     std::vector<std::string> const& options = {}) {
    std::vector<std::string> arguments{vrtool, "decode", "--config", config};
    arguments.insert(arguments.end(), section.begin(), section.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), files.begin(), files.end());
    int status = -1;
    const std::string output = ProgramOutput(arguments, status);
    EXPECT_EQ(status, 0);
    std::vector<OSAC::SDecodedFile> decoded;
    std::string error;
    EXPECT_TRUE(OSAC::ReadDecodeOutput(output, &decoded, &error)) << error;
    EXPECT_EQ(decoded.size(), files.size());
    decoded.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(decoded[i].file, files[i]);
    return decoded;
}

inline std::vector<OSAC::SDecodedFile> DecodeOutputs(std::string const& vrtool, std::string const& config,
                                                     std::string const& grammarSection,
                                                     std::vector<std::string> const& files,
                                                     std::vector<std::string> const& options = {}) {
    return DecodeOutputs(vrtool, config, std::vector<std::string>{"--grammar-section", grammarSection}, files,
                         options);
}

// The words per file, in order.
inline std::vector<std::string> DecodeFiles(std::string const& vrtool, std::string const& config,
                                            std::vector<std::string> const& section,
                                            std::vector<std::string> const& files) {
    std::vector<std::string> words;
    for (OSAC::SDecodedFile const& d : DecodeOutputs(vrtool, config, section, files))
        words.push_back(d.words);
    return words;
}

inline std::vector<std::string> DecodeFiles(std::string const& vrtool, std::string const& config,
                                            std::string const& grammarSection,
                                            std::vector<std::string> const& files) {
    return DecodeFiles(vrtool, config, std::vector<std::string>{"--grammar-section", grammarSection}, files);
}

// Through the configured decoder of a decode section, each KEY=VALUE replacing one of its keys.
inline std::vector<std::string> DecodeSectionFiles(std::string const& vrtool, std::string const& config,
                                                   std::string const& section,
                                                   std::vector<std::string> const& sets,
                                                   std::vector<std::string> const& files) {
    std::vector<std::string> arguments{"--section", section};
    for (std::string const& set : sets)
        arguments.insert(arguments.end(), {"--set", set});
    return DecodeFiles(vrtool, config, arguments, files);
}
