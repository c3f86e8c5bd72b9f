/*
 * Checks the searcher end to end against small lexicon files written by a fixture. Each test
 * builds a config text from a search section and a results section, initialises a searcher with
 * it, and compares result texts, thrown messages and console output exactly or by prefix. Helpers
 * turn a throw into a string, so failures are compared like ordinary results. The root map tests
 * need no initialisation, since reading that file touches neither the lexicon nor the database.
 */
#include "search/nrsearcher.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nconfig.h"
#include "base/nerror_test_util.h"
#include "search/lexsearch_test_util.h"

using lexsearch_test::kTinyPhoneMap;
using lexsearch_test::LexiconFiles;

namespace {

// Two trees: "main" says ab, "other" says ba.
char const* const kTwoTrees =
    "<?xml version=\"1.0\"?>\n"
    "<SUPERWORD></SUPERWORD>\n"
    "<GRAMMAR/>\n"
    "<main><NL>ab</NL></main>\n"
    "<other><NL>ba</NL></other>\n";

// The section that "resultsproc = firstpass" points to. It is appended to the search section, so
// one loaded text holds both.
char const* const kResultsSection =
    "[firstpass]\n"
    "select = user\n"
    "remove_duplicates = yes\n"
    "filters = \n"
    "verification = no\n"
    "confidences = no\n"
    "logprob_scale = 1\n"
    "prob_scale = 100\n"
    "top_only_conf = 0\n"
    "min_confidence = 0\n"
    "relative_conf = 0\n";

// Initialises with the files' messages (such as the map's missing "~") kept out of the log: the
// text thrown, or empty.
std::string Initialize(NRSearcher& searcher, NConfig const& config, NConfigSection const& section) {
    // GoogleTest allows one capture per stream at a time, so a test must end its own capture
    // before calling this. ThrownText turns a throw into text, which lets both captures be closed
    // on failure as well.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string error = ThrownText([&] { searcher.initialize(section, config, "", ""); });
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // ThrownText reports success with a marker text; mapping it to an empty string lets the tests
    // compare success with "".
    return error == "<nothing thrown>" ? std::string() : error;
}

std::string Initialize(NRSearcher& searcher, NConfig& config, std::string const& text) {
    config.loadString(text.c_str(), "", "");
    return Initialize(searcher, config, config.section("search"));
}

class NRSearcherTest : public ::testing::Test {
protected:
    // The dictionary gives "ab" the phones a b and "ba" the phones b a, so the two trees differ
    // only in phone order. The write then puts both trees in the .xml file that section() names.
    NRSearcherTest() : m_files(kTinyPhoneMap, "ab\ta b\nba\tb a\n", "ab\n") {
        m_files.write(".xml", kTwoTrees);
    }

    // The search section over the files; `drop` leaves one option out, `extra` adds lines.
    std::string section(std::string const& drop = "", std::string const& nbest = "5") const {
        const std::string lines[] = {
            "searchtree_ofile = " + m_files.path(".xml"),
            "nbestsize = " + nbest,
            "phonomap_file = " + m_files.path(".map"),
            "G2P_language = KR",
            "G2P_root = " + m_files.folder(),
            "resultsproc = firstpass",
        };
        std::string text = "[search]\n";
        // The space after the name makes the match cover a whole option name: dropping "G2P_root"
        // removes "G2P_root = ..." and leaves "G2P_language = ..." in place.
        for (std::string const& line : lines)
            if (drop.empty() || line.rfind(drop + " ", 0) != 0)
                text += line + "\n";
        return text;
    }

    std::string initialize(std::string const& searchSection) {
        return Initialize(m_searcher, m_config, searchSection + kResultsSection);
    }

    std::string search(char const* phones) { return Text(m_searcher.search(phones)); }

    // Each call writes to the same .roots path, so a test that needs several maps writes and reads
    // them one after another.
    std::string writeRootMap(std::string const& text) const {
        const std::string path = m_files.path(".roots");
        m_files.write(".roots", text);
        return path;
    }

    // Declared first and therefore destroyed last, after the searcher that was set up from these
    // files.
    LexiconFiles m_files;
    NConfig m_config;
    NRSearcher m_searcher;
};

}  // namespace

// "many" is no number, yet initialisation succeeds: the size is read in initVMM, which is not
// entered without "searchtree_ofile".
TEST_F(NRSearcherTest, WithoutADatabaseNothingElseIsReadAndSearchesAreEmpty) {
    // Only "resultsproc" is there besides junk: no other option is needed.
    ASSERT_EQ(initialize("[search]\nresultsproc = firstpass\nnbestsize = many\n"), "");
    EXPECT_FALSE(m_searcher.searchEnabled());
    EXPECT_EQ(m_searcher.nbestSize(), 0);
    EXPECT_EQ(search("a b"), "");
    // The results processor is configured all the same: it keeps the words of each line.
    NString output;
    m_searcher.resultsProcessor().process("!ENTER ab !EXIT :: ab [-1.5]\n", output);
    EXPECT_EQ(Text(output), "ab [-1.50]\n");
}

