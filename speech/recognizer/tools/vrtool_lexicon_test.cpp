// vrtool lexicon run as a user would: the phrases, phone paths and grammar list of a small
// lexicon database, and every refusal with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "search/tsvmm2_test_files.h"
#include "tools/vrtool_test_util.h"

namespace {

// Sorting makes the comparisons independent of the order of printing, while repeated lines stay
// and would still make a test fail.
std::vector<std::string> SortedLines(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Supplies the map and the language that every accepted call needs; the tail brings the database
// and the options under test.
std::vector<std::string> Lexicon(LexiconDatabaseFiles const& files, std::vector<std::string> const& tail) {
    std::vector<std::string> arguments = {"lexicon", "--phonomap", files.path(".map"), "--g2p", "KR"};
    arguments.insert(arguments.end(), tail.begin(), tail.end());
    return arguments;
}

// Compared with the result of SortedLines, so kLexiconPhrases has to be in sorted order itself.
const std::vector<std::string> kPhrases(std::begin(kLexiconPhrases), std::end(kLexiconPhrases));

}  // namespace

TEST(VrtoolLexiconTest, BothTemplatesPrintTheSamePhrasesAndTheLimitHolds) {
    const LexiconDatabaseFiles files("vrtool_lexicon_phrases");
    for (char const* database : {".tpl", ".xml"}) {
        // The limit of 10 must not be below the number of phrases in kPhrases, or the full
        // comparison would fail.
        const ToolRun all = RunVrtool(Lexicon(files, {files.path(database), "--phrases", "10"}));
        EXPECT_EQ(all.nStatus, 0) << database << all.sError;
        EXPECT_EQ(SortedLines(all.sOutput), kPhrases) << database;
        const ToolRun two = RunVrtool(Lexicon(files, {files.path(database), "--phrases", "2"}));
        EXPECT_EQ(two.nStatus, 0);
        // Just the number of lines is checked, which leaves open which two phrases come out under
        // the limit.
        EXPECT_EQ(SortedLines(two.sOutput).size(), 2u) << two.sOutput;
        // A limit of 0 is a valid call that prints nothing. The option also stands before the
        // database here, which the parser must accept as well.
        const ToolRun none = RunVrtool(Lexicon(files, {"--phrases", "0", files.path(database)}));
        EXPECT_EQ(none.nStatus, 0);
        EXPECT_EQ(none.sOutput, "");
    }
}

TEST(VrtoolLexiconTest, LookupPrintsEveryPhonePathOfAWord) {
    const LexiconDatabaseFiles files("vrtool_lexicon_lookup");
    // "HG" has the paths of both "go" and "home", so its three lines show that one lattice can
    // hold the pronunciations of several words. Capitals sort before small letters, which puts its
    // lines first.
    const ToolRun run = RunVrtool(Lexicon(files, {files.path(".tpl"), "--lookup", "go", "home", "HG"}));
    EXPECT_EQ(run.nStatus, 0) << run.sError;
    EXPECT_EQ(SortedLines(run.sOutput), (std::vector<std::string>{"HG\tg o", "HG\tg o o", "HG\th o m",
                                                                  "go\tg o", "go\tg o o", "home\th o m"}));

    // The missing word comes first on purpose: "home" must still be printed, and its success must
    // not turn the status back to 0.
    const ToolRun absent = RunVrtool(Lexicon(files, {files.path(".xml"), "--lookup", "gone", "home"}));
    EXPECT_EQ(absent.nStatus, 1);
    EXPECT_EQ(absent.sOutput, "home\th o m\n");
    // After the map's notice that it has no "~" column.
    EXPECT_EQ(absent.sError, "This phonomap hasn't '~' symbol\nvrtool lexicon: gone isn't in the lexicon\n");
}

TEST(VrtoolLexiconTest, TheSavedGrammarListReadsBackWithOneLatticePerEntry) {
    const LexiconDatabaseFiles files("vrtool_lexicon_gml");
    const std::string list = files.path(".gml");
    const ToolRun saved = RunVrtool(Lexicon(files, {files.path(".tpl"), "--save-gml", list}));
    ASSERT_EQ(saved.nStatus, 0) << saved.sError;
    const ToolRun dumped = RunVrtool({"gml", "dump", list});
    ASSERT_EQ(dumped.nStatus, 0) << dumped.sError;
    std::vector<std::string> names;
    std::istringstream in(dumped.sOutput);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '\t')
            names.push_back(line.substr(0, line.find('\t')));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HG", "go", "home"})) << dumped.sOutput;
    const ToolRun found = RunVrtool({"gml", "lookup", list, "go", "home", "HG", "_ROOT"});
    // The order of the entries in the list isn't fixed here, so the test asks that the three names
    // have the indexes 0, 1 and 2 between them and that "_ROOT" is absent. The sort is by text,
    // where "4294967295" still comes last.
    EXPECT_EQ(SortedLines(found.sOutput), (std::vector<std::string>{"0", "1", "2", "4294967295"}));
    std::remove(list.c_str());
}

