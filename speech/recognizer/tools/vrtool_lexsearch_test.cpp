// vrtool lexsearch run as a user would, on a small lexicon database with a configuration of its
// own: the N-best text and the processed text of every phone string, an empty block for a string
// without a result, and every refusal with its status.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "search/lexsearch_test_util.h"
#include "tools/vrtool_test_util.h"

namespace {

// A searcher's section over the database, with the results processor "rp".
std::string SearchSection(std::string const& name, lexsearch_test::LexiconFiles const& files, int nbest,
                          char const* map) {
    return "[" + name + "]\nsearchtree_ofile = " + files.path(".tpl") +
           "\nnbestsize = " + std::to_string(nbest) + "\nphonomap_file = " + files.path(map) +
           "\nG2P_language = KR\nG2P_root = .\nresultsproc = rp\n\n";
}

// Three words over four phones with one substitution, insertion and deletion cost, and the
// configuration: "search" as the engine's, "off" without a database, "zero" keeping no
// hypothesis, "nomap" naming a map that is not there; the processor gives confidences in percent.
struct SearchFiles {
    SearchFiles()
        : files(lexsearch_test::FlatPhoneMap({"g", "o", "h", "m"}, -3.0f, -5.0f, -5.0f),
                "go\tg o\nhome\th o m\nmo\tm o\n", "go home\nhome\nmo\n") {
        files.write(".cfg", SearchSection("search", files, 3, ".map") +
                                SearchSection("zero", files, 0, ".map") +
                                SearchSection("nomap", files, 3, ".none") +
                                "[off]\nresultsproc = rp\n\n"
                                "[rp]\nconfidences = true\nmin_confidence = 0.0\ntop_only_conf = 1.0\n"
                                "relative_conf = -2.0\nlogprob_scale = 1.0\nprob_scale = 100.0\n"
                                "remove_duplicates = true\nselect = user\nfilters =\nverification = false\n");
    }
    std::string path(char const* suffix) const { return files.path(suffix); }
    lexsearch_test::LexiconFiles files;
};

std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One argument's block of the output: the N-best lines, "--", the processor's text, an empty line.
// The processor's text of an empty list is a line feed alone, so such a block ends in two empty
// lines.
struct Block {
    std::vector<std::string> nbest, processed;
    bool emptyList = false;
};

// The blocks in order; a block "broken" when the output is not made of whole blocks.
std::vector<Block> Blocks(std::string const& output) {
    std::vector<Block> blocks;
    enum { kNone, kNbest, kProcessed, kEmptyList } state = kNone;
    for (std::string const& line : Lines(output)) {
        if (state == kNone) {
            blocks.emplace_back();
            state = kNbest;
        }
        if (state == kNbest && line == "--") {
            state = kProcessed;
        } else if (state == kNbest) {
            blocks.back().nbest.push_back(line);
        } else if (state == kProcessed && line.empty() && blocks.back().processed.empty() &&
                   !blocks.back().emptyList) {
            blocks.back().emptyList = true;
            state = kEmptyList;
        } else if (line.empty()) {
            state = kNone;
        } else if (state == kProcessed) {
            blocks.back().processed.push_back(line);
        } else {
            blocks.back().processed.push_back("broken");
        }
    }
    if (state != kNone)
        blocks.push_back({{"broken"}, {"broken"}});
    return blocks;
}

// "!ENTER w1 - w2 !EXIT :: w1 w2 [score]" with six decimals: the words and the score.
bool NbestLine(std::string const& line, std::string* words, double* score) {
    static const std::regex form(R"(!ENTER (.+) !EXIT :: (.+) \[(-?[0-9]+\.[0-9]{6})\])");
    std::smatch m;
    if (!std::regex_match(line, m, form))
        return false;
    std::string path = m[1];
    for (size_t at; (at = path.find(" - ")) != std::string::npos;)
        path.replace(at, 3, " ");
    *words = m[2];
    *score = std::stod(m[3]);
    return path == *words;
}

std::vector<std::string> Search(SearchFiles const& files, std::vector<std::string> const& tail) {
    std::vector<std::string> arguments{"lexsearch", "--config", files.path(".cfg")};
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    return arguments;
}

}  // namespace