// The size is read before "G2P_root", so 7 is stored by the time the missing option throws. In the
// second half the lexicon loads in full and the failure comes from "resultsproc", which is read
// last.
TEST_F(NRSearcherTest, AMissingOptionFailsAfterTheOnesBeforeItWereRead) {
    EXPECT_EQ(initialize(section("G2P_root", "7")),
              "NConfigSection::sOpt() - Option 'G2P_root' not found in section 'search'");
    EXPECT_EQ(m_searcher.nbestSize(), 7);
    NRSearcher other;
    NConfig config;
    EXPECT_EQ(Initialize(other, config, section("resultsproc") + kResultsSection),
              "NConfigSection::sOpt() - Option 'resultsproc' not found in section 'search'");
}

TEST_F(NRSearcherTest, FilesThatDoNotLoadAreNamed) {
    m_config.loadString((section() + kResultsSection).c_str(), "", "");
    NConfigSection search = m_config.section("search");
    // Overrides one option in the section object, leaving the other options valid so that only the
    // phone map can fail.
    search.setOpt("phonomap_file", m_files.path(".none").c_str());
    // Only the start is compared, because the message goes on with the G2P language and root.
    // rfind with position 0 gives 0 exactly when the text begins with the prefix.
    EXPECT_EQ(Initialize(m_searcher, m_config, search)
                  .rfind("TalRec: cannot initialise the lexicon search from phone map '" +
                             m_files.path(".none") + "'",
                         0),
              0u);
    NRSearcher other;
    // Fetching the section again brings back the good phone map path. Initialisation then gets
    // past the lexicon and fails at the database.
    search = m_config.section("search");
    search.setOpt("searchtree_ofile", m_files.path(".none.xml").c_str());
    EXPECT_EQ(Initialize(other, m_config, search),
              "TalRec: cannot load the lexicon database '" + m_files.path(".none.xml") + "'");
}