TEST(VrtoolLexiconTest, LoadFailuresPrintTheLibrarysMessageAndEndWithStatusOne) {
    struct Case {
        char const* removed;  // a file of the database taken away, or none
        char const* xml;      // written over the XML template, or none
        char const* database;
        std::string message;  // printed on either stream
    };
    // The first five cases take away a file that the load needs, the last leaves <commands>
    // unclosed. The XML cases load ".xml" instead of ".tpl", since that is the template they
    // spoil.
    const Case cases[] = {
        {".map", nullptr, ".tpl", " isn't opened"},
        {".dic", nullptr, ".tpl", ".dic"},
        {".tpl", nullptr, ".tpl", ".tpl"},
        {".wprn", nullptr, ".tpl", ".wprn"},
        {".xml", nullptr, ".xml", "Could not load template grammar file"},
        {nullptr, "<commands><NL>go</NL>", ".xml", "Could not load template grammar file"},
    };
    for (Case const& c : cases) {
        // Made anew for each case, so that a file removed or overwritten by one case is whole
        // again for the next.
        const LexiconDatabaseFiles files("vrtool_lexicon_refused");
        if (c.removed != nullptr)
            std::remove(files.path(c.removed).c_str());
        if (c.xml != nullptr)
            WriteBytes(files.path(".xml"), c.xml);
        const ToolRun run = RunVrtool(Lexicon(files, {files.path(c.database), "--phrases", "5"}));
        EXPECT_EQ(run.nStatus, 1) << c.database;
        // Both streams are searched for the library's message, but the tool's own line must be on
        // the error stream.
        EXPECT_NE((run.sOutput + run.sError).find(c.message), std::string::npos) << run.sOutput << run.sError;
        EXPECT_NE(run.sError.find("vrtool lexicon: "), std::string::npos) << run.sError;
    }
}

TEST(VrtoolLexiconTest, BadCallsEndWithStatusTwo) {
    const LexiconDatabaseFiles files("vrtool_lexicon_usage");
    const std::string map = files.path(".map");
    const std::string tpl = files.path(".tpl");
    // Apart from the bare command, each call has one fault: a missing map, language or database,
    // an unsupported language, a second database, a bad or missing count, no word to look up, or
    // an unknown option. The files exist, so status 2 comes from the arguments and not from a
    // failed load. "--save" shows that a shortened "--save-gml" isn't accepted.
    const std::vector<std::vector<std::string>> calls = {
        {"lexicon"},
        {"lexicon", "--g2p", "KR", tpl},
        {"lexicon", "--phonomap", map, tpl},
        {"lexicon", "--phonomap", map, "--g2p", "FR", tpl},
        {"lexicon", "--phonomap", map, "--g2p", "KR"},
        {"lexicon", "--phonomap", map, "--g2p", "KR", tpl, tpl},
        {"lexicon", "--phonomap", map, "--g2p", "KR", tpl, "--phrases", "x"},
        {"lexicon", "--phonomap", map, "--g2p", "KR", tpl, "--phrases"},
        {"lexicon", "--phonomap", map, "--g2p", "KR", tpl, "--lookup"},
        {"lexicon", "--phonomap", map, "--g2p", "KR", tpl, "--save"},
    };
    for (auto const& call : calls) {
        const ToolRun run = RunVrtool(call);
        EXPECT_EQ(run.nStatus, 2) << call.back();
        EXPECT_EQ(run.sOutput, "");
        // 21 is the length of "usage: vrtool lexicon", so the rest of the usage text may change
        // freely.
        EXPECT_EQ(run.sError.compare(0, 21, "usage: vrtool lexicon"), 0) << run.sError;
    }
}
