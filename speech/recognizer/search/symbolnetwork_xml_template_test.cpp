/*
 * Checks the XML template loader against its text counterpart and on its own rules for sections,
 * trees, references and positions in messages. Most tests load one document, choose a tree with
 * changeRoot where the default isn't the one wanted, and compare the accepted phrases. Messages
 * are captured from stderr for refused elements and from stdout for files that can't be loaded, so
 * a message moved to the other stream would fail these tests.
 */
#include "search/symbolnetwork.h"

#include "search/symbolnetwork_test_util.h"

namespace {
using Phrases = std::vector<std::string>;

// The same grammar twice: as a text template with its superword file, and as an XML template.
char const* const kTextTemplate =
    "call <names> now\n"
    "phone <names> later\n"
    "greeting\n"
    "turn left\n"
    "turn right\n";
char const* const kSuperwords = "greeting ( hello | hi ) [ there ]\n";
// "turn left" comes from the base grammar and "turn right" from a plain pattern, and the <item>
// around "left" must not change the words.
char const* const kXmlTemplate =
    "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\n"
    "<!-- the commands -->\n"
    "<LEXICON><L tag=\"names\" file=\"names\"/></LEXICON>\n"
    "<SUPERWORD><S tag=\"greeting\">( hello | hi ) [ there ]</S></SUPERWORD>\n"
    "<GRAMMAR><G tag=\"turn\">turn <item>left</item></G></GRAMMAR>\n"
    "<commands>\n"
    "  <NL>call <L>names</L> now</NL>\n"
    "  <NL>phone <L>names</L> later</NL>\n"
    "  <NL><S>greeting</S></NL>\n"
    "  <NL><G>turn</G></NL>\n"
    "  <NL>turn right</NL>\n"
    "</commands>\n";
}  // namespace