TEST_F(NRSearcherTest, SearchesTheCurrentTreeAndGivesNothingForBadStrings) {
    ASSERT_EQ(initialize(section()), "");
    ASSERT_TRUE(m_searcher.searchEnabled());
    EXPECT_EQ(m_searcher.nbestSize(), 5);
    // The recognised words stand between !ENTER and !EXIT, and the tree's text and the score
    // follow "::".
    EXPECT_EQ(search("a b"), "!ENTER ab !EXIT :: ab [-1.050000]\n");
    EXPECT_EQ(search(""), "");
    // A symbol outside the phone map is reported on standard output and gives an empty result, not
    // a throw.
    testing::internal::CaptureStdout();
    EXPECT_EQ(search("a q b"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] q isn't recognized symbol\n");

    // An N-best size of 0 is accepted at initialisation; even "a b", which matched above, then
    // yields no text.
    NRSearcher none;
    NConfig config;
    EXPECT_EQ(Initialize(none, config, section("", "0") + kResultsSection), "");
    EXPECT_EQ(Text(none.search("a b")), "");
}

TEST_F(NRSearcherTest, ChangeRootTakesTheLabelWithOrWithoutItsPrefix) {
    ASSERT_EQ(initialize(section()), "");
    // Kept as the reference for "main", the tree searched before any change of root. Later
    // searches must reproduce it exactly, score included, to show that the same tree is current
    // again.
    const std::string ab = search("a b");
    m_searcher.changeRoot("other");
    const std::string ba = search("a b");
    // The phones "a b" still find "ba" in the other tree, since the search is inexact. Only the
    // words are checked, not the score.
    EXPECT_EQ(ba.rfind("!ENTER ba !EXIT", 0), 0u) << ba;
    m_searcher.changeRoot("T:main");
    EXPECT_EQ(search("a b"), ab);
    m_searcher.changeRoot("other");
    m_searcher.changeRoot("main");
    EXPECT_EQ(search("a b"), ab);

    testing::internal::CaptureStderr();
    EXPECT_EQ(ThrownText([&] { m_searcher.changeRoot("none"); }),
              "TalRec: No such label 'none' exists in the search space");
    testing::internal::GetCapturedStderr();
    // A refused label leaves the current tree in place, so the search still answers from "main".
    EXPECT_EQ(search("a b"), ab);
}

TEST_F(NRSearcherTest, CreateGrammarAddsATemplate) {
    ASSERT_EQ(initialize(section()), "");
    // Replaces the file the database was loaded from. The new content takes effect through
    // createGrammar, which adds the tree "third".
    m_files.write(
        ".xml",
        "<?xml version=\"1.0\"?>\n<SUPERWORD></SUPERWORD>\n<GRAMMAR/>\n<third><NL>ba ab</NL></third>\n");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    m_searcher.createGrammar(m_files.path(".xml").c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create grammar from XML template\n");
    m_searcher.changeRoot("third");
    // The phones of "ba" followed by those of "ab". The dash stands between the two words on the
    // left side but not in the text after "::".
    EXPECT_EQ(search("b a a b").rfind("!ENTER ba - ab !EXIT :: ba ab [", 0), 0u);

    const std::string absent = m_files.path(".absent.xml");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // This searcher has a database, so a grammar that does not load throws. The searcher below has
    // none, and there the base's message is the only sign.
    EXPECT_EQ(ThrownText([&] { m_searcher.createGrammar(absent.c_str()); }),
              "TalRec: cannot create a grammar from '" + absent + "'");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();

    // Without a database there is nothing to add to: said, not thrown.
    NRSearcher disabled;
    NConfig config;
    ASSERT_EQ(
        Initialize(disabled, config, std::string("[search]\nresultsproc = firstpass\n") + kResultsSection),
        "");
    testing::internal::CaptureStderr();
    disabled.createGrammar(m_files.path(".xml").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Run init() before calling createDatabase()\n");
}

TEST_F(NRSearcherTest, RootMapFileMapsLabelsToTreesAndBranchFlags) {
    EXPECT_FALSE(m_searcher.canChangeRoot());
    // The lines cover the accepted variations: a comment, a blank line, outer spaces with a
    // carriage return, a doubled tab that still gives three fields, all four kinds, and a last
    // line without a line feed.
    const std::string path = writeRootMap(
        "# label, file, kind\n"
        "\n"
        "  cmd\t$(NROOT)/cmd.xml\t1 \r\n"
        "home\t\t$(NROOT)/a/$(NROOT).tpl\tleaf\n"
        "tv\ttv.xml\tbranch\n"
        "radio\tradio.xml\t0");
    m_searcher.setRootMapFile(path.c_str(), "/data");
    EXPECT_TRUE(m_searcher.canChangeRoot());
    EXPECT_EQ(Text(m_searcher.rootMapFile()), path);
    EXPECT_EQ(Text(m_searcher.rootMap()["cmd"]), "/data/cmd.xml");
    EXPECT_EQ(Text(m_searcher.rootMap()["home"]), "/data/a//data.tpl");
    EXPECT_TRUE(m_searcher.branchFlags()["cmd"]);
    EXPECT_FALSE(m_searcher.branchFlags()["home"]);
    EXPECT_TRUE(m_searcher.branchFlags()["tv"]);
    EXPECT_FALSE(m_searcher.branchFlags()["radio"]);
}

TEST_F(NRSearcherTest, RootMapErrorsNameTheLine) {
    struct Case {
        char const* text;
        std::string error;
    };
    const std::string path = m_files.path(".roots");
    const Case cases[] = {
        {"cmd\t$(NROOT)/cmd.xml\t1\n# again\ncmd\tother.xml\t0\n",
         "TalRec: Repeated reference on line 3 of mapfile " + path},
        {"\nkey\tfile\n", "TalRec: Error in mapfile " + path + " on line 2: key\tfile (2)"},
        {"key\tfile\tLeaf\n", "TalRec: Error in mapfile " + path + " on line 1: key\tfile\tLeaf (3)"},
        {"a\tb\tc\td\n", "TalRec: Error in mapfile " + path + " on line 1: a\tb\tc\td (4)"},
    };
    for (Case const& c : cases) {
        // A new searcher for each case, because entries read before a failing line stay in the map
        // and could collide with a later case.
        NRSearcher searcher;
        writeRootMap(c.text);
        EXPECT_EQ(ThrownText([&] { searcher.setRootMapFile(path.c_str(), "/data"); }), c.error) << c.text;
    }
    // What came before the failing line stays.
    NRSearcher searcher;
    writeRootMap(cases[0].text);
    ThrownText([&] { searcher.setRootMapFile(path.c_str(), "/data"); });
    EXPECT_EQ(Text(searcher.rootMap()["cmd"]), "/data/cmd.xml");
    EXPECT_TRUE(searcher.canChangeRoot());
    // A map file that cannot be opened throws too; the test leaves the wording open.
    EXPECT_NE(ThrownText([&] { searcher.setRootMapFile(m_files.path(".absent").c_str(), ""); }),
              "<nothing thrown>");
}
