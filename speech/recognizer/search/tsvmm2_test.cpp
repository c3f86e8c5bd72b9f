/*
 * Runs TSVMM2 against small lexicon databases written to the scratch folder. The tests compare the
 * phrases accepted from the text and XML templates, the messages and results of refused or failed
 * loads, and the indices made from phone strings. Tests that need a working object pass it through
 * Init, which connects it to the files' map; the phrase checks then compare sorted lists with
 * kPhrases.
 */
#include "search/tsvmm2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "search/accepted_phrases.h"
#include "search/tsvmm2_test_files.h"

namespace {

// Sorting makes the comparison independent of the order in which the network yields its phrases;
// kPhrases is sorted too.
std::vector<std::string> SortedPhrases(TSVMM2& vmm) {
    std::vector<std::string> phrases = acceptedPhrases(*vmm.network(), 100);
    std::sort(phrases.begin(), phrases.end());
    return phrases;
}

const std::vector<std::string> kPhrases(std::begin(kLexiconPhrases), std::end(kLexiconPhrases));

// Over the files' map and the Korean converter; the map's missing "~" notice is not looked at.
void Init(TSVMM2& vmm, LexiconDatabaseFiles const& files) {
    testing::internal::CaptureStderr();
    const bool initialised = vmm.init(files.path(".map").c_str(), "KR", "");
    testing::internal::GetCapturedStderr();
    // A fatal assertion in a helper returns only from the helper, so the calling test still runs
    // on after a failure here.
    ASSERT_TRUE(initialised);
}

}  // namespace

// The superword HG stands for "home" or "go", so the line "HG go" yields "home go" and "go go";
// with "go home" and "home" that makes the four expected phrases in either format.
TEST(TSVMM2Test, TextAndXmlTemplatesOfOneGrammarAcceptTheSamePhrases) {
    const LexiconDatabaseFiles files("tsvmm2_same");
    TSVMM2 text;
    Init(text, files);
    ASSERT_TRUE(text.loadDatabase(files.path(".tpl").c_str()));
    EXPECT_EQ(SortedPhrases(text), kPhrases);
    ASSERT_NE(text.dictionary()->lookup("go"), nullptr);

    TSVMM2 xml;
    Init(xml, files);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(xml.createDatabase(files.path(".xml").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create grammar from XML template\n");
    EXPECT_EQ(SortedPhrases(xml), kPhrases);
}

TEST(TSVMM2Test, TheExtensionIsComparedInLowerCaseAndCreateSaysWhatItBuilds) {
    const LexiconDatabaseFiles files("VOC");
    // VOC.XML is an XML template over VOC.dic.
    std::rename(files.path(".xml").c_str(), files.path(".XML").c_str());
    // Only the template was renamed. The load must recognise ".XML" as XML and still find VOC.dic
    // through the unchanged base name.
    TSVMM2 vmm;
    Init(vmm, files);
    ASSERT_TRUE(vmm.loadDatabase(files.path(".XML").c_str()));
    EXPECT_EQ(SortedPhrases(vmm), kPhrases);

    TSVMM2 text;
    Init(text, files);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(text.createDatabase(files.path(".tpl").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Create grammar from template\n");
}

TEST(TSVMM2Test, LoadsAreRefusedBeforeInitAndAfterAFailedInit) {
    const LexiconDatabaseFiles files("tsvmm2_refused");
    struct Case {
        std::string map;
        std::string mapText;  // written over the map when not empty
    };
    // No init at all, a map that does not exist, and a map whose header announces four symbols but
    // whose next line names three. All must leave the object uninitialised.
    const Case cases[] = {{"", ""}, {files.path(".missing"), ""}, {files.path(".map"), "4 4\ng o h\n"}};
    for (Case const& c : cases) {
        if (!c.mapText.empty())
            WriteBytes(c.map, c.mapText);
        TSVMM2 vmm;
        testing::internal::CaptureStdout();
        if (!c.map.empty()) {
            EXPECT_FALSE(vmm.init(c.map.c_str(), "KR", "")) << c.map;
        }
        // The unopened map is reported on standard output, while the refusals below go to standard
        // error, so the two streams are captured separately.
        const std::string initOutput = testing::internal::GetCapturedStdout();
        if (c.map == files.path(".missing")) {
            EXPECT_EQ(initOutput, c.map + " isn't opened\n");
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(vmm.loadDatabase(files.path(".tpl").c_str()));
        EXPECT_FALSE(vmm.createDatabase(files.path(".tpl").c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Run init() before calling loadDatabase()\nRun init() before calling createDatabase()\n");
    }
}

TEST(TSVMM2Test, MissingFilesOfTheDatabaseFailTheLoad) {
    struct Case {
        char const* removed;
        char const* database;
    };
    // The pair ".wprn" with ".xml" is absent because the XML load never reads the superword file.
    const Case cases[] = {
        {".dic", ".tpl"}, {".wprn", ".tpl"}, {".tpl", ".tpl"}, {".dic", ".xml"}, {".xml", ".xml"}};
    for (Case const& c : cases) {
        // Constructing the files again on each pass restores the one removed by the pass before,
        // so exactly one is missing each time.
        const LexiconDatabaseFiles files("tsvmm2_missing");
        std::remove(files.path(c.removed).c_str());
        TSVMM2 vmm;
        Init(vmm, files);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(vmm.loadDatabase(files.path(c.database).c_str())) << c.removed << " " << c.database;
        // The parts report on different streams, so both are joined before looking for the missing
        // file's name.
        std::string output = testing::internal::GetCapturedStdout();
        output += testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find(files.path(c.removed)), std::string::npos) << output;
    }
    TSVMM2 vmm;
    const LexiconDatabaseFiles files("tsvmm2_short");
    Init(vmm, files);
    testing::internal::CaptureStderr();
    // Three characters cannot hold a four-character extension, so the name is refused before any
    // file is tried.
    EXPECT_FALSE(vmm.loadDatabase("tpl"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loadDatabase: no template extension in 'tpl'\n");
}

TEST(TSVMM2Test, RecognitionStringsBecomeRecognisedSymbolIndices) {
    const LexiconDatabaseFiles files("tsvmm2_symbols");
    TSVMM2 vmm;
    Init(vmm, files);
    struct Case {
        char const* phones;
        std::vector<IDX_TYPE> symbols;
    };
    // The map lists g, o, h, m, which gives them indices 0 to 3, so "h o m" becomes 2, 1, 3. The
    // unknown x keeps its place as kNoSymbol instead of being dropped, and runs of separators give
    // no empty phones.
    const Case cases[] = {
        {"h  o\tm", {2, 1, 3}},
        {"g x\r\no", {0, kNoSymbol, 1}},
        {"", {}},
        {" \t", {}},
    };
    for (Case const& c : cases) {
        // One object serves all cases, so the empty string, coming after a three-phone one, also
        // shows that old symbols are cleared.
        vmm.setRecognitionString(c.phones);
        const std::vector<IDX_TYPE> got(vmm.recognitionSymbols(),
                                        vmm.recognitionSymbols() + vmm.symbolCount());
        EXPECT_EQ(got, c.symbols) << c.phones;
    }
    EXPECT_EQ(vmm.getPhonoMap()->refSymbolCount(), 4);
}