class XmlTemplate : public LexiconTest {
protected:
    bool load(std::string const& text) {
        return m_network->loadFromXMLTemplateFile(write("commands.xml", text).c_str());
    }
    // A refused element is reported but doesn't fail the load, so the load has to succeed before
    // its messages are of interest.
    std::string loadMessages(std::string const& text) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(load(text));
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(XmlTemplate, AcceptsTheSamePhrasesAsItsTextTwin) {
    write("names", "john\nmary\n");
    ASSERT_TRUE(m_network->loadSuperWord(write("commands.wprn", kSuperwords).c_str()));
    ASSERT_TRUE(m_network->loadFromTemplateFile(write("commands.tpl", kTextTemplate).c_str()));
    Phrases text = sortedPhrases();

    // The second network shares the dictionary, so "greeting" is already defined when the XML
    // repeats it. The tree key "T:commands" is still free, since the text loader enters its root
    // as "_ROOT".
    SymbolNetwork xml(&m_dictionary, nullptr);
    ASSERT_TRUE(xml.loadFromXMLTemplateFile(write("commands.xml", kXmlTemplate).c_str()));
    ASSERT_NE(nullptr, xml.currentRoot());
    EXPECT_STREQ("T:commands", xml.currentRoot()->entry()->name);
    EXPECT_EQ(text, sorted(acceptedPhrases(xml, 1000)));
    // Eight phrases come from two first words, two names and two last words around the shared
    // lexicon, four from the greeting and two from "turn". The count guards against two lists that
    // agree only because both are empty.
    EXPECT_EQ(14u, text.size());
    EXPECT_STREQ("greeting ( hello | hi ) [ there ]", xml.superWords().pointer());
}

TEST_F(XmlTemplate, WithoutGrammarEveryTopLevelElementIsATree) {
    write("names", "john\n");
    ASSERT_TRUE(
        load("<LEXICON><L tag=\"names\" file=\"names\"/></LEXICON>\n"
             "<zeta><NL>stop</NL></zeta>\n"
             "<SUPERWORD><S tag=\"greeting\">hello</S></SUPERWORD>\n"));
    // The smallest key wins: "T:LEXICON", an empty tree like "T:SUPERWORD".
    EXPECT_STREQ("T:LEXICON", m_network->currentRoot()->entry()->name);
    // The only element in this tree is an L, not an NL, so it has no patterns.
    EXPECT_TRUE(phrases().empty());
    EXPECT_TRUE(m_network->changeRoot("SUPERWORD"));
    EXPECT_TRUE(phrases().empty());
    EXPECT_TRUE(m_network->changeRoot("zeta"));
    EXPECT_EQ((Phrases{"stop"}), phrases());
    // Being taken for a tree as well doesn't stop the LEXICON section from registering its
    // lexicon.
    EXPECT_NE(nullptr, m_network->findLexicon("names"));
}

TEST_F(XmlTemplate, PatternsEndAtTheFirstChildThatIsNotAnNL) {
    // The empty GRAMMAR element makes the trees start after it, so "a" is registered first and
    // becomes the root. The comment in front of its only NL ends the tree at once.
    ASSERT_TRUE(load("<GRAMMAR/><a><!-- none --><NL>stop</NL></a><b><NL>go</NL><x/><NL>stop</NL></b>"));
    EXPECT_TRUE(phrases().empty());
    ASSERT_TRUE(m_network->changeRoot("b"));
    // The second NL of "b" stands behind <x/> and isn't read.
    EXPECT_EQ((Phrases{"go"}), phrases());
}

TEST_F(XmlTemplate, ReferencesAndPathsOfEveryKind) {
    write("names", "john\nmary\n");
    // One tag is written with its "G:" prefix and the other without; both must be found by the
    // short name. The greeting is defined inside the pattern that uses it.
    ASSERT_TRUE(
        load("<GRAMMAR><G tag=\"G:empty\"/><G tag=\"go\">go <G>empty</G></G></GRAMMAR>\n"
             "<main>\n"
             "  <NL><S>hello</S> <L tag=\"names\" file=\"names\"/> <L>names</L></NL>\n"
             "  <NL><G>go</G> <S tag=\"greeting\">( hi | hello )</S> now</NL>\n"
             "  <NL/>\n"
             "</main>\n"));
    Phrases all = sortedPhrases();
    // An S reference finds a plain word; an L twice in a row follows itself; neither a reference's
    // name ("names") nor a definition's content ("( hi | hello )") becomes words of the path.
    EXPECT_EQ((Phrases{"", "go hello now", "go hi now", "hello john", "hello john john", "hello john mary",
                       "hello mary", "hello mary john", "hello mary mary"}),
              all);
    EXPECT_STREQ("greeting ( hi | hello )", m_network->superWords().pointer());
    CNode* go = m_network->findBaseGrammar("go");
    ASSERT_NE(nullptr, go);
    EXPECT_EQ(go, m_network->findBaseGrammar("G:go"));
    EXPECT_EQ(WNode::TYPE_GRAMMAR, go->getType());
    CNode* empty = m_network->findBaseGrammar("empty");
    ASSERT_NE(nullptr, empty);
    // A grammar without content begins and ends at the same node, so it adds no word to a path.
    EXPECT_EQ(empty, empty->end);
}

TEST_F(XmlTemplate, SecondSuperwordKeepsTheFirstDefinitionButAddsItsText) {
    ASSERT_TRUE(
        load("<SUPERWORD><S tag=\"greeting\">hello</S><S tag=\"greeting\">stop</S></SUPERWORD>"
             "<GRAMMAR/><main><NL><S>greeting</S></NL></main>"));
    // The text holds a backslash and an n between the two definitions, and it keeps the second
    // although the dictionary doesn't take it over.
    EXPECT_STREQ("greeting hello \\n greeting stop", m_network->superWords().pointer());
    dic_entry* greeting = m_dictionary.lookup("greeting");
    ASSERT_NE(nullptr, greeting);
    ASSERT_NE(nullptr, greeting->lattice);
    EXPECT_EQ(1u, m_network->currentRoot()->children().size());
}

TEST_F(XmlTemplate, InvalidElementsAreReportedAndTheLoadGoesOn) {
    write("names", "john\n");
    // Rows count from 1 at <LEXICON>, one for each "\n" in the literal, so a line added or removed
    // here shifts the positions expected below.
    std::string messages = loadMessages(
        "<LEXICON>\n"
        "<L tag=\"a\" file=\"names\" extra=\"1\"/>\n"
        "<L tag=\"b\"/>\n"
        "</LEXICON>\n"
        "<SUPERWORD>\n"
        "<S tag=\"s1\" kind=\"x\">hello</S>\n"
        "<S>hello</S>\n"
        "<S tag=\"s2\"><b/></S>\n"
        "</SUPERWORD>\n"
        "<GRAMMAR>\n"
        "<G>go</G>\n"
        "<G tag=\"g\" x=\"1\">go</G>\n"
        "</GRAMMAR>\n"
        "<main>\n"
        "<NL>call <L>nobody</L> now</NL>\n"
        "<NL>call <S>nothing</S></NL>\n"
        "<NL>call <G>none</G></NL>\n"
        "<NL>call " +
        tooLong() +
        "</NL>\n"
        "<NL>stop</NL>\n"
        "</main>\n"
        "<main><NL>go</NL></main>\n");
    for (char const* message : {
             "<L> uses only \"tag\" and \"file\" attributes (Ln 2, Col 1)\n",
             "<L> needs tag and file attributes (Ln 3, Col 1)\n",
             "<S> uses only \"tag\" attribute (Ln 6, Col 1)\n",
             "<S> needs tag attribute (Ln 7, Col 1)\n",
             "<S> needs regular expression (Ln 8, Col 13)\n",
             "<G> needs tag attribute (Ln 11, Col 1)\n",
             "<G> uses only \"tag\" attribute (Ln 12, Col 1)\n",
             "Unregistered lexicon (Ln 15, Col 13)\n",
             "Unregistered superword (Ln 16, Col 13)\n",
             "Unregistered base grammar (Ln 17, Col 13)\n",
             "main already registered (Ln 21, Col 1)\n",
         })
        EXPECT_NE(std::string::npos, messages.find(message)) << message << "\nin:\n" << messages;
    EXPECT_EQ(nullptr, m_network->findLexicon("a"));
    EXPECT_EQ(nullptr, m_network->findLexicon("b"));
    // The extra attribute is found before the dictionary is asked, so the name isn't entered.
    EXPECT_EQ(nullptr, m_dictionary.lookup("s1"));
    EXPECT_EQ(nullptr, m_network->findBaseGrammar("g"));
    // The failed patterns leave their "call" without a leaf, and the second <main> is dropped
    // whole, so "go" isn't accepted either.
    EXPECT_EQ((Phrases{"stop"}), phrases());
}

TEST_F(XmlTemplate, BrokenOrMissingFilesFailTheLoad) {
    testing::internal::CaptureStdout();
    // The outer element isn't closed, so parsing fails and gives the same message as a file that
    // doesn't exist.
    EXPECT_FALSE(load("<main><NL>stop</NL>"));
    std::string missing = m_folder.File("missing.xml");
    EXPECT_FALSE(m_network->loadFromXMLTemplateFile(missing.c_str()));
    EXPECT_EQ("Could not load template grammar file: '" + m_folder.File("commands.xml") +
                  "'\nCould not load template grammar file: '" + missing + "'\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, m_network->currentRoot());

    // A lexicon file that cannot be opened fails the load after it went on.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(
        load("<LEXICON><L tag=\"names\" file=\"nobody\"/></LEXICON><GRAMMAR/><main><NL>stop</NL></main>"));
    // Only the end of the message is compared, because the path in front of the name depends on
    // the temporary folder.
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("nobody isn't opened"));
    EXPECT_EQ((Phrases{"stop"}), phrases());
}

TEST_F(XmlTemplate, LegacyEncodedWordsPassThroughAsBytes) {
    // "cheongso" in EUC-KR, as the robot's lexicon files hold it.
    std::string const word = "\xc3\xbb\xbc\xd2";
    ASSERT_TRUE(m_dictionary.read(write("korean.dic", word + " t o s o\n").c_str()));
    // The declared encoding isn't UTF-8, so TinyXML reads the text in its legacy mode, byte by
    // byte, and doesn't combine the bytes above 0x7f into UTF-8 characters.
    ASSERT_TRUE(load("<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\n<commands><NL>" + word +
                     " stop</NL></commands>\n"));
    EXPECT_EQ((Phrases{word + " stop"}), phrases());
}