// Each string gets its block, in order: the search's phrases best first, then the processor's
// words with confidences in percent (select "user", confidences on); a string without a result
// (empty, or a phone the map lacks) gets an empty block, and the next string is searched as usual.
TEST(VrtoolLexsearchTest, EveryStringGetsItsNbestAndProcessedTextInOrder) {
    const SearchFiles files;
    const ToolRun run =
        RunVrtool(Search(files, {"g o h o m", "", "h o m", "g x o", "m o", "--section", "search"}));
    ASSERT_EQ(run.nStatus, 0) << run.sError;
    const std::vector<Block> blocks = Blocks(run.sOutput);
    ASSERT_EQ(blocks.size(), 5u) << run.sOutput;
    const char* const firsts[] = {"go home", nullptr, "home", nullptr, "mo"};
    for (size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(b);
        if (firsts[b] == nullptr) {
            // Only the unknown phone's notice may come before the empty block.
            for (std::string const& line : blocks[b].nbest)
                EXPECT_EQ(line, "[Error] x isn't recognized symbol");
            EXPECT_TRUE(blocks[b].processed.empty());
            EXPECT_TRUE(blocks[b].emptyList);
            continue;
        }
        ASSERT_FALSE(blocks[b].nbest.empty());
        EXPECT_FALSE(blocks[b].emptyList);
        ASSERT_EQ(blocks[b].processed.size(), blocks[b].nbest.size());
        double previous = 0.0, percent = 0.0;
        for (size_t i = 0; i < blocks[b].nbest.size(); ++i) {
            std::string words;
            double score = 0.0;
            ASSERT_TRUE(NbestLine(blocks[b].nbest[i], &words, &score)) << blocks[b].nbest[i];
            EXPECT_TRUE(i == 0 || score <= previous) << run.sOutput;
            previous = score;
            if (i == 0) {
                EXPECT_EQ(words, firsts[b]);
            }
            // The same phrase with its confidence, a whole number of percent.
            std::smatch m;
            ASSERT_TRUE(std::regex_match(blocks[b].processed[i], m, std::regex(R"((.+) \[([0-9]+)\])")))
                << blocks[b].processed[i];
            EXPECT_EQ(m[1].str(), words);
            percent += std::stod(m[2]);
        }
        EXPECT_NEAR(percent, 100.0, 0.5 * static_cast<double>(blocks[b].nbest.size())) << run.sOutput;
    }
    EXPECT_EQ(run.sError.find("vrtool lexsearch: "), std::string::npos) << run.sError;
}

// A section without "searchtree_ofile" searches nothing, nor does one with an N-best size of 0:
// every string gets an empty block, the processor's text of an empty list being a line feed alone.
TEST(VrtoolLexsearchTest, SectionsThatKeepNoHypothesisGiveEmptyBlocks) {
    const SearchFiles files;
    for (char const* section : {"off", "zero"}) {
        const ToolRun run = RunVrtool(Search(files, {"--section", section, "g o h o m", "h o m"}));
        EXPECT_EQ(run.nStatus, 0) << section << run.sError;
        EXPECT_EQ(run.sOutput, "--\n\n\n--\n\n\n") << section;
    }
}

TEST(VrtoolLexsearchTest, RefusalsEndWithStatusOneAndBadCallsWithTwo) {
    const SearchFiles files;
    struct Case {
        std::vector<std::string> arguments;
        std::string message;  // in the error output after "vrtool lexsearch: "
    };
    const Case refused[] = {
        {Search(files, {"--section", "nomap", "g o"}), files.path(".none")},
        {Search(files, {"--section", "absent", "g o"}), "Section 'absent' not found"},
        {{"lexsearch", "--config", files.path(".missing"), "g o"}, files.path(".missing")},
    };
    for (Case const& c : refused) {
        const ToolRun run = RunVrtool(c.arguments);
        EXPECT_EQ(run.nStatus, 1) << c.message;
        EXPECT_NE(run.sError.find("vrtool lexsearch: "), std::string::npos) << run.sError;
        EXPECT_NE((run.sOutput + run.sError).find(c.message), std::string::npos) << run.sOutput << run.sError;
    }
    const std::vector<std::vector<std::string>> calls = {
        {"lexsearch"},
        {"lexsearch", "g o"},
        {"lexsearch", "--config", files.path(".cfg")},
        {"lexsearch", "--config", files.path(".cfg"), "--section"},
        {"lexsearch", "--config", files.path(".cfg"), "--nbest", "3", "g o"},
        {"lexsearch", "--config"},
    };
    for (auto const& call : calls) {
        const ToolRun run = RunVrtool(call);
        EXPECT_EQ(run.nStatus, 2) << call.back();
        EXPECT_EQ(run.sOutput, "");
        EXPECT_EQ(run.sError.compare(0, 23, "usage: vrtool lexsearch"), 0) << run.sError;
    }
}
